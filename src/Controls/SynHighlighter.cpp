#include "Controls/SynHighlighter.h"

#include "Controls/SynHighlighterJSON.h"
#include "Controls/SynHighlighterLua.h"
#include "Controls/SynHighlighterPas.h"
#include "Controls/SynHighlighterSQLite.h"
#include "System/JSONSerialization.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Format.h"
#include "System/Platform/Method.h"
#include "System/Rtti.h"
#include "UI/EditorThemes.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <functional>
#include <memory>

namespace Jorv::Controls {

namespace {

QString highlighterText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// ASCII case only, as the names are the program's own.
bool highlighterSameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- the list

TJorvSyntaxHighlighterList::TJorvSyntaxHighlighterList() = default;

TJorvSyntaxHighlighterList::~TJorvSyntaxHighlighterList() = default;

void TJorvSyntaxHighlighterList::DoChange()
{
    FOnChange(this);
}

void TJorvSyntaxHighlighterList::Assign(const TJorvSyntaxHighlighterList &source)
{
    if (&source != this) {
        BeginUpdate();
        const auto endUpdate = qScopeGuard([this] { EndUpdate(); });
        Clear();
        for (qsizetype i = 0; i < source.Count(); ++i) {
            const TSynCustomHighlighter *from = source.Items(i);
            std::unique_ptr<QObject> made(System::CreateInstance(from->metaObject()));
            auto *copy = qobject_cast<TSynCustomHighlighter *>(made.get());
            if (!copy)
                continue;
            CopyHighlighterProperties(*from, *copy);
            Add(static_cast<TSynCustomHighlighter *>(made.release()));
        }
    }
    DoChange();
}

void TJorvSyntaxHighlighterList::CopyProperties(const QObject *source)
{
    if (const auto *list = qobject_cast<const TJorvSyntaxHighlighterList *>(source))
        Assign(*list);
    DoChange();
}

TSynCustomHighlighter *TJorvSyntaxHighlighterList::Find(const QString &languageName, bool dark) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        TSynCustomHighlighter *highlighter = Items(i);
        if (highlighterSameName(highlighter->GetLanguageName(), languageName)
            && IsDarkHighlighter(*highlighter) == dark)
            return highlighter;
    }
    return nullptr;
}

TSynCustomHighlighter *TJorvSyntaxHighlighterList::Find(const QString &displayName) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        TSynCustomHighlighter *highlighter = Items(i);
        if (highlighterSameName(GetHighlighterDisplayName(*highlighter), displayName))
            return highlighter;
    }
    return nullptr;
}

System::TJSONValue TJorvSyntaxHighlighterList::ToJSON() const
{
    System::TJSONValue items = System::TJSONValue::Array();
    for (qsizetype i = 0; i < Count(); ++i)
        items.Append(System::ObjectToJSONObject(Items(i)));
    System::TJSONValue content = System::TJSONValue::Object();
    content.AddPair(QStringLiteral("Type"), System::TJSONValue::String(System::ClassName(this)));
    content.AddPair(QStringLiteral("Items"), std::move(items));
    return content;
}

void TJorvSyntaxHighlighterList::FromJSON(const System::TJSONValue &content)
{
    if (!content.IsObject())
        throw System::EInvalidCast();
    const System::TJSONValue *type = content.Find(QStringLiteral("Type"));
    if (!type)
        throw System::Exception(highlighterText("Field [Type] not found in the highlighter list"));
    const QString className = System::ClassName(this);
    if (type->Text().compare(className, Qt::CaseInsensitive) != 0) {
        throw System::EAssertionFailed(
            System::Format(highlighterText("A highlighter list cannot be read from a stored %s"),
                           {type->Text()}));
    }
    const System::TJSONValue *items = content.Find(QStringLiteral("Items"));
    if (!items || !items->IsArray())
        throw System::EInvalidCast();

    BeginUpdate();
    const auto endUpdate = qScopeGuard([this] { EndUpdate(); });
    Clear();
    for (qsizetype i = 0; i < items->Count(); ++i) {
        const System::TJSONValue &element = items->At(i);
        if (!element.IsObject())
            throw System::EInvalidCast();
        const System::TJSONValue *itemType = element.Find(QStringLiteral("Type"));
        if (!itemType)
            throw System::Exception(highlighterText("JSONToObject: missing \"Type\" property"));
        const QMetaObject *cls = System::FindClass(itemType->Text());
        if (!cls) {
            throw System::Exception(
                System::Format(highlighterText("Class %s not found"), {itemType->Text()}));
        }
        std::unique_ptr<QObject> made(System::CreateInstance(cls));
        auto *highlighter = qobject_cast<TSynCustomHighlighter *>(made.get());
        if (!highlighter) {
            throw System::EInvalidCast(System::Format(
                highlighterText("%s is not a highlighter class"), {itemType->Text()}));
        }
        made.release();
        Add(highlighter);
        System::LoadObjectFromJSONObject(&element, highlighter);
    }
    DoChange();
}

// ---------------------------------------------------------------- looks

