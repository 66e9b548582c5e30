// Transactions, savepoints, attaching and detaching, and the steps around each statement.
//
// The connection does not own the transaction state: the user may type BEGIN, SAVEPOINT,
// ATTACH or a key pragma into the SQL editor at any time. So after every statement that
// ran it follows what the statement did (savepoint names, keys, the schema list, the
// committed state, defensive mode) and asks SQLite itself whether a transaction is open.
#include "Data/SQLite3/Database.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "System/Logging.h"
#include "System/UnicodeTools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QCoreApplication>

namespace Jorv::SQLite3 {

namespace {

// Pragmas that only read: an argument, where they take one, names what they read. Any
// other pragma may write, even without "=": "pragma name(value)" assigns too.
bool IsReadingPragma(const QString &SQL)
{
    static const QRegularExpression pragma(
        QStringLiteral(R"(^\s*pragma\s+(?:(?:"[^"]*"|\[[^\]]*\]|`[^`]*`|'[^']*'|\w+)\s*\.\s*)?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QStringList reading{
        QStringLiteral("table_info"),   QStringLiteral("table_xinfo"),     QStringLiteral("table_list"),
        QStringLiteral("index_list"),   QStringLiteral("index_info"),      QStringLiteral("index_xinfo"),
        QStringLiteral("foreign_key_list"), QStringLiteral("database_list"), QStringLiteral("collation_list"),
        QStringLiteral("function_list"), QStringLiteral("module_list"),    QStringLiteral("pragma_list"),
        QStringLiteral("compile_options"), QStringLiteral("data_version"), QStringLiteral("page_count"),
        QStringLiteral("freelist_count"), QStringLiteral("integrity_check"), QStringLiteral("quick_check"),
        QStringLiteral("foreign_key_check")};
    // Read in their bare form only: "pragma encoding = ..." asks for a change.
    static const QStringList readingBare{QStringLiteral("encoding")};
    const QRegularExpressionMatch match = pragma.match(SQL);
    if (!match.hasMatch())
        return false;
    const QString name = match.captured(1);
    if (reading.contains(name, Qt::CaseInsensitive))
        return true;
    const QString rest = SQL.mid(match.capturedEnd(1)).trimmed();
    return readingBare.contains(name, Qt::CaseInsensitive) && (rest.isEmpty() || rest == u';');
}

bool AttachMetNotADatabase(const ESQLiteException &E)
{
    return E.GetParam(QStringLiteral("ErrorCode"))
           == QString::number(SQLiteNotADB);
}

bool IsFileSchemaName(const QString &FileName)
{
    return !FileName.isEmpty()
           && FileName.compare(QStringLiteral(":memory:"), Qt::CaseInsensitive) != 0;
}

// The file as an SQLite URI that names the SQLCipher format its key was applied in.
// The path is absolute, so that no leading "//" can read as an authority.
QString SQLCipherFormatURI(const QString &FileName, TKeyFormat Format)
{
    const QByteArray path = QUrl::toPercentEncoding(QFileInfo(FileName).absoluteFilePath(), "/");
    return QStringLiteral("file://") + QString::fromLatin1(path)
           + QStringLiteral("?cipher=sqlcipher&legacy=%1").arg(int(Format));
}

// An INSERT, UPDATE or DELETE of this connection moves neither a schema version (only
// DDL does) nor a data version (SQLite moves it for other connections' commits only):
// the total-changes count alone tells what it did. What other connections do meanwhile
// reaches the connection through its file watch and the next full check.
bool TransactionsChangesRowsOnly(TSQLCommand Command)
{
    return Command == scInsert || Command == scUpdate || Command == scDelete;
}

} // namespace

// --- The savepoint list ----------------------------------------------------------------

void TSavepointList::Savepoint(const QString &Name)
{
    append(Name);
}

void TSavepointList::Release(const QString &Name)
{
    const qsizetype index = LastIndexOf(Name);
    if (index >= 0)
        remove(index, size() - index);
}

void TSavepointList::Rollback(const QString &Name)
{
    if (Name.isEmpty()) {
        clear();
        return;
    }
    const qsizetype index = LastIndexOf(Name);
    if (index >= 0)
        remove(index + 1, size() - index - 1);
}

qsizetype TSavepointList::LastIndexOf(const QString &Name) const
{
    for (qsizetype i = size() - 1; i >= 0; --i)
        if (at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// --- Transactions ----------------------------------------------------------------------

bool TDLSQLiteDatabase::GetInTransaction() const
{
    TSQLiteDB db = FDB.load();
    return db && FSQLite3Driver->sqlite3_get_autocommit(db) == 0;
}

void TDLSQLiteDatabase::BeginTransaction()
{
    CheckConnected();
    if (GetInTransaction())
        throw CreateError(QCoreApplication::translate("Stelvane", "Transaction already open"), false);
    Execute(QStringLiteral("BEGIN TRANSACTION"));
}

void TDLSQLiteDatabase::Commit()
{
    CheckConnected();
    if (!GetInTransaction())
        throw CreateError(QCoreApplication::translate("Stelvane", "No open transaction"), false);
    Execute(QStringLiteral("COMMIT"));
}

void TDLSQLiteDatabase::Rollback()
{
    CheckConnected();
    if (!GetInTransaction())
        throw CreateError(QCoreApplication::translate("Stelvane", "No open transaction"), false);
    Execute(QStringLiteral("ROLLBACK"));
}

// --- Before and after a statement ------------------------------------------------------

void TDLSQLiteDatabase::BeforeStatement(const QString &SQL)
{
    // A statement that writes may change what an open cursor would read next, and a
    // prepared statement of this connection can keep it from running at all.
    if (TSQLiteParser::GetStatementKind(SQL).MainSQLCommand != scSelect)
        ResetHandles();
    FBeforeExecute(this, MaskEncryptionKeys(SQL));
}

void TDLSQLiteDatabase::StatementExecuted(const QString &SQL)
{
    if (System::ContainsAsciiWordNoCase(SQL, QLatin1StringView("encoding")))
        FEncoding.reset();
    const TSQLiteStatementKind kind = TSQLiteParser::GetStatementKind(SQL);
    const TSQLCommand command = kind.MainSQLCommand;
    // A query leaves the schema as it was; anything else may have changed it, even
    // inside a transaction, where the change check does not look.
    // EXPLAIN describes its statement without running it.
    if (command != scSelect && command != scExplain && !(command == scPragma && IsReadingPragma(SQL)))
        ForgetSchemaAnswers();
    const auto savepointName = [&SQL] {
        return Data::DequoteIdentifier(TSQLiteParser::GetParser(SQL)->GetSavepointName());
    };
    switch (command) {
    case scAttach:
    case scDetach: TrackEncryptionKeys(SQL); break;
    // END is COMMIT by another name: both end the transaction with its changes kept.
    case scCommit:
    case scEnd:
        FSavepoints.clear();
        FCommittedChanges = GetTotalChanges();
        FCommittedSchemaVersion = ReadSchemaVersions();
        break;
    case scPragma:
        TrackEncryptionKeys(SQL);
        ResumeDefensiveMode(SQL);
        break;
    case scRelease:
        FSavepoints.Release(savepointName());
        break;
    case scRollback:
        FSavepoints.Rollback(savepointName());
        break;
    case scSavepoint:
        FSavepoints.Savepoint(savepointName());
        break;
    default: break;
    }
    switch (command) {
    case scAttach:
    case scCreateTable:
    case scCreateView:
    case scCreateVirtualTable:
    case scDetach:
    case scDropTable:
    case scDropView: RefreshDatabaseList(); break;
    default: break;
    }
    if (System::ContainsAsciiWordNoCase(SQL, QLatin1StringView("icu_load_collation")))
        FOnRoutinesChanged(this);
    FAfterExecute(this, MaskEncryptionKeys(SQL));
    if (FChangeLockCount > 0 || command == scPragma || command == scSelect)
        return;
    if (!kind.Successful || !TransactionsChangesRowsOnly(command)) {
        CheckForChanges();
        return;
    }
    // The row-changing statement's own check: the total changes alone.
    if (FOpening || !GetConnected())
        return;
    const qint64 totalChanges = GetTotalChanges();
    if (totalChanges == FTotalChanges)
        return;
    FTotalChanges = totalChanges;
    DoChange();
}

// --- Defensive mode --------------------------------------------------------------------

void TDLSQLiteDatabase::SetDefensiveMode(bool On)
{
    int value = 0;
    FSQLite3Driver->sqlite3_db_config(FDB.load(), SQLiteDBConfigDefensive, On ? 1 : 0, &value);
}

// Defensive mode makes SQLite ignore writable_schema; the user who turns it on means
// to edit the schema table, so the mode waits until it is turned off again.
void TDLSQLiteDatabase::SuspendDefensiveMode(const QString &SQL)
{
    bool turnsOn = false;
    if (!IsWritableSchemaPragma(SQL, turnsOn) || !turnsOn || FDefensiveSuspended)
        return;
    SetDefensiveMode(false);
    FDefensiveSuspended = true;
}

void TDLSQLiteDatabase::ResumeDefensiveMode(const QString &SQL)
{
    bool turnsOn = false;
    if (!IsWritableSchemaPragma(SQL, turnsOn) || turnsOn || !FDefensiveSuspended)
        return;
    SetDefensiveMode(true);
    FDefensiveSuspended = false;
}

// --- Attach and detach -----------------------------------------------------------------

// File and key are bound, never written into the statement: its text is what
// sqlite3_sql, the profile callback and the open-statement list show.
void TDLSQLiteDatabase::Attach(const QString &FileName, const QString &Alias,
                               const QByteArray &EncryptionKey)
{
    CheckConnected();
    const QString schema = Data::DequoteIdentifier(Data::QuoteIdentifier(Alias));
    const QString name = SQLiteFileName(FileName);
    TKeyFormat format = TKeyFormat::Current;
    if (!EncryptionKey.isEmpty()) {
        try {
            RunAttach(name, Alias, EncryptionKey, true);
        } catch (const ESQLiteException &e) {
            if (!AttachMetNotADatabase(e) || !IsFileSchemaName(FileName))
                throw;
            format = AttachWithOlderKeyFormat(FileName, Alias, EncryptionKey);
            if (format == TKeyFormat::Current)
                throw;
        }
    } else {
        // A keyed main lends its key to an ATTACH without KEY clause; a file without
        // key then reads as not a database, and the empty key is what it needs.
        try {
            RunAttach(name, Alias, QByteArray(), false);
        } catch (const System::Exception &) {
            RunAttach(name, Alias, QByteArray(), true);
        }
    }
    // A library without keys ignores them; a key recorded anyway would make every
    // further connection on the file fail for want of encryption.
    if (!FSQLite3Driver->sqlite3drv_supports_encryption()
        && !FSQLite3Driver->sqlite3drv_supports_encryption_v2())
        return;
    FEncryptionKeys[schema] = EncryptionKey;
    SetEncryptionKeyFormat(schema, format);
}

void TDLSQLiteDatabase::RunAttach(const QString &FileName, const QString &Alias,
                                  const QByteArray &Key, bool BindKey)
{
    QString sql = QStringLiteral("attach ?1 as ") + Data::QuoteIdentifier(Alias);
    if (BindKey)
        sql += QStringLiteral(" key ?2");
    BeginHold();
    struct THoldEnds
    {
        TDLSQLiteDatabase &Database;
        ~THoldEnds() { Database.EndHold(); }
    } holdEnds{*this};
    TSQLiteSQLHandle handle(sql, this);
    Prepare(handle);
    TSQLite3Driver &driver = *FSQLite3Driver;
    sqlite3_stmt *stmt = handle.Handle();
    CheckResult(driver.sqlite3_bind_text16(stmt, 1, FileName.utf16(), int(FileName.size() * 2),
                                           SQLiteTransient),
                sql);
    if (BindKey) {
        // The empty key must go as the empty text: NULL would mean main's key.
        const int code = Key.isEmpty()
                             ? driver.sqlite3_bind_text(stmt, 2, "", 0, SQLiteTransient)
                             : driver.sqlite3_bind_blob(stmt, 2, Key.constData(), int(Key.size()),
                                                        SQLiteTransient);
        CheckResult(code, sql);
    }
    ExecuteNext(handle);
}

// The bundled library reads files of SQLCipher 3 and older only when their format is
// named before the key; for an attached file the URI of its name carries it.
TKeyFormat TDLSQLiteDatabase::AttachWithOlderKeyFormat(const QString &FileName,
                                                       const QString &Alias, const QByteArray &Key)
{
    if (!SupportsOlderKeyFormats() || !LibraryReadsURINames())
        return TKeyFormat::Current;
    for (TKeyFormat format :
         {TKeyFormat::SQLCipher3, TKeyFormat::SQLCipher2, TKeyFormat::SQLCipher1}) {
        try {
            RunAttach(SQLCipherFormatURI(FileName, format), Alias, Key, true);
        } catch (const ESQLiteException &e) {
            if (AttachMetNotADatabase(e))
                continue;
            throw;
        }
        System::TLogging::Log(QStringLiteral("attach ") + QFileInfo(FileName).fileName()
                              + QStringLiteral(": key applied in SQLCipher %1 format")
                                    .arg(int(format)));
        return format;
    }
    return TKeyFormat::Current;
}

// The connection opens without SQLITE_OPEN_URI, so ATTACH reads a URI as one only in a
// library built to read URIs everywhere.
bool TDLSQLiteDatabase::LibraryReadsURINames()
{
    try {
        return GetStringValue(QStringLiteral("select sqlite_compileoption_used('USE_URI')"))
               == QStringLiteral("1");
    } catch (const System::Exception &) {
        return false; // a library without its compile-option questions
    }
}

void TDLSQLiteDatabase::Detach(const QString &Alias)
{
    Execute(QStringLiteral("detach ") + Data::QuoteIdentifier(Alias));
}

} // namespace Jorv::SQLite3
