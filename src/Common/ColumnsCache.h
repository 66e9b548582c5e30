#pragma once

#include "System/Collections.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace Stelvane {

// The columns the data page shows for one table of one database alias, in display
// order.
class TColumnsCacheItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(QStringList Columns READ Columns WRITE SetColumns)

public:
    Q_INVOKABLE explicit TColumnsCacheItem(QObject *owner = nullptr);

    const QString &AliasName() const { return FAliasName; }
    void SetAliasName(const QString &value) { FAliasName = value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &value) { FTableName = value; }
    const QStringList &Columns() const { return FColumns; }
    void SetColumns(const QStringList &value) { FColumns = value; }

private:
    QString FAliasName;
    QString FTableName;
    QStringList FColumns;
};

// Remembered column lists by alias and table. Names compare exactly, letter case
// included. Renames change items in place without a list notification; SetColumns and
// ClearAlias add and remove, which the list's observers see.
class TColumnsCache : public Jorv::System::TJorvObjectList<TColumnsCacheItem>
{
    Q_OBJECT

public:
    Q_INVOKABLE TColumnsCache();

    TColumnsCacheItem *Find(const QString &aliasName, const QString &tableName) const;
    // Null or an empty list forgets the table's entry.
    void SetColumns(const QString &aliasName, const QString &tableName, const QStringList *columns);
    void RenameTable(const QString &aliasName, const QString &oldTableName, const QString &newTableName);
    void RenameAlias(const QString &oldAliasName, const QString &newAliasName);
    void ClearAlias(const QString &aliasName);
};

} // namespace Stelvane