bool IsDarkHighlighter(const TSynCustomHighlighter &highlighter)
{
    const TSynHighlighterAttributes *space =
        highlighter.GetDefaultAttribute(TSynCustomHighlighter::SYN_ATTR_WHITESPACE);
    return space && UI::IsDarkColor(space->Background());
}

QString GetHighlighterDisplayName(const TSynCustomHighlighter &highlighter)
{
    const QString language = highlighter.GetLanguageName();
    return IsDarkHighlighter(highlighter) ? language + QStringLiteral(" Dark") : language;
}

void SetHighlighterColors(TSynCustomHighlighter &highlighter, UI::TColor background)
{
    const UI::TColor text = UI::IsDarkColor(background) ? UI::clWhite : UI::clBlack;
    highlighter.BeginUpdate();
    for (int i = 0; i < highlighter.AttrCount(); ++i) {
        highlighter.Attribute(i)->SetBackground(background);
        highlighter.Attribute(i)->SetForeground(text);
    }
    highlighter.EndUpdate();
}

void SetHighlighterBackground(TSynCustomHighlighter &highlighter, UI::TColor background)
{
    highlighter.BeginUpdate();
    for (int i = 0; i < highlighter.AttrCount(); ++i)
        highlighter.Attribute(i)->SetBackground(background);
    highlighter.EndUpdate();
}

void ApplyHighlighterColor(TSynCustomHighlighter &highlighter, UI::TColor background)
{
    const bool dark = UI::IsDarkColor(background);
    highlighter.BeginUpdate();
    const auto endUpdate = qScopeGuard([&highlighter] { highlighter.EndUpdate(); });
    SetHighlighterColors(highlighter, background);
    const TSynCustomHighlighter *model = SyntaxHighlighterList().Find(highlighter.GetLanguageName(), dark);
    if (!model || model == &highlighter)
        return;
    highlighter.Assign(*model);
    // The editor's own background wins over the template's.
    SetHighlighterBackground(highlighter, background);
}

void ApplyEditorTheme(TSynCustomHighlighter &highlighter)
{
    ApplyHighlighterColor(highlighter, UI::EditorTheme()->GetColor());
}

// ---------------------------------------------------------------- copying

namespace {

enum class THighlighterPropertyKind { Value, Object, StringList, Unsupported };

bool highlighterConvertsBothWays(QMetaType type, QMetaType other)
{
    return QMetaType::canConvert(type, other) && QMetaType::canConvert(other, type);
}

THighlighterPropertyKind highlighterPropertyKind(const QMetaProperty &property)
{
    if (property.isEnumType())
        return THighlighterPropertyKind::Value;
    const QMetaType type = property.metaType();
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return THighlighterPropertyKind::Object;
    if (System::IsMethodType(type))
        return THighlighterPropertyKind::Value;
    switch (type.id()) {
    case QMetaType::QStringList:
        return THighlighterPropertyKind::StringList;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QVariant:
        return THighlighterPropertyKind::Value;
    default:
        break;
    }
    // Colours and other number or text types of the program's own.
    if (type.id() >= QMetaType::User
        && (highlighterConvertsBothWays(type, QMetaType::fromType<qlonglong>())
            || highlighterConvertsBothWays(type, QMetaType::fromType<QString>())))
        return THighlighterPropertyKind::Value;
    return THighlighterPropertyKind::Unsupported;
}

void copyHighlighterProperty(const QObject *source, QObject *target, const QMetaProperty &property)
{
    switch (highlighterPropertyKind(property)) {
    case THighlighterPropertyKind::Value:
        property.write(target, property.read(source));
        return;
    case THighlighterPropertyKind::Object: {
        const QObject *from = qvariant_cast<QObject *>(property.read(source));
        QObject *to = qvariant_cast<QObject *>(property.read(target));
        if (from && to)
            System::CopyObjectProperties(from, to);
        return;
    }
    case THighlighterPropertyKind::StringList:
        // A string list has no published properties of its own to copy.
        return;
    case THighlighterPropertyKind::Unsupported:
        break;
    }
    throw System::Exception(highlighterText("Unsupported property type: ")
                            + QString::fromLatin1(property.name()));
}

} // namespace

void CopyHighlighterProperties(const TSynCustomHighlighter &source, TSynCustomHighlighter &target)
{
    if (!target.metaObject()->inherits(source.metaObject())) {
        throw System::Exception(System::Format(highlighterText("Cannot copy %s to %s"),
                                               {System::ClassName(&source), System::ClassName(&target)}));
    }
    target.BeginUpdate();
    const auto endUpdate = qScopeGuard([&target] { target.EndUpdate(); });
    for (const QMetaProperty &property : System::PublishedProperties(source.metaObject())) {
        if (!property.isReadable() || !property.isWritable())
            continue;
        try {
            copyHighlighterProperty(&source, &target, property);
        } catch (...) {
            throw System::Exception(highlighterText("Can not copy property ") + System::ClassName(&source)
                                        + u'.' + QString::fromLatin1(property.name()),
                                    std::current_exception());
        }
    }
    if (auto *copier = dynamic_cast<System::ICopyProperties *>(&target))
        copier->CopyProperties(&source);
}

