/*
 * Builds and looks up the descriptions from which edit forms are made: each row is a property
 * object holding key=value attributes, read from comma text or from reflection. A view model
 * collects the rows in an observed list, so that every addition sets the row's owner and passes
 * through DoAttributeInit. When rows are filled in from a class, the property registry is asked
 * which description suits each published property. Both registries hold meta-objects and put their
 * questions to one lazily created instance of each class. Registration has to come before the
 * lookups that are meant to find the class.
 */
#include "ObjectEditor/ViewModel.h"

#include "Data/Identifier.h"
#include "ObjectEditor/Base.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <QCoreApplication>
#include <QMetaEnum>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <vector>

namespace Jorv::ObjectEditor {

using System::EAssertionFailed;
using System::EInvalidCast;

// --- File and folder names

void RegisterFileNameTypes()
{
    // A function-local static, so that a class read during another unit's static
    // initialisation registers the types before it needs them.
    static const bool registered = [] {
        // A converter works in one direction only, so each type needs a pair: one to read the
        // value as text and one to store text back. Qt refuses a second converter for the same two
        // types, which is why this block must run just once.
        QMetaType::registerConverter<TFileName, QString>(
            [](const TFileName &value) { return QString(value); });
        QMetaType::registerConverter<QString, TFileName>(
            [](const QString &value) { return TFileName(value); });
        QMetaType::registerConverter<TDirectoryName, QString>(
            [](const TDirectoryName &value) { return QString(value); });
        QMetaType::registerConverter<QString, TDirectoryName>(
            [](const QString &value) { return TDirectoryName(value); });
        return true;
    }();
    (void)registered;
}

namespace {

// The comma operator turns the void call into an initialiser, so the conversions are registered
// while this unit's statics are set up.
const bool viewModelFileNameTypesRegistered = (RegisterFileNameTypes(), true);

} // namespace

// --- List items

void TListItems::Add(const QString &text, const QVariant &object)
{
    // The two lists grow together, even when no object is given; Objects(i) would otherwise belong
    // to another text or lie out of range.
    m_texts.append(text);
    m_objects.append(object);
}

void TListItems::Clear()
{
    m_texts.clear();
    m_objects.clear();
}

qsizetype TListItems::IndexOf(const QString &text) const
{
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype TListItems::IndexOfObject(const QVariant &object) const
{
    return m_objects.indexOf(object);
}

void TListItems::SetTexts(const QStringList &texts)
{
    // The object list is rebuilt with as many invalid variants as there are texts. This keeps the
    // indexes parallel and drops the objects of the old entries.
    m_texts = texts;
    m_objects = QList<QVariant>(texts.size());
}

// --- Comma text

namespace {

// Splits comma text: only commas separate items, and double quotes anywhere in an item
// protect commas up to the closing quote (a doubled quote inside stands for one). The
// quotes themselves are dropped, so both "Label=a, b" and Label="a, b" read Label=a, b.
QStringList viewModelSplitCommaText(const QString &text)
{
    QStringList items;
    QString item;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote adds one quote and skips its second half, so the item stays
                // protected. For example, A="x ""y"", z",,B=1 gives the two items A=x "y", z and
                // B=1.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    item += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                item += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // Empty items are dropped, so doubled or trailing commas do no harm. Blanks are not
            // trimmed and become part of the item.
            if (!item.isEmpty())
                items.append(item);
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no comma after it and is stored here. A quote that is never closed runs to
    // the end of the text, and what was gathered is still kept.
    if (!item.isEmpty())
        items.append(item);
    return items;
}

// The counterpart of viewModelSplitCommaText: a line with a comma or a quote is wrapped as a whole
// and its quotes are doubled. Label=a "b", c becomes "Label=a ""b"", c", which splits back into
// the same single line.
QString viewModelCommaText(const QStringList &lines)
{
    QStringList items;
    for (const QString &line : lines) {
        if (line.contains(u',') || line.contains(u'"')) {
            QString quoted = line;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            items.append(u'"' + quoted + u'"');
        } else {
            items.append(line);
        }
    }
    return items.join(u',');
}

} // namespace

// --- Property descriptions

TProperty::TProperty() = default;
TProperty::~TProperty() = default;

bool TProperty::HandlesProperty(const QMetaProperty &) const
{
    return true;
}

// Replaces the whole attribute list, so attributes set before this call are lost. The line is
// stored directly and not as comma text, hence needs no quoting.
void TProperty::Initialize(const QMetaProperty &propInfo)
{
    m_name = QString::fromLatin1(propInfo.name());
    m_attributes = QStringList{QStringLiteral("Label=") + m_name};
}

QString TProperty::Properties() const
{
    return viewModelCommaText(m_attributes);
}

void TProperty::SetProperties(const QString &commaText)
{
    m_attributes = viewModelSplitCommaText(commaText);
}

qsizetype TProperty::indexOfKey(const QString &key) const
{
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        const qsizetype equals = m_attributes[i].indexOf(u'=');
        // Only the part before the first equals sign is the key, compared without surrounding
        // blanks being trimmed. A line without an equals sign can never be found by key.
        if (equals >= 0
            && QStringView(m_attributes[i]).left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TProperty::GetValue(const QString &key) const
{
    const qsizetype index = indexOfKey(key);
    if (index < 0)
        return {};
    const QString &line = m_attributes[index];
    // Cuts at the first equals sign, so a value may contain more of them: Filter=a=b gives a=b.
    return line.mid(line.indexOf(u'=') + 1);
}

void TProperty::SetValue(const QString &key, const QString &value)
{
    const qsizetype index = indexOfKey(key);
    // An empty value is never stored, because GetValue answers "" for a missing key as well and
    // the two could not be told apart.
    if (value.isEmpty()) {
        if (index >= 0)
            m_attributes.removeAt(index);
        return;
    }
    const QString line = key + u'=' + value;
    // Replacing in place keeps the attribute's position, and with it the order in which
    // Properties() writes the lines.
    if (index >= 0)
        m_attributes[index] = line;
    else
        m_attributes.append(line);
}

// Not the opposite of IsFalse: for a missing key, or a value such as "1", both answer false. The
// choice between them therefore decides the default of an attribute.
bool TProperty::IsTrue(const QString &key) const
{
    return GetValue(key).compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0;
}

bool TProperty::IsFalse(const QString &key) const
{
    return GetValue(key).compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0;
}

void TProperty::SetEditorClass(const QMetaObject *editorClass)
{
    // Null passes the test and clears the choice. The test comes before the assignment, so a
    // refused class leaves the field untouched.
    if (editorClass && !editorClass->inherits(&TPropertyEditor::staticMetaObject))
        throw System::Exception(
            QStringLiteral("Invalid Value parameter in TAttribute.SetEditorClass"));
    m_editorClass = editorClass;
}

TStringProperty::TStringProperty() = default;

bool TStringProperty::HandlesProperty(const QMetaProperty &propInfo) const
{
    // Meta-types are compared exactly, so TFileName and TDirectoryName do not match here although
    // both derive from QString.
    const QMetaType type = propInfo.metaType();
    return type == QMetaType::fromType<QString>()
           || type == QMetaType::fromType<Data::TIdentString>();
}

TFileNameProperty::TFileNameProperty() = default;

bool TFileNameProperty::HandlesProperty(const QMetaProperty &propInfo) const
{
    return propInfo.metaType() == QMetaType::fromType<TFileName>();
}

TDirectoryNameProperty::TDirectoryNameProperty() = default;

bool TDirectoryNameProperty::HandlesProperty(const QMetaProperty &propInfo) const
{
    return propInfo.metaType() == QMetaType::fromType<TDirectoryName>();
}

TBaseListProperty::TBaseListProperty() = default;

QString TBaseListProperty::GetDisplayValue(qsizetype index) const
{
    // The display list may be shorter than the items: with three items and two display values,
    // index 2 shows the item's own text. The index must be valid for the items when it is past the
    // display values, as it is not checked here.
    if (index < m_displayValues.Count())
        return m_displayValues.Strings(index);
    return m_items.Strings(index);
}

namespace {

// The names and ordinals of an enumeration's values, lowest first. A set's elements
// are its single-bit values, and an element's ordinal is its bit's position, as sets
// are stored as bit patterns. The editors map an entry back to its value by the
// ordinal, so the lowest must be 0.
TListItems viewModelEnumItems(const QMetaProperty &propInfo, bool asSet)
{
    const QMetaEnum enumerator = propInfo.enumerator();
    std::vector<std::pair<int, QString>> values;
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        int ordinal = enumerator.value(i);
        if (asSet) {
            const auto bits = unsigned(ordinal);
            // Clearing the lowest bit leaves zero only for a single-bit value. So 4 (100) passes
            // and gets ordinal 2, while 6 (110) leaves 4 and is skipped as a combination; a name
            // for the empty set is skipped too.
            if (bits == 0 || (bits & (bits - 1)) != 0)
                continue;
            ordinal = std::countr_zero(bits);
        }
        values.emplace_back(ordinal, QString::fromLatin1(enumerator.key(i)));
    }
    // Reflection lists the keys as declared, which need not be by value. The stable sort keeps
    // names that share a value in their declared order.
    std::stable_sort(values.begin(), values.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // After sorting, the front holds the lowest ordinal, so one look is enough; negative values
    // fail here as well. For a set, ordinal 0 means that some element must have the value 1. An
    // enumeration that yields no entries is also refused.
    if (values.empty() || values.front().first != 0)
        throw EAssertionFailed(
            QStringLiteral("Jorv.ObjectEditor.ViewModel: the lowest value of %1 of property %2 "
                           "must be 0; give the enumeration a value 0")
                .arg(QString::fromLatin1(enumerator.name()),
                     QString::fromLatin1(propInfo.name())));
    TListItems items;
    for (const auto &[ordinal, name] : values)
        items.Add(name, ordinal);
    return items;
}

} // namespace

TPickListProperty::TPickListProperty() = default;

bool TPickListProperty::HandlesProperty(const QMetaProperty &propInfo) const
{
    return propInfo.isEnumType() && !propInfo.isFlagType();
}

void TPickListProperty::Initialize(const QMetaProperty &propInfo)
{
    TBaseListProperty::Initialize(propInfo);
    SetItems(viewModelEnumItems(propInfo, false));
    // The display values start as a copy, so their texts can be changed afterwards while Items
    // keeps the real value names.
    SetDisplayValues(Items());
}

TCheckListProperty::TCheckListProperty() = default;

bool TCheckListProperty::HandlesProperty(const QMetaProperty &propInfo) const
{
    return propInfo.isFlagType();
}

void TCheckListProperty::Initialize(const QMetaProperty &propInfo)
{
    TBaseListProperty::Initialize(propInfo);
    // With DisplayValues left alone, GetDisplayValue falls back to the element names until someone
    // supplies other texts.
    SetItems(viewModelEnumItems(propInfo, true));
}

TFieldListProperty::TFieldListProperty() = default;

bool TFieldListProperty::HandlesProperty(const QMetaProperty &) const
{
    return false;
}

TCommandProperty::TCommandProperty() = default;

// The override is needed because TStringProperty's answer would be inherited otherwise. As the
// last of the built-in classes, this one is asked before the others and would take every plain
// string.
bool TCommandProperty::HandlesProperty(const QMetaProperty &) const
{
    return false;
}

// --- View model

TObjectViewModel::TObjectViewModel()
{
    // Observing the list, instead of doing the work in Add, also covers items that callers put in
    // through Properties().
    m_properties.AddObserver(System::TJorvCollectionNotifyEvent(
        this, &TObjectViewModel::PropertiesChanged));
}

TObjectViewModel::~TObjectViewModel()
{
    // Members are destroyed after this body, so the observer must go first; the list could
    // otherwise call back into a view model that is already being torn down.
    m_properties.RemoveObserver(System::TJorvCollectionNotifyEvent(
        this, &TObjectViewModel::PropertiesChanged));
}

const QMetaObject *TObjectViewModel::SourceClassType() const
{
    return &QObject::staticMetaObject;
}

void TObjectViewModel::DoAttributeInit(TProperty *property)
{
    if (OnAttributeInit.IsAssigned())
        OnAttributeInit(this, property);
}

void TObjectViewModel::PropertiesChanged(System::TJorvObjectListBase *, QObject *item,
                                         System::TJorvCollectionNotification action)
{
    if (action != System::vnAdded)
        return;
    auto *property = qobject_cast<TProperty *>(item);
    if (!property)
        return;
    // The owner is set before the hook runs, so that an OnAttributeInit handler can already reach
    // the view model through the property.
    property->m_owner = this;
    DoAttributeInit(property);
}

namespace {

std::unique_ptr<TProperty> viewModelNewProperty(const QMetaObject *propertyClass)
{
    // This check is what makes the static_cast below valid. Null is reported in the same way, with
    // "(none)" in place of the class name.
    if (!propertyClass || !propertyClass->inherits(&TProperty::staticMetaObject))
        throw EInvalidCast(
            QStringLiteral("%1 is not a property class; give a class derived from TProperty")
                .arg(propertyClass ? QString::fromLatin1(propertyClass->className())
                                   : QStringLiteral("(none)")));
    return std::unique_ptr<TProperty>(
        static_cast<TProperty *>(System::CreateInstance(propertyClass)));
}

} // namespace

TProperty *TObjectViewModel::Add(const QMetaObject *propertyClass, const QString &name,
                                 const QString &properties)
{
    std::unique_ptr<TProperty> property = viewModelNewProperty(propertyClass);
    // Name and attributes are filled in before the item enters the list, because adding it
    // triggers OnAttributeInit, whose handler should see them.
    property->SetName(name);
    property->SetProperties(properties);
    TProperty *added = property.get();
    m_properties.Add(property.release());
    return added;
}

TProperty *TObjectViewModel::GetPropertyByName(const QString &name) const
{
    for (qsizetype i = 0; i < m_properties.Count(); ++i) {
        TProperty *property = m_properties[i];
        if (property->Name().compare(name, Qt::CaseInsensitive) == 0)
            return property;
    }
    return nullptr;
}

void TObjectViewModel::Clear()
{
    m_properties.Clear();
}

namespace {

void viewModelAddDistinct(QStringList &list, const QString &value)
{
    if (!list.contains(value, Qt::CaseInsensitive))
        list.append(value);
}

} // namespace

void TObjectViewModel::GetPages(QStringList &list) const
{
    list.clear();
    // Items without a "Page" attribute contribute an empty page name, and GetGroups with an empty
    // page finds just those items. Where spellings differ only in case, the first one is kept.
    for (qsizetype i = 0; i < m_properties.Count(); ++i)
        viewModelAddDistinct(list, m_properties[i]->GetValue(QStringLiteral("Page")));
}

void TObjectViewModel::GetGroups(const QString &page, QStringList &list) const
{
    list.clear();
    for (qsizetype i = 0; i < m_properties.Count(); ++i) {
        const TProperty *property = m_properties[i];
        if (property->GetValue(QStringLiteral("Page")).compare(page, Qt::CaseInsensitive) == 0)
            viewModelAddDistinct(list, property->GetValue(QStringLiteral("Group")));
    }
}

void TObjectViewModel::AddPublishedProperties(const QMetaObject *sourceClass)
{
    for (const QMetaProperty &propInfo : System::PublishedProperties(sourceClass)) {
        // A row added by hand beforehand keeps its own settings, and calling this again adds no
        // duplicates.
        if (GetPropertyByName(QString::fromLatin1(propInfo.name())))
            continue;
        const QMetaObject *propertyClass = FindPropertyClass(propInfo);
        std::unique_ptr<TProperty> property =
            viewModelNewProperty(propertyClass ? propertyClass : &TProperty::staticMetaObject);
        // Initialize must run before the item is added: it overwrites all attributes and would
        // undo what an OnAttributeInit handler had set.
        property->Initialize(propInfo);
        m_properties.Add(property.release());
    }
}

void TObjectViewModel::AddPublishedProperties()
{
    AddPublishedProperties(SourceClassType());
}

// --- Registries

namespace {

// The instances that answer the class functions of the classes, made on first use.
template <class Base>
const Base *viewModelClassInstance(const QMetaObject *cls)
{
    // Each Base has its own map, which owns the instances until the program ends, so the returned
    // pointers stay valid for callers to keep.
    static std::map<const QMetaObject *, std::unique_ptr<Base>> instances;
    // Null and foreign classes give null. The registry searches use the result unchecked, relying
    // on the register functions having refused such classes.
    if (!cls || !cls->inherits(&Base::staticMetaObject))
        return nullptr;
    auto found = instances.find(cls);
    if (found == instances.end())
        found = instances
                    .emplace(cls, std::unique_ptr<Base>(
                                      static_cast<Base *>(System::CreateInstance(cls))))
                    .first;
    return found->second.get();
}

QList<const QMetaObject *> &viewModelClasses()
{
    // Being local to the function, the list is built on first use, so other units can register
    // classes during their own static initialisation.
    static QList<const QMetaObject *> classes;
    return classes;
}

QList<const QMetaObject *> &viewModelPropertyClasses()
{
    // The program's own classes come first whatever order the units start in.
    static QList<const QMetaObject *> classes{
        &TProperty::staticMetaObject,          &TStringProperty::staticMetaObject,
        &TFileNameProperty::staticMetaObject,  &TBaseListProperty::staticMetaObject,
        &TPickListProperty::staticMetaObject,  &TCheckListProperty::staticMetaObject,
        &TDirectoryNameProperty::staticMetaObject, &TFieldListProperty::staticMetaObject,
        &TCommandProperty::staticMetaObject,
    };
    return classes;
}

} // namespace

void RegisterObjectViewModelClass(const QMetaObject *viewModelClass)
{
    if (!viewModelClass || !viewModelClass->inherits(&TObjectViewModel::staticMetaObject))
        throw EInvalidCast(QStringLiteral("Register a class derived from TObjectViewModel"));
    viewModelClasses().append(viewModelClass);
}

const QMetaObject *FindObjectViewModelClass(const QMetaObject *sourceClass)
{
    for (const QMetaObject *cls : viewModelClasses()) {
        // The instance is created by the first search that reaches the class, so registering
        // constructs nothing. If two classes describe the same source class, the one registered
        // earlier wins.
        if (ObjectViewModelClass(cls)->SourceClassType() == sourceClass)
            return cls;
    }
    return nullptr;
}

const TObjectViewModel *ObjectViewModelClass(const QMetaObject *viewModelClass)
{
    return viewModelClassInstance<TObjectViewModel>(viewModelClass);
}

void RegisterPropertyClass(const QMetaObject *propertyClass)
{
    if (!propertyClass || !propertyClass->inherits(&TProperty::staticMetaObject))
        throw EInvalidCast(QStringLiteral("Register a class derived from TProperty"));
    viewModelPropertyClasses().append(propertyClass);
}

const QMetaObject *FindPropertyClass(const QMetaProperty &propInfo)
{
    const QList<const QMetaObject *> &classes = viewModelPropertyClasses();
    // Searching from the end lets later registrations override earlier ones: a class appended
    // after the nine built-in ones has index 9 and is asked before indexes 8 to 0.
    for (qsizetype i = classes.size() - 1; i >= 0; --i) {
        if (PropertyClass(classes[i])->HandlesProperty(propInfo))
            return classes[i];
    }
    return nullptr;
}

const TProperty *PropertyClass(const QMetaObject *propertyClass)
{
    return viewModelClassInstance<TProperty>(propertyClass);
}

// --- Export options

TStringProperty *AddExportSourceProperty(TObjectViewModel &viewModel)
{
    // The label is translated and might contain a comma or a quote. Passing the lines through
    // viewModelCommaText keeps such a label in one attribute when Add splits the text again.
    const QStringList attributes{
        QStringLiteral("Label=") + QCoreApplication::translate("Stelvane", "Source"),
        QStringLiteral("ReadOnly=True"),
    };
    return viewModel.Add<TStringProperty>(QStringLiteral("Source"),
                                          viewModelCommaText(attributes));
}

TFileNameProperty *AddExportFileNameProperty(TObjectViewModel &viewModel, const QString &title,
                                             const QString &defaultExt, const QString &filter,
                                             const QString &initialDir)
{
    const QStringList attributes{
        QStringLiteral("Label=") + QCoreApplication::translate("Stelvane", "File Name"),
    };
    auto *property = viewModel.Add<TFileNameProperty>(QStringLiteral("FileName"),
                                                      viewModelCommaText(attributes));
    // These fields are set after Add has returned, so an OnAttributeInit handler still sees their
    // defaults.
    property->Title = title;
    property->DefaultExt = defaultExt;
    property->Filter = filter;
    property->InitialDir = initialDir;
    property->IsSaveDialog = true;
    // The option is added to the defaults, so ofHideReadOnly and ofEnableSizing stay set.
    property->Options |= ofOverwritePrompt;
    return property;
}

} // namespace Jorv::ObjectEditor
