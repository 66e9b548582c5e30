#pragma once

// Lists the rows that break a foreign key, schema by schema, telling rows whose parent
// row is missing from rows whose parent table does not exist. When SQLite cannot check
// a schema as a whole, it checks table by table, so that one bad definition hides
// nothing else and the failing tables are named.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Jorv::Data {
class IRecordSet;
}

namespace Stelvane {

enum TForeignKeyProblemKind { fkpViolation, fkpParentMissing, fkpNotChecked };

class TForeignKeyProblem
{
public:
    TForeignKeyProblem(TForeignKeyProblemKind AKind, const QString &ADatabaseName, const QString &ATableName,
                       const QString &ARowId, const QString &AParent, const QString &ADetail)
        : FKind(AKind), FDatabaseName(ADatabaseName), FTableName(ATableName), FRowId(ARowId), FParent(AParent),
          FDetail(ADetail)
    {
    }
    TForeignKeyProblemKind Kind() const { return FKind; }
    const QString &DatabaseName() const { return FDatabaseName; }
    // The child table; for fkpNotChecked the failing table, empty for the whole schema.
    const QString &TableName() const { return FTableName; }
    // Empty for a table without rowid and for fkpNotChecked.
    const QString &RowId() const { return FRowId; }
    const QString &Parent() const { return FParent; }
    // SQLite's error for fkpNotChecked.
    const QString &Detail() const { return FDetail; }

private:
    TForeignKeyProblemKind FKind;
    QString FDatabaseName;
    QString FTableName;
    QString FRowId;
    QString FParent;
    QString FDetail;
};

using TForeignKeyProblems = std::vector<std::unique_ptr<TForeignKeyProblem>>;

class TForeignKeyChecker;
// Sender, object name, cancel.
using TForeignKeyProgressEvent = std::function<void(TForeignKeyChecker &, const QString &, bool &)>;

// Runs on the check's worker thread over a connection that it does not own.
class TForeignKeyChecker
{
public:
    explicit TForeignKeyChecker(Jorv::SQLite3::TDLSQLiteDatabase *ADatabase) : FDatabase(ADatabase) {}

    // Appends the findings of one schema.
    void CheckSchema(const QString &DatabaseName);
    // Every schema of the connection.
    void Execute();

    const TForeignKeyProblems &Problems() const { return FProblems; }
    bool Cancelled() const { return FCancelled; }
    const TForeignKeyProgressEvent &OnProgress() const { return FOnProgress; }
    void SetOnProgress(TForeignKeyProgressEvent Value) { FOnProgress = std::move(Value); }

private:
    bool DoProgress(const QString &Name);
    bool ParentExists(const QString &Schema, const QString &Parent);
    void AddViolations(const QString &Schema, const Jorv::Data::IRecordSet &Rows);
    bool CheckOneTable(const QString &Schema, const QString &Table);

    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase;
    TForeignKeyProblems FProblems;
    // Whether a parent table exists, by its name folded to lower case; one schema's.
    QHash<QString, bool> FParents;
    TForeignKeyProgressEvent FOnProgress;
    bool FCancelled = false;
};

} // namespace Stelvane