// ---------------------------------------------------------------- defaults

namespace {

struct THighlighterForeground
{
    TSynHighlighterAttributes *Attribute;
    UI::TColor Color;
};

void setHighlighterForegrounds(std::initializer_list<THighlighterForeground> colors)
{
    for (const THighlighterForeground &color : colors)
        color.Attribute->SetForeground(color.Color);
}

std::unique_ptr<TSynCustomHighlighter> defaultSQLHighlighter(bool dark)
{
    auto sql = std::make_unique<TJorvSynSQLiteSyn>();
    SetHighlighterColors(*sql, dark ? UI::clBlack : UI::clWhite);
    const UI::TColor text = dark ? UI::clWhite : UI::clBlack;
    const UI::TColor comment = dark ? UI::clSilver : UI::clGray;
    const UI::TColor literal = dark ? UI::TColor(0x00FF00) : UI::TColor(0x008000);
    setHighlighterForegrounds({
        {sql->CommentAttri(), comment},
        {sql->ConditionalCommentAttri(), comment},
        {sql->KeyAttri(), dark ? UI::TColor(0xFFFF00) : UI::TColor(0x800000)},
        {sql->StringAttri(), literal},
        {sql->NumberAttri(), literal},
        {sql->TableNameAttri(), text},
        {sql->VariableAttri(), text},
        {sql->IdentifierAttri(), text},
        {sql->DataTypeAttri(), text},
        {sql->FunctionAttri(), text},
        {sql->SpaceAttri(), text},
        {sql->SymbolAttri(), text},
        {sql->DelimitedIdentifierAttri(), text},
    });
    return sql;
}

std::unique_ptr<TSynCustomHighlighter> defaultJSONHighlighter(bool dark)
{
    auto json = std::make_unique<TSynJSONSyn>();
    SetHighlighterColors(*json, dark ? UI::clBlack : UI::clWhite);
    const UI::TColor text = dark ? UI::clWhite : UI::clBlack;
    const UI::TColor literal = dark ? UI::TColor(0x00FF00) : UI::TColor(0x008000);
    setHighlighterForegrounds({
        {json->KeyAttri(), dark ? UI::TColor(0xFFFF00) : UI::TColor(0x800000)},
        {json->StringAttri(), literal},
        {json->NumberAttri(), literal},
        {json->ReservedAttri(), dark ? UI::TColor(0x00FFFF) : UI::TColor(0x800080)},
        {json->EscapeAttri(), dark ? UI::TColor(0xFF00FF) : UI::TColor(0x808000)},
        {json->IllegalCharAttri(), UI::TColor(0x0000FF)},
        {json->SymbolAttri(), text},
        {json->SpaceAttri(), text},
    });
    return json;
}

void buildDefaultHighlighters(const std::function<void(std::unique_ptr<TSynCustomHighlighter>)> &add)
{
    add(defaultSQLHighlighter(false));
    add(defaultSQLHighlighter(true));
    add(defaultJSONHighlighter(false));
    add(defaultJSONHighlighter(true));
}

} // namespace

void ResetDefaultHighlighters(TJorvSyntaxHighlighterList &list)
{
    list.BeginUpdate();
    const auto endUpdate = qScopeGuard([&list] { list.EndUpdate(); });
    list.Clear();
    buildDefaultHighlighters([&list](std::unique_ptr<TSynCustomHighlighter> highlighter) {
        list.Add(highlighter.release());
    });
}

void AddMissingDefaultHighlighters(TJorvSyntaxHighlighterList &list)
{
    list.BeginUpdate();
    const auto endUpdate = qScopeGuard([&list] { list.EndUpdate(); });
    buildDefaultHighlighters([&list](std::unique_ptr<TSynCustomHighlighter> highlighter) {
        if (!list.Find(highlighter->GetLanguageName(), IsDarkHighlighter(*highlighter)))
            list.Add(highlighter.release());
    });
}

TJorvSyntaxHighlighterList &SyntaxHighlighterList()
{
    static TJorvSyntaxHighlighterList list;
    return list;
}

// ---------------------------------------------------------------- container

THighlighterContainer::THighlighterContainer(QObject *owner)
    : QObject(owner)
{}

TJorvSyntaxHighlighterList *THighlighterContainer::Highlighters() const
{
    return &SyntaxHighlighterList();
}

void THighlighterContainer::SetHighlighters(const TJorvSyntaxHighlighterList *value)
{
    if (value && value != &SyntaxHighlighterList())
        SyntaxHighlighterList().Assign(*value);
}

namespace {

// A stored list may name any of these; they must be known by name before one is read.
const bool highlighterClassesRegistered = [] {
    for (const QMetaObject *cls : {&TJorvSynSQLiteSyn::staticMetaObject, &TSynJSONSyn::staticMetaObject,
                                   &TSynPasSyn::staticMetaObject, &TSynLuaSyn::staticMetaObject})
        RegisterPlaceableHighlighter(cls);
    return true;
}();

} // namespace

} // namespace Jorv::Controls
