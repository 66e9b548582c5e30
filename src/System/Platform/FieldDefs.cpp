/*
 * Keeps the field definitions of a dataset in order and finds them by name without regard to case.
 * The list owns its items, and each item points back to the list so that a rename can mark the
 * name hash stale. Short lists are scanned; longer ones use the hash, which the next lookup
 * rebuilds after a change.
 */
#include "System/Platform/FieldDefs.h"

#include "System/Platform/Exception.h"
#include <QCoreApplication>

namespace Jorv::System {

TFieldDef::TFieldDef(TFieldDefs *owner)
    : m_owner(owner)
{}

// Storing the owner does not put the definition into the owner's list, and the field number is
// taken as given.
TFieldDef::TFieldDef(TFieldDefs *owner, const QString &name, TFieldType dataType, int size,
                     bool required, int fieldNo)
    : m_owner(owner)
    , m_name(name)
    , m_dataType(dataType)
    , m_size(size)
    , m_fieldNo(fieldNo)
{
    SetRequired(required);
}

TFieldDef::~TFieldDef() = default;

// No check for duplicates is made here; that is done in TFieldDefs::Add.
void TFieldDef::SetName(const QString &name)
{
    m_name = name;
    if (m_owner)
        m_owner->NamesChanged();
}

TFieldDefs::TFieldDefs() = default;
TFieldDefs::~TFieldDefs() = default;

TFieldDef *TFieldDefs::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    return m_items[std::size_t(index)].get();
}

TFieldDef *TFieldDefs::AddFieldDef()
{
    // The item goes in before it is numbered, so Count already includes it: the third item gets
    // number 3. A CreateItem override must not return null.
    m_items.push_back(CreateItem());
    m_nameIndexValid = false;
    TFieldDef *item = m_items.back().get();
    item->SetFieldNo(Count());
    return item;
}

TFieldDef *TFieldDefs::Add(const QString &name, TFieldType dataType, int size, bool required)
{
    if (name.isEmpty())
        throw EDatabaseError(
            QCoreApplication::translate("Stelvane", "Field name missing: give the field definition a name"));
    // Both checks come before the item is made, so a refused name leaves the list as it was.
    if (IndexOf(name) >= 0)
        throw EDatabaseError(
            QCoreApplication::translate("Stelvane", "Duplicate field name '%1': the names of a dataset's fields must "
                           "differ, without regard to case")
                .arg(name));
    TFieldDef *item = AddFieldDef();
    item->SetName(name);
    item->SetDataType(dataType);
    item->SetSize(size);
    item->SetRequired(required);
    return item;
}

int TFieldDefs::IndexOf(const QString &name) const
{
    // A short list is searched faster than a hash is built.
    constexpr int LinearSearchLimit = 32;
    if (Count() <= LinearSearchLimit) {
        for (int i = 0; i < Count(); ++i)
            if (m_items[std::size_t(i)]->Name().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    if (!m_nameIndexValid) {
        m_nameIndex.clear();
        m_nameIndex.reserve(Count());
        // From the end, so that of equal names the first one's index stays.
        for (int i = Count() - 1; i >= 0; --i)
            m_nameIndex[m_items[std::size_t(i)]->Name().toCaseFolded()] = i;
        m_nameIndexValid = true;
    }
    return m_nameIndex.value(name.toCaseFolded(), -1);
}

TFieldDef *TFieldDefs::Find(const QString &name) const
{
    const int index = IndexOf(name);
    if (index < 0)
        throw EDatabaseError(
            QCoreApplication::translate("Stelvane", "Field definition '%1' not found: the dataset has no field of that name")
                .arg(name));
    return m_items[std::size_t(index)].get();
}

void TFieldDefs::Clear()
{
    // This destroys the items, so pointers handed out by Items, Add or Find end here.
    m_items.clear();
    m_nameIndexValid = false;
}

std::unique_ptr<TFieldDef> TFieldDefs::CreateItem()
{
    return std::make_unique<TFieldDef>(this);
}

} // namespace Jorv::System
