/*
 * Keeps a list of highlighters that can be copied, written to JSON and rebuilt from it. Assign and
 * FromJSON replace the whole content inside an update bracket and call OnChange after it closes.
 * Rebuilding goes through the class registry: each stored item names its class, which is looked
 * up, created and then filled.
 */
#include "Controls/SynHighlighter.h"

#include "System/JSONSerialization.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <memory>

namespace Jorv::Controls {

TSynCustomHighlighter::TSynCustomHighlighter(QObject *owner)
    : QObject(owner)
{}

TSynCustomHighlighter::~TSynCustomHighlighter() = default;

QString TSynCustomHighlighter::LanguageName() const
{
    return {};
}

TJorvSyntaxHighlighterList::TJorvSyntaxHighlighterList() = default;

TJorvSyntaxHighlighterList::~TJorvSyntaxHighlighterList() = default;

void TJorvSyntaxHighlighterList::DoChange()
{
    FOnChange(this);
}

void TJorvSyntaxHighlighterList::Assign(const TJorvSyntaxHighlighterList &source)
{
    // Clear would empty the very list being copied, so assigning a list to itself only notifies.
    if (&source != this) {
        BeginUpdate();
        Clear();
        for (qsizetype i = 0; i < source.Count(); ++i)
            Add(System::CloneObject(source.Items(i)));
        EndUpdate();
    }
    DoChange();
}

void TJorvSyntaxHighlighterList::CopyProperties(const QObject *source)
{
    // The cast gives null for a null source or another class; the content then stays as it is.
    if (const auto *list = qobject_cast<const TJorvSyntaxHighlighterList *>(source))
        Assign(*list);
    DoChange();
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
    const System::TJSONValue *items = content.Find(QStringLiteral("Items"));
    BeginUpdate();
    Clear();
    // The list is already cleared, so content without an Items array leaves it empty.
    if (items && items->IsArray()) {
        for (qsizetype i = 0; i < items->Count(); ++i) {
            const System::TJSONValue &element = items->At(i);
            const System::TJSONValue *type = element.Find(QStringLiteral("Type"));
            const QMetaObject *cls = type ? System::FindClass(type->Text()) : nullptr;
            // Elements with no type, an unknown class or a class outside the highlighter family
            // are skipped and the rest still load. The static_cast below relies on this check.
            if (!cls || !cls->inherits(&TSynCustomHighlighter::staticMetaObject))
                continue;
            // Held here until Add, so the object is freed if loading throws.
            std::unique_ptr<QObject> item(System::CreateInstance(cls));
            System::LoadObjectFromJSONObject(&element, item.get());
            Add(static_cast<TSynCustomHighlighter *>(item.release()));
        }
    }
    EndUpdate();
    DoChange();
}

// No highlighter class is built in yet: the built-in set is empty.
void ResetDefaultHighlighters(TJorvSyntaxHighlighterList &list)
{
    list.BeginUpdate();
    list.Clear();
    list.EndUpdate();
}

void AddMissingDefaultHighlighters(TJorvSyntaxHighlighterList &)
{
}

TJorvSyntaxHighlighterList &SyntaxHighlighterList()
{
    // One object for all callers: a change made through one reference is seen through the others.
    static TJorvSyntaxHighlighterList list;
    return list;
}

} // namespace Jorv::Controls
