/*
 * Keeps a dataset's index definitions in a list and finds them by position, name or field list.
 * The list owns the definitions, and the lookups hand out plain pointers to them. IndexOf and
 * GetIndexForFields report a miss by their result, while Items, Find and FindIndexForFields throw.
 */
#include "System/Platform/IndexDefs.h"

#include "System/Platform/Exception.h"
#include <QCoreApplication>

namespace Jorv::System {

TIndexDef::TIndexDef(const QString &name, const QString &fields, TIndexOptions options)
    : m_name(name)
    , m_fields(fields)
    , m_options(options)
{}

TIndexDefs::TIndexDefs() = default;
TIndexDefs::~TIndexDefs() = default;

TIndexDef *TIndexDefs::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    return m_items[std::size_t(index)].get();
}

TIndexDef *TIndexDefs::Add(const QString &name, const QString &fields, TIndexOptions options)
{
    // Each definition has its own heap block, so pointers handed out earlier survive the vector's
    // growth. Duplicate names are not refused.
    m_items.push_back(std::make_unique<TIndexDef>(name, fields, options));
    return m_items.back().get();
}

void TIndexDefs::Clear()
{
    // Destroys the definitions, so pointers from Add, Items or the lookups dangle afterwards.
    m_items.clear();
}

int TIndexDefs::IndexOf(const QString &name) const
{
    // Of two names that differ only in case, the one added first is found.
    for (int i = 0; i < Count(); ++i)
        if (m_items[std::size_t(i)]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TIndexDef *TIndexDefs::Find(const QString &name) const
{
    const int index = IndexOf(name);
    if (index < 0)
        throw EDatabaseError(
            QCoreApplication::translate("Stelvane", "Index '%1' not found: the table has no index of that name").arg(name));
    return m_items[std::size_t(index)].get();
}

TIndexDef *TIndexDefs::GetIndexForFields(const QString &fields, bool caseInsensitive) const
{
    const auto usable = [caseInsensitive](const TIndexDef &index) {
        return !caseInsensitive || index.Options().testFlag(ixCaseInsensitive);
    };
    // Exact matches are sought in the whole list first: for "a", an index on "a" wins even over
    // one on "a;b" added earlier.
    for (const auto &index : m_items)
        if (usable(*index) && index->Fields().compare(fields, Qt::CaseInsensitive) == 0)
            return index.get();
    // A prefix counts only up to a separator: "a;b" leads "a;b;c", not "a;bc".
    for (const auto &index : m_items) {
        const QString &own = index->Fields();
        // The size test also keeps own[fields.size()] in range.
        if (usable(*index) && own.size() > fields.size() && own[fields.size()] == u';'
            && own.left(fields.size()).compare(fields, Qt::CaseInsensitive) == 0)
            return index.get();
    }
    return nullptr;
}

TIndexDef *TIndexDefs::FindIndexForFields(const QString &fields) const
{
    if (TIndexDef *index = GetIndexForFields(fields, false))
        return index;
    throw EDatabaseError(
        QCoreApplication::translate("Stelvane", "No index for fields '%1': the table has no index over these fields")
            .arg(fields));
}

} // namespace Jorv::System
