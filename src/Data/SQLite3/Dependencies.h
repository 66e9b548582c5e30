#pragma once

// Which views and triggers use which tables and columns, as SQLite itself reports it
// through its authorizer while it compiles a statement that is never run.

#include <QList>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;

enum TSQLiteDependencyKind : quint8 { dkRead, dkWrite, dkFunction, dkSchema, dkOther };

// The kind of one of SQLite's authorizer action codes.
TSQLiteDependencyKind DependencyKindOfAction(int ActionCode);

// One authorizer call; a text SQLite passed as none is empty.
struct TSQLiteDependency
{
    qint32 ActionCode = 0;
    TSQLiteDependencyKind Kind = dkOther;
    QString Name;    // reads and writes: the table; functions: empty
    QString Detail;  // reads and updates: the column; functions: the function
    QString Schema;  // "main", "temp" or an attached name
    QString Context; // the innermost trigger or view; empty for the statement's own
    bool operator==(const TSQLiteDependency &) const = default;
};

enum TSQLiteUsageKind : quint8 { ukView, ukTrigger };

// One view or trigger that reads or writes a table (and, when Column is set, a column).
struct TSQLiteUsage
{
    TSQLiteUsageKind Kind = ukView;
    QString Name;
    QString Table;
    QString Column;
    bool operator==(const TSQLiteUsage &) const = default;
};

using TSQLiteUsageArray = QList<TSQLiteUsage>;

// Compiles one statement (or the test statements that fire a table's triggers) under
// an authorizer and keeps what SQLite reported. Names passed in are raw, as the
// schema table stores them.
class TSQLiteDependencyScanner
{
public:
    explicit TSQLiteDependencyScanner(TDLSQLiteDatabase *ADatabase); // Not owned.
    ~TSQLiteDependencyScanner();
    TSQLiteDependencyScanner(const TSQLiteDependencyScanner &) = delete;
    TSQLiteDependencyScanner &operator=(const TSQLiteDependencyScanner &) = delete;

    // A connection is set, its library is loaded and has sqlite3_set_authorizer.
    bool Available() const;

    bool ScanStatement(const QString &SQL);
    bool ScanView(const QString &DatabaseName, const QString &ViewName);
    // ObjectType is the SQL word: table, view, index, trigger.
    bool ScanDrop(const QString &DatabaseName, const QString &ObjectName, const QString &ObjectType);
    // An insert, an update of every column and a delete on the table; true when at
    // least one of them compiled.
    bool ScanTriggersOf(const QString &DatabaseName, const QString &TableName);

    // The visible entries: internal ones (the schema tables, sqlite_sequence, SQLite's
    // own rename and drop-column functions) only with IncludeInternals.
    int Count() const;
    // EListError outside 0 to Count - 1.
    TSQLiteDependency GetItem(int Index) const;

    bool IncludeInternals() const { return FIncludeInternals; }
    void SetIncludeInternals(bool Value) { FIncludeInternals = Value; }
    bool Succeeded() const { return FSucceeded; }
    const QString &ErrorMessage() const { return FErrorMessage; }

    // Each adds the non-empty texts the list does not hold yet (letter case ignored);
    // none clears the list.
    void GetTableNames(QStringList &List) const;
    void GetFunctionNames(QStringList &List) const;
    void GetColumnNames(const QString &TableName, QStringList &List) const;
    void GetContextNames(QStringList &List) const;

    static bool IsInternal(const TSQLiteDependency &Entry);

private:
    friend int DependencyAuthorizerCallback(void *UserData, int ActionCode, const char *Arg1,
                                            const char *Arg2, const char *Arg3, const char *Arg4);

    bool Scan(const QString &SQL, bool Append);
    QString BuildAssignmentList(const QString &DatabaseName, const QString &TableName) const;
    bool IsVisible(const TSQLiteDependency &Entry) const;

    TDLSQLiteDatabase *FDatabase; // Not owned.
    QList<TSQLiteDependency> FEntries;
    bool FScanning = false;
    bool FIncludeInternals = false;
    bool FSucceeded = false;
    QString FErrorMessage;
};

// The views and triggers of one schema and the tables and columns they use. It does
// not follow later schema changes: build it again for a current answer.
class TSQLiteDependencyMap
{
public:
    explicit TSQLiteDependencyMap(TDLSQLiteDatabase *ADatabase); // Not owned.
    ~TSQLiteDependencyMap();
    TSQLiteDependencyMap(const TSQLiteDependencyMap &) = delete;
    TSQLiteDependencyMap &operator=(const TSQLiteDependencyMap &) = delete;

    bool Available() const { return FScanner.Available(); }
    // DatabaseName is the raw schema name, empty for main; answers Available.
    bool Build(const QString &DatabaseName);

    // Table and column names as SQLite reports them (raw), letter case ignored; one
    // usage per user, in the order found. UsersOfTable empties the columns.
    TSQLiteUsageArray UsersOfTable(const QString &TableName) const;
    TSQLiteUsageArray UsersOfColumn(const QString &TableName, const QString &ColumnName) const;

    // The views whose scan failed, sorted, without duplicates (letter case ignored).
    const QStringList &Unresolved() const { return FUnresolved; }
    bool Built() const { return FBuilt; }

private:
    void ListSchemaObjects(const QString &DatabaseName, const QString &Kind, QStringList &List);
    void HarvestUsages(TSQLiteUsageKind Kind, const QString &Source);
    void AddUnresolved(const QString &ViewName);

    TDLSQLiteDatabase *FDatabase; // Not owned.
    TSQLiteDependencyScanner FScanner;
    TSQLiteUsageArray FUsages;
    QStringList FUnresolved;
    bool FBuilt = false;
};

} // namespace Jorv::SQLite3
