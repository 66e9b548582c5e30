#pragma once

// Finds views and triggers whose SQL no longer compiles against the schema, and
// triggers that can never fire, by preparing statements that would use them (nothing
// is run). Also holds FirstErrorLine, the message trimmer of every database check.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

// The text trimmed, cut before its first line break.
QString FirstErrorLine(const QString &Text);

enum TSchemaProblemKind { spkView, spkTrigger };

class TSchemaProblem
{
public:
    TSchemaProblem(TSchemaProblemKind AKind, const QString &ADatabaseName, const QString &AObjectName,
                   const QString &AEvent, const QString &ATriggerNames, const QString &AErrorMessage,
                   const QString &AProbeSQL)
        : FKind(AKind), FDatabaseName(ADatabaseName), FObjectName(AObjectName), FEvent(AEvent),
          FTriggerNames(ATriggerNames), FErrorMessage(AErrorMessage), FProbeSQL(AProbeSQL)
    {
    }
    TSchemaProblemKind Kind() const { return FKind; }
    const QString &DatabaseName() const { return FDatabaseName; }
    // The view, or the table whose triggers are concerned, as stored.
    const QString &ObjectName() const { return FObjectName; }
    // "INSERT", "UPDATE" or "DELETE"; empty for a view.
    const QString &Event() const { return FEvent; }
    const QString &TriggerNames() const { return FTriggerNames; }
    const QString &ErrorMessage() const { return FErrorMessage; }
    // Empty for a trigger that fires on UPDATE OF generated columns only.
    const QString &ProbeSQL() const { return FProbeSQL; }

private:
    TSchemaProblemKind FKind;
    QString FDatabaseName;
    QString FObjectName;
    QString FEvent;
    QString FTriggerNames;
    QString FErrorMessage;
    QString FProbeSQL;
};

using TSchemaProblems = std::vector<std::unique_ptr<TSchemaProblem>>;

class TSchemaChecker;
// Sender, object name, position, total, cancel.
using TSchemaCheckProgressEvent = std::function<void(TSchemaChecker &, const QString &, int, int, bool &)>;

// Runs on the check's worker thread over a connection that it does not own.
class TSchemaChecker
{
public:
    explicit TSchemaChecker(Jorv::SQLite3::TDLSQLiteDatabase *ADatabase) : FDatabase(ADatabase) {}

    // Errors of the listing queries end it with the exception; the problems found
    // before stay.
    void Execute();

    const TSchemaProblems &Problems() const { return FProblems; }
    bool Cancelled() const { return FCancelled; }
    const TSchemaCheckProgressEvent &OnProgress() const { return FOnProgress; }
    void SetOnProgress(TSchemaCheckProgressEvent Value) { FOnProgress = std::move(Value); }
    int Total() const { return FTotal; }

private:
    void DoProgress(const QString &ObjectName);
    bool TryPrepare(const QString &SQL, QString &Message);
    int CountObjects(const QString &Schema);
    void CheckViews(const QString &Schema);
    void CheckTriggers(const QString &Schema);
    void ProbeTriggers(const QString &Schema, const QString &Table, const QString &Event, const QString &Probe,
                       const QString &Names);
    QString BuildUpdateProbe(const QString &Schema, const QString &Table, const QString &Qualified);
    void CheckGeneratedColumnTriggers(const QString &Schema, const QString &Table);
    void Add(TSchemaProblemKind Kind, const QString &Schema, const QString &Object, const QString &Event,
             const QString &Names, const QString &Message, const QString &Probe);

    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase;
    TSchemaProblems FProblems;
    TSchemaCheckProgressEvent FOnProgress;
    bool FCancelled = false;
    int FPosition = 0;
    int FTotal = 0;
};

// Shared by the database checks.
namespace SchemaCheckSupport {
// The schema table of a schema.
QString MasterTable(const QString &Schema);
// The schema names of the connection; "main" when it lists none.
QStringList SchemaNames(Jorv::SQLite3::TDLSQLiteDatabase &Database);
// The named column of every row, as text.
QStringList ReadColumn(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &SQL, const QString &Column);
} // namespace SchemaCheckSupport

} // namespace Stelvane
