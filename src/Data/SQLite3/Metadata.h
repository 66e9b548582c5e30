#pragma once

// The SQLite schema items. This header holds the index column that indexes, UNIQUE
// constraints and primary keys share, and the update bracket of an item that keeps its
// generated script current; the items themselves are in parts beside it:
//   MetadataTables.h/.cpp   tables with their columns and constraints;
//   MetadataObjects.h/.cpp  indexes, triggers, views and virtual tables;
//   MetadataModel.h/.cpp    the schema model TDLSQLiteMetadata of one connection and
//                           its refresh.

#include "Data/DbCommon/BaseMetadata.h"
#include "System/Collections.h"

#include <QString>

namespace Jorv::SQLite3 {

// One column of an index, of a UNIQUE constraint or of a primary key: a column name or
// an expression, never both.
class TSQLiteIndexFieldInfo : public DbCommon::TBaseIndexFieldInfo
{
    Q_OBJECT
    Q_PROPERTY(QString Collate READ Collate WRITE SetCollate)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)

public:
    Q_INVOKABLE TSQLiteIndexFieldInfo() = default;

    // A name empties the expression.
    void SetFieldName(const QString &Value) override;

    const QString &Collate() const { return FCollate; }
    void SetCollate(const QString &Value);
    // An expression empties the name.
    const QString &Expression() const { return FExpression; }
    void SetExpression(const QString &Value);

private:
    QString FCollate;
    QString FExpression;
};

class TSQLiteIndexFieldInfoList : public System::TJorvObjectList<TSQLiteIndexFieldInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteIndexFieldInfoList() = default;
};

// What a holder does with an action of a list it owns: an added item gets the holder
// as its Owner, a removed or extracted one loses it. Answers whether the holder
// announces the action (every one but the begin and end of an update).
bool FollowOwnedItem(QObject *Holder, QObject *Item, System::TJorvCollectionNotification Action);

// The update bracket of an item that keeps its generated CREATE script current:
// changes inside the bracket are only counted, and the outermost end recomputes once.
class TScriptBracket
{
public:
    bool IsLocked() const { return FLockCount != 0; }
    // A change was seen inside the bracket.
    void Count() { ++FUpdateCount; }

    // Opens one level; the outermost one runs First before it locks.
    template <class F>
    void Begin(F &&First)
    {
        if (FLockCount == 0) {
            FUpdateCount = 0;
            First();
        }
        ++FLockCount;
    }

    // Closes one level; the outermost one runs Last while still locked. Answers
    // whether changes were counted, so the script is due now.
    template <class F>
    bool End(F &&Last)
    {
        if (FLockCount <= 0)
            return false;
        if (FLockCount == 1)
            Last();
        if (--FLockCount > 0 || FUpdateCount == 0)
            return false;
        FUpdateCount = 0;
        return true;
    }

private:
    int FLockCount = 0;
    int FUpdateCount = 0;
};

} // namespace Jorv::SQLite3
