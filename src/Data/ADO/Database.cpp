/*
 * Opens and closes an ODBC connection, runs one transaction at a time by switching autocommit, and
 * turns SQL text into record sets. The database object forwards connection and transaction calls
 * to the connection it owns. Table reads quote the name, run a select and, when an ODBC error is
 * raised, try again with the next quote style. That style is shared state: a switch made for one
 * table stays for names quoted later. The connection must be open before a transaction or a query.
 */
#include "Data/ADO/Database.h"

#include "Data/QuoteTools.h"

#include <QCoreApplication>

#include <sql.h>
#include <sqlext.h>

namespace Jorv::ADO {

namespace {

QString DatabaseText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

} // namespace

// --- TADOConnection ---------------------------------------------------------------------

TADOConnection::TADOConnection(QObject *Owner)
    : QObject(Owner)
{}

TADOConnection::~TADOConnection() = default;

void TADOConnection::SetConnected(bool Value)
{
    // Setting the state it already has changes nothing, so a second true keeps the open connection
    // and its transaction.
    if (Value == Connected())
        return;
    if (Value) {
        // The handles go with the object when connecting fails.
        FConnectionObject = std::make_shared<TODBCConnectionObject>(FConnectionString);
    } else {
        // Drops this object's share of the connection. The level goes back to 0 with it, so a
        // reopened connection does not report the old transaction.
        FConnectionObject.reset();
        FTransactionLevel = 0;
    }
}

int TADOConnection::BeginTrans()
{
    if (!FConnectionObject)
        throw EODBCError(DatabaseText("The ODBC connection is closed: open it before starting a transaction"));
    // SQLEndTran ends all work on the connection, so an inner level could not be ended alone. This
    // keeps the level at 0 or 1.
    if (FTransactionLevel > 0)
        throw EODBCError(DatabaseText("A transaction is already open on the ODBC connection: commit or roll it back first"));
    void *dbc = FConnectionObject->Connection();
    CheckODBC(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, dbc, DatabaseText("Starting a transaction"));
    // Set after the driver call, so an error raised there leaves InTransaction false.
    FTransactionLevel = 1;
    return FTransactionLevel;
}

void TADOConnection::EndTransaction(bool Commit)
{
    if (!FConnectionObject)
        throw EODBCError(DatabaseText("The ODBC connection is closed"));
    void *dbc = FConnectionObject->Connection();
    CheckODBC(SQLEndTran(SQL_HANDLE_DBC, dbc, Commit ? SQL_COMMIT : SQL_ROLLBACK), SQL_HANDLE_DBC, dbc,
              Commit ? DatabaseText("Committing") : DatabaseText("Rolling back"));
    // At level 0 autocommit was not turned off by BeginTrans, so there is nothing to restore.
    if (FTransactionLevel > 0) {
        // The driver has already ended the transaction, so the level drops first: an error while
        // restoring autocommit then does not leave InTransaction true.
        --FTransactionLevel;
        CheckODBC(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
                  SQL_HANDLE_DBC, dbc, DatabaseText("Ending a transaction"));
    }
}

void TADOConnection::CommitTrans()
{
    EndTransaction(true);
}

void TADOConnection::RollbackTrans()
{
    EndTransaction(false);
}

// --- TADODatabase -----------------------------------------------------------------------

TADODatabase::TADODatabase(QObject *Owner)
    : DbCommon::TBaseDatabase(Owner), FConnection(new TADOConnection)
{}

TADODatabase::~TADODatabase()
{
    // Raised before the delete so that DoConnect and DoDisconnect leave FConnection alone from
    // here on. The connection has no QObject parent, so the delete is what frees it.
    FDestroying = true;
    delete FConnection;
}

bool TADODatabase::GetConnected() const
{
    return FConnection->Connected();
}

void TADODatabase::DoConnect()
{
    if (!FDestroying)
        FConnection->SetConnected(true);
}

void TADODatabase::DoDisconnect()
{
    if (!FDestroying)
        FConnection->SetConnected(false);
}

bool TADODatabase::GetInTransaction() const
{
    return FConnection->InTransaction();
}

void TADODatabase::BeginTransaction()
{
    FConnection->BeginTrans();
}

void TADODatabase::Commit()
{
    FConnection->CommitTrans();
}

void TADODatabase::Rollback()
{
    FConnection->RollbackTrans();
}

bool TADODatabase::TableExists(const QString &)
{
    return false;
}

void TADODatabase::DropTable(const QString &) {}

void TADODatabase::DropView(const QString &) {}

TODBCRecordSetRef TADODatabase::ExecuteCommand(const QString &SQL)
{
    if (!FConnection->Connected())
        throw EODBCError(DatabaseText("The ODBC connection is closed: connect before running a query"));
    return std::make_shared<TODBCRecordSet>(FConnection->ConnectionObject(), SQL);
}

QString TADODatabase::QuoteName(const QString &Name) const
{
    // FQuoteChars must hold at least two characters, opening then closing. With brackets, a]b
    // becomes [a]]b]; an opening bracket inside the name stays single.
    const QChar open = FQuoteChars.at(0);
    const QChar close = FQuoteChars.at(1);
    // A closing quote inside the name, doubled, is part of the name in all three
    // styles; left single, a crafted name would end the quoted name and carry SQL.
    return open + QString(Name).replace(close, QString(2, close)) + close;
}

QString TADODatabase::QuoteTableName(const QString &TableName) const
{
    QString schema;
    QString name;
    Data::SplitQualifiedName(TableName, schema, name);
    const QString quoted = QuoteName(name);
    return schema.isEmpty() ? quoted : QuoteName(schema) + u'.' + quoted;
}

void TADODatabase::SwitchQuoteChars()
{
    // A pair that is neither double quotes nor brackets, a custom one included, moves on to double
    // quotes.
    if (FQuoteChars == QStringLiteral("\"\""))
        FQuoteChars = QStringLiteral("[]");
    else if (FQuoteChars == QStringLiteral("[]"))
        FQuoteChars = QStringLiteral("``");
    else
        FQuoteChars = QStringLiteral("\"\"");
}

template <class TResult, class TAttempt>
TResult TADODatabase::WithQuoteFallback(const TAttempt &Attempt)
{
    // Attempt must build its SQL anew on each call, because only then does it pick up the switched
    // quotes. Starting from double quotes, the tries use double quotes, brackets and back quotes.
    // Any EODBCError counts as a failed try, whatever its cause.
    for (int attempt = 1;; ++attempt) {
        try {
            return Attempt();
        } catch (const EODBCError &) {
            if (attempt == 3)
                throw;
            SwitchQuoteChars();
        }
    }
}

std::shared_ptr<DbCommon::IJorvDataSet> TADODatabase::OpenTableIntf(const QString &TableName)
{
    return WithQuoteFallback<std::shared_ptr<DbCommon::IJorvDataSet>>([&] {
        return std::make_shared<TJorvAdoDataSet>(ExecuteCommand(QStringLiteral("select * from ") + QuoteTableName(TableName)));
    });
}

qint64 TADODatabase::GetRecordCount(const QString &TableName)
{
    try {
        // The alias C gives the count a column name that FieldByName can find below.
        const TODBCRecordSetRef rows = WithQuoteFallback<TODBCRecordSetRef>(
            [&] { return ExecuteCommand(QStringLiteral("select count(*) as C from ") + QuoteTableName(TableName)); });
        TJorvAdoDataSet counted(rows);
        const std::shared_ptr<DbCommon::IJorvField> field = counted.FieldByName(QStringLiteral("C"));
        if (!field || counted.Eof())
            return 0;
        bool ok = false;
        const qint64 count = field->GetAsVariant().ToQVariant().toLongLong(&ok);
        return ok ? count : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Jorv::ADO
