#pragma once

// A database reached through ODBC as the program's database abstraction: the
// connection with its connection string and transaction, and the database over it
// that reads whole tables and counts their rows, finding by trial which quote
// characters the source takes around names.

#include "Data/ADO/ADO.h"
#include "Data/DbCommon/BaseDatabase.h"

#include <QObject>
#include <QString>

namespace Jorv::ADO {

class TADOConnection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(QString ConnectionString READ ConnectionString WRITE SetConnectionString)

public:
    Q_INVOKABLE explicit TADOConnection(QObject *Owner = nullptr);
    ~TADOConnection() override;

    // Null while closed.
    const TODBCConnectionRef &ConnectionObject() const { return FConnectionObject; }
    bool Connected() const { return FConnectionObject != nullptr; }
    // Connecting goes to the driver without prompting; when it fails the connection
    // stays closed and the driver's error is raised.
    void SetConnected(bool Value);
    const QString &ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const QString &Value) { FConnectionString = Value; }

    // One level only: a transaction turns autocommit off until it ends.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return FTransactionLevel > 0; }
    int TransactionLevel() const { return FTransactionLevel; }

private:
    void EndTransaction(bool Commit);

    TODBCConnectionRef FConnectionObject;
    QString FConnectionString;
    int FTransactionLevel = 0;
};

class TADODatabase : public DbCommon::TBaseDatabase
{
    Q_OBJECT
    Q_PROPERTY(Jorv::ADO::TADOConnection *Connection READ Connection)

public:
    Q_INVOKABLE explicit TADODatabase(QObject *Owner = nullptr);
    ~TADODatabase() override;

    // Owned.
    TADOConnection *Connection() const { return FConnection; }
    // The opening and closing quote characters that names are sent with; starts as
    // two double quotes.
    const QString &QuoteChars() const { return FQuoteChars; }
    void SetQuoteChars(const QString &Value) { FQuoteChars = Value; }

    bool GetConnected() const override;
    bool GetInTransaction() const override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    // The source is only read: no table counts as existing, and nothing is dropped.
    bool TableExists(const QString &TableName) override;
    void DropTable(const QString &TableName) override;
    void DropView(const QString &ViewName) override;

    // A forward-only result of the SQL.
    TODBCRecordSetRef ExecuteCommand(const QString &SQL);
    // Every row of the table (a name as SQL, optionally schema-qualified). Tried with
    // the current quote characters and then with the next ones, three styles in all;
    // the style that worked stays for the next calls, the third failure is raised.
    std::shared_ptr<DbCommon::IJorvDataSet> OpenTableIntf(const QString &TableName);
    // The table's rows counted by the source; 0 when it cannot count them.
    qint64 GetRecordCount(const QString &TableName);

    // The name between the quote characters, the closing one doubled inside it.
    QString QuoteName(const QString &Name) const;
    // Split into schema and name; the schema, quoted, and "." before the name when
    // there is one.
    QString QuoteTableName(const QString &TableName) const;
    // Double quotes, then brackets, then back quotes, then double quotes again.
    void SwitchQuoteChars();

protected:
    void DoConnect() override;
    void DoDisconnect() override;

private:
    template <class TResult, class TAttempt>
    TResult WithQuoteFallback(const TAttempt &Attempt);

    TADOConnection *FConnection;
    QString FQuoteChars = QStringLiteral("\"\"");
    bool FDestroying = false;
};

} // namespace Jorv::ADO
