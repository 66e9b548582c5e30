/*
 * Keeps column lists per alias and table in a list of items. Changes to one table go through Find,
 * while alias changes walk the whole list, as an alias can have several tables.
 */
#include "Common/ColumnsCache.h"

#include "System/Platform/ClassRegistry.h"

namespace Stelvane {

namespace {

// The initializer runs during static initialization and registers both classes; the constant only
// gives it a place to run.
const bool columnsCacheClassesRegistered = [] {
    Jorv::System::RegisterClass(&TColumnsCacheItem::staticMetaObject);
    Jorv::System::RegisterClass(&TColumnsCache::staticMetaObject);
    return true;
}();

} // namespace

TColumnsCacheItem::TColumnsCacheItem(QObject *owner)
    : QObject(owner)
{}

TColumnsCache::TColumnsCache() = default;

// Compares both names exactly, letter case included. The item returned stays in the cache.
TColumnsCacheItem *TColumnsCache::Find(const QString &aliasName, const QString &tableName) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        TColumnsCacheItem *item = Items(i);
        if (item->AliasName() == aliasName && item->TableName() == tableName)
            return item;
    }
    return nullptr;
}

void TColumnsCache::SetColumns(const QString &aliasName, const QString &tableName,
                               const QStringList *columns)
{
    TColumnsCacheItem *item = Find(aliasName, tableName);
    if (!item) {
        item = new TColumnsCacheItem;
        item->SetAliasName(aliasName);
        item->SetTableName(tableName);
        Add(item);
    }
    // Null or empty columns drop the entry, including one just added above, so an unknown table
    // leaves nothing behind.
    if (columns && !columns->isEmpty())
        item->SetColumns(*columns);
    else
        Remove(item);
}

void TColumnsCache::RenameTable(const QString &aliasName, const QString &oldTableName,
                                const QString &newTableName)
{
    if (TColumnsCacheItem *item = Find(aliasName, oldTableName))
        item->SetTableName(newTableName);
}

void TColumnsCache::RenameAlias(const QString &oldAliasName, const QString &newAliasName)
{
    for (qsizetype i = 0; i < Count(); ++i) {
        if (Items(i)->AliasName() == oldAliasName)
            Items(i)->SetAliasName(newAliasName);
    }
}

void TColumnsCache::ClearAlias(const QString &aliasName)
{
    // Runs backwards because a deletion shifts the later items down, and a forward loop would skip
    // one.
    for (qsizetype i = Count() - 1; i >= 0; --i) {
        if (Items(i)->AliasName() == aliasName)
            Delete(i);
    }
}

} // namespace Stelvane
