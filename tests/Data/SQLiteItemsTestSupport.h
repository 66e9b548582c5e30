/*
 * Builds table descriptions in memory, one item at a time, and flattens a finished table into
 * text. The Add functions allocate an item, fill it in, hand it to the matching list of the table
 * and return the raw pointer, so a case can go on adjusting it. Nothing checks that an index, key
 * or trigger names a column the table has, so a case may name missing ones or add things in
 * another order. DescribeColumnUses then reads the same lists back.
 */
#pragma once

// Builders for SQLite schema items in tests, and a compact text of what a table's
// constraints, indexes and triggers name, so a case can state the whole expected state
// in one line.

#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"

#include <QStringList>

#include <initializer_list>

namespace SQLiteItemsTestSupport {

using namespace Jorv::SQLite3;

inline TSQLiteFieldInfo *AddColumn(TSQLiteTableInfo &Table, const QString &Name,
                                   const QString &Type = QStringLiteral("INTEGER"))
{
    auto *field = new TSQLiteFieldInfo;
    field->SetFieldName(Name);
    field->SetSQLType(Type);
    Table.Fields()->Add(field);
    return field;
}

// Column appears only in the body and has to be named by the caller, while List is deduced. The
// names are appended in the order given, duplicates included.
template <class Column, class List>
void AddColumnsTo(List &Columns, std::initializer_list<QString> Names)
{
    for (const QString &name : Names) {
        auto *column = new Column;
        column->SetFieldName(name);
        Columns.Add(column);
    }
}

inline TSQLiteIndexInfo *AddIndex(TSQLiteTableInfo &Table, const QString &Name,
                                  std::initializer_list<QString> Columns)
{
    auto *index = new TSQLiteIndexInfo;
    index->SetIndexName(Name);
    AddColumnsTo<TSQLiteIndexFieldInfo>(*index->IndexFields(), Columns);
    Table.Indexes()->Add(index);
    return index;
}

inline TSQLiteUniqueConstraintInfo *AddUnique(TSQLiteTableInfo &Table,
                                              std::initializer_list<QString> Columns)
{
    auto *unique = new TSQLiteUniqueConstraintInfo;
    AddColumnsTo<TSQLiteIndexFieldInfo>(*unique->Fields(), Columns);
    Table.UniqueConstraints()->Add(unique);
    return unique;
}

// Child and parent columns are two separate lists whose lengths are not compared here.
inline TSQLiteForeignKeyInfo *AddForeignKey(TSQLiteTableInfo &Table, const QStringList &ChildKey,
                                            const QString &Parent, const QStringList &ParentKey)
{
    auto *key = new TSQLiteForeignKeyInfo;
    key->SetParentTableName(Parent);
    key->SetChildKey(ChildKey);
    key->SetParentKey(ParentKey);
    Table.ForeignKeys()->Add(key);
    return key;
}

// Appends to the key columns already there, so a second call extends the key instead of replacing
// it.
inline void SetPrimaryKey(TSQLiteTableInfo &Table, std::initializer_list<QString> Columns)
{
    AddColumnsTo<TSQLitePrimaryKeyFieldInfo>(*Table.PrimaryKeyColumns(), Columns);
}

inline TSQLiteTriggerInfo *AddTrigger(TSQLiteTableInfo &Table, const QString &Name,
                                      const QStringList &UpdateOf)
{
    auto *trigger = new TSQLiteTriggerInfo;
    trigger->SetTriggerName(Name);
    trigger->SetWhenClause(QStringLiteral("AFTER"));
    // The column list picks the event: an empty list gives a DELETE trigger, {"a"} gives UPDATE OF
    // with the column a.
    trigger->SetDatabaseEvent(UpdateOf.isEmpty() ? QStringLiteral("DELETE") : QStringLiteral("UPDATE OF"));
    trigger->SetColumns(UpdateOf);
    trigger->SetTriggerBody(QStringLiteral("SELECT 1;\r\n"));
    Table.Triggers()->Add(trigger);
    return trigger;
}

// Works for lists with Count and Items whose items have a FieldName. An empty list gives an empty
// string.
template <class List>
QString ColumnNames(const List &Columns)
{
    QStringList names;
    for (qsizetype i = 0; i < Columns.Count(); ++i)
        names.append(Columns.Items(i)->FieldName());
    return names.join(QLatin1Char(','));
}

// "ix1(a,b) | u(a) | fk(a>p:x) | pk(a) | tr1(a)": indexes, UNIQUE constraints, foreign
// keys (child columns, parent table and columns), key columns, triggers' UPDATE OF.
inline QString DescribeColumnUses(const TSQLiteTableInfo &Table)
{
    QStringList indexes, uniques, keys, triggers;
    for (qsizetype i = 0; i < Table.Indexes()->Count(); ++i) {
        const auto *index = Table.Indexes()->Items(i);
        indexes.append(index->IndexName() + '(' + ColumnNames(*index->IndexFields()) + ')');
    }
    for (qsizetype i = 0; i < Table.UniqueConstraints()->Count(); ++i)
        uniques.append("u(" + ColumnNames(*Table.UniqueConstraints()->Items(i)->Fields()) + ')');
    for (qsizetype i = 0; i < Table.ForeignKeys()->Count(); ++i) {
        const auto *key = Table.ForeignKeys()->Items(i);
        keys.append("fk(" + key->ChildKey().join(',') + '>' + key->ParentTableName() + ':'
                    + key->ParentKey().join(',') + ')');
    }
    for (qsizetype i = 0; i < Table.Triggers()->Count(); ++i) {
        // The cast is unchecked, so the table may hold only TSQLiteTriggerInfo items here, as
        // AddTrigger creates them.
        const auto *trigger = static_cast<const TSQLiteTriggerInfo *>(Table.Triggers()->Items(i));
        triggers.append(trigger->TriggerName() + '(' + trigger->Columns().join(',') + ')');
    }
    // Empty sections keep their separators, so a table with nothing in it reads " |  |  | pk() |
    // ", with the trailing blank.
    return QStringList{indexes.join(' '), uniques.join(' '), keys.join(' '),
                       "pk(" + ColumnNames(*Table.PrimaryKeyColumns()) + ')', triggers.join(' ')}
        .join(QStringLiteral(" | "));
}

} // namespace SQLiteItemsTestSupport
