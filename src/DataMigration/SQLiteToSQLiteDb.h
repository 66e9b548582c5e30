#pragma once

// The SQLite-to-SQLite engine into another open SQLite database: every step runs on
// the destination connection, with its foreign keys off for the run and, when asked,
// the whole run and each object inside savepoints.

#include "DataMigration/SQLiteToSQLite.h"

#include <QHash>

struct sqlite3_stmt;

namespace Jorv::DataMigration {

class TSQLiteToSQLiteDb : public TSQLiteToSQLite
{
public:
    TSQLiteToSQLiteDb() = default;
    ~TSQLiteToSQLiteDb() override;

    static const TDataMigrationServiceClass &Class();
    // Copies schema objects of one open database, with their rows and row ids, into
    // another in one savepoint, as the shell pastes them: nothing at the destination is
    // dropped or emptied and its database properties stay.
    static void PasteObjects(SQLite3::TDLSQLiteMetadata &Source, SQLite3::TDLSQLiteDatabase &Dest,
                             const QList<QObject *> &Objects);

    SQLite3::TDLSQLiteDatabase *DestDatabase() const;
    void SetDestDatabase(SQLite3::TDLSQLiteDatabase *Value);

    const QMetaObject *DestClass() const override { return Class().DestClass; }
    void Execute() override;

protected:
    void BeginObject() override;
    void EndObject(bool Failed) override;
    void ExecuteSQL(const QString &SQL) override;
    // Through one prepared insert per destination table, stepped and reset per row.
    void CopyRecord(Data::TDLDataSet &DataSet, const QString &TableName) override;
    void EndTableRows(const QString &DestName) override;

private:
    struct TInsertStatement
    {
        QString SQL;
        sqlite3_stmt *Statement = nullptr; // Owned.
    };
    void FinalizeInserts();

    QHash<QString, TInsertStatement> FInserts;
};

} // namespace Jorv::DataMigration
