/*
 * Rebuilds a damaged database in a new file by stepping SQLite's recover extension over the source
 * and running the SQL it emits on a second connection. SQLiteRecover is the way in; RecoverInto
 * opens both databases and drives the extension, which passes each statement through
 * StatementCallback to HandleStatement. They share the counters, FErrorMessage and FAborted;
 * RecoverInto resets all but FAborted, which SQLiteRecover clears first. A log callback that
 * clears its flag sets FAborted, and the loops stop on it.
 */
#include "Data/SQLite3/Recover.h"

#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Jorv::SQLite3 {

namespace {

// Caps the log lines for failed statements and, separately, for objects already present; the
// counters themselves run on past it.
constexpr int listedAtMost = 20;

QString recoverText(const char *source)
{
    return QCoreApplication::translate("Stelvane", source);
}

// Each CR and each LF becomes one space, so a CRLF leaves two.
QString oneLine(QString sql)
{
    return sql.replace(u'\r', u' ').replace(u'\n', u' ');
}

// The extension runs each stored CREATE on a database of its own as the text stands,
// every statement of it: a file whose stored SQL carries a further statement (an
// ATTACH that creates a file, say) is not handed to it. A schema that SQL cannot read
// is left to the extension.
void RefuseCraftedSchema(TDLSQLiteDatabase &Source)
{
    QStringList names;
    try {
        const auto schema = Source.GetRecordSet(QStringLiteral("select name, sql from sqlite_master"));
        for (int i = 0; i < schema->RecordCount(); ++i) {
            if (!HoldsOneStatement(schema->GetValue(i, 1)))
                names << schema->GetValue(i, 0);
        }
    } catch (const std::exception &) {
        return;
    }
    // The names are gathered first, so that the message lists all the objects concerned and not
    // just the first.
    if (!names.isEmpty())
        throw System::Exception(
            recoverText("The stored SQL of %1 holds more than one statement, which the recovery would run as it "
                 "stands, so it is not started. Repair copies the other objects.")
                .arg(names.join(QStringLiteral(", "))));
}

} // namespace

TSQLiteRecover::TSQLiteRecover() = default;
TSQLiteRecover::~TSQLiteRecover() = default;

// An ordinary line ends a running progress line, hence the flag cleared first. A later line that
// leaves keepGoing true does not undo an earlier stop.
void TSQLiteRecover::Log(const QString &Text)
{
    FProgressPending = false;
    bool keepGoing = true;
    if (FCallback)
        FCallback(Text, keepGoing);
    if (!keepGoing)
        FAborted = true;
}

// The leading backspace marks a text that replaces the line before it. The first progress text
// therefore logs a blank line to be replaced, or it would take the place of the last ordinary
// line. The flag is set after Log, because Log clears it.
void TSQLiteRecover::LogProgress(const QString &Text)
{
    if (!FProgressPending)
        Log(QStringLiteral(" "));
    Log(u'\b' + Text);
    FProgressPending = true;
}

void TSQLiteRecover::SQLiteRecover(TSQLite3Driver *SQLite3Driver, const QString &SourceFileName,
                                   const QString &DestFileName, const QByteArray &EncryptionKey, bool InPlace)
{
    FAborted = false;
    FSQLite3Driver = SQLite3Driver;
    if (!FSQLite3Driver || !FSQLite3Driver->sqlite3drv_supports_recover())
        throw System::Exception(recoverText("This SQLite library was built without the recover extension."));
    // An extension error gets no closing line here, since RecoverInto has already logged it.
    if (!InPlace) {
        RecoverInto(SourceFileName, DestFileName, EncryptionKey);
        if (FAborted)
            Log(recoverText("Recovery aborted!"));
        else if (FErrorMessage.isEmpty())
            Log(recoverText("Recovery successful!"));
        return;
    }
    const QString temp = UniqueRescueFileName(SourceFileName, QStringLiteral(".recovered"));
    const QString backup = UniqueRescueFileName(SourceFileName, QStringLiteral(".bak"));
    RecoverInto(SourceFileName, temp, EncryptionKey);
    // Only a stop or an error of the extension keeps the original in place. Single statements that
    // failed do not; SwapRescuedFile is told of them through FFailed > 0.
    if (FAborted || !FErrorMessage.isEmpty()) {
        Log(FAborted ? recoverText("Recovery was stopped, so the database has been left as it was.")
                     : recoverText("Recovery failed, so the database has been left as it was."));
        Log(recoverText("What could be recovered has been saved to ") + temp);
        return;
    }
    const bool swapped = SwapRescuedFile(
        SourceFileName, temp, backup, FFailed > 0,
        {recoverText("The recovered database has been saved to "), recoverText("Error renaming recovered database.")},
        [this](const QString &Line) { Log(Line); }, FBeforeRecover, FAfterRecover);
    if (swapped)
        Log(FAborted ? recoverText("Recovery aborted!") : recoverText("Recovery successful!"));
}

// The total only feeds FOnTotal, so an unreadable schema ends the count quietly and the recovery
// goes on without it.
void TSQLiteRecover::CountRows(TDLSQLiteDatabase &Source)
{
    QStringList names;
    try {
        const auto tables = Source.GetRecordSet(QStringLiteral("select name from sqlite_master where type = 'table'"));
        for (int i = 0; i < tables->RecordCount(); ++i) {
            if (!tables->GetValue(i, 0).startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive))
                names << tables->GetValue(i, 0);
        }
    } catch (const std::exception &) {
        return;
    }
    Log(recoverText("Counting rows"));
    Log(QStringLiteral(" "));
    qint64 total = 0;
    if (CountRescueRows(
            Source, names, recoverText("Counting rows: "), [this](const QString &Line) { Log(Line); },
            [this] { return FAborted; }, total))
        FOnTotal(total);
}

void TSQLiteRecover::RecoverInto(const QString &Source, const QString &Dest, const QByteArray &Key)
{
    FDest.reset();
    FStatements = 0;
    FFailed = 0;
    FAlreadyThere = 0;
    FProgressPending = false;
    FErrorMessage.clear();
    TSQLite3Driver &d = *FSQLite3Driver;
    TDLSQLiteDatabase source;
    source.SetSQLite3Driver(FSQLite3Driver);
    source.SetFileName(Source);
    if (!Key.isEmpty())
        source.SetEncryptionKeys(QStringLiteral("main"), Key);
    source.Open();
    // Declared after source and so destroyed before it: the new database is closed on every way
    // out, also when something throws, and SwapRescuedFile finds it closed. The destructor
    // swallows exceptions because one leaving it would end the program.
    const struct TFree
    {
        TSQLiteRecover &Engine;
        ~TFree()
        {
            try {
                Engine.FDest.reset();
            } catch (...) {
            }
        }
    } freeDest{*this};
    source.SetLoadExtensionEnabled(false);
    // With writable_schema on, SQLite puts up with some damage in the schema, so this comes before
    // the first read of sqlite_master. If it fails, the recovery is tried all the same.
    try {
        source.Execute(QStringLiteral("PRAGMA writable_schema = on"));
    } catch (const std::exception &) {
    }
    RefuseCraftedSchema(source);
    // These defaults stand for whatever cannot be read. If PageSize throws, for example, the
    // auto-vacuum mode already read is kept, with 4096 and UTF-8.
    int autoVacuum = 0;
    int pageSize = 4096;
    QString encoding = QStringLiteral("UTF-8");
    try {
        autoVacuum = source.DatabaseParams().AutoVacuum();
        pageSize = source.DatabaseParams().PageSize();
        encoding = source.DatabaseParams().Encoding();
    } catch (const std::exception &) {
    }
    FDest = std::make_unique<TDLSQLiteDatabase>();
    FDest->SetSQLite3Driver(FSQLite3Driver);
    FDest->SetFileName(Dest);
    Log(recoverText("Creating database ") + Dest);
    FDest->CreateDatabase(autoVacuum, pageSize, encoding, Key);
    RestrictRescueConnection(*FDest);
    ExecuteOneStatement(*FDest, QStringLiteral("PRAGMA foreign_keys = off"));
    if (FOnTotal)
        CountRows(source);
    // Both ways out of the block below must resume them, or they would stay suspended for later
    // connections.
    d.sqlite3drv_suspend_auto_extensions();
    try {
        sqlite3_recover *recover = d.sqlite3_recover_init_sql(source.Handle(), "main", StatementCallback, this);
        if (!recover)
            throw System::Exception(recoverText("Could not start recovery."));
        try {
            QByteArray lostAndFound = FLostAndFound.toUtf8();
            // The freelist setting is passed on only together with a lost-and-found table; without
            // a table name FFreelistCorrupt has no effect.
            if (!FLostAndFound.isEmpty()) {
                d.sqlite3_recover_config(recover, SQLiteRecoverLostAndFound, lostAndFound.data());
                Log(recoverText("Orphaned pages will be written to ") + FLostAndFound);
                int freelist = FFreelistCorrupt ? 1 : 0;
                d.sqlite3_recover_config(recover, SQLiteRecoverFreelistCorrupt, &freelist);
            }
            int rowIDs = FRecoverRowIDs ? 1 : 0;
            d.sqlite3_recover_config(recover, SQLiteRecoverRowIDs, &rowIDs);
            Log(recoverText("Recovering ") + Source);
            // A step gives SQLiteOk while work remains, so the loop ends when the recovery is
            // done, fails or is stopped. The error code tells the first two apart; after a stop it
            // is not asked, as the abort came from the callback.
            while (!FAborted && d.sqlite3_recover_step(recover) == SQLiteOk) {
            }
            if (!FAborted && d.sqlite3_recover_errcode(recover) != SQLiteOk)
                FErrorMessage = QString::fromUtf8(d.sqlite3_recover_errmsg(recover));
        } catch (...) {
            d.sqlite3_recover_finish(recover);
            throw;
        }
        // The handle is gone after this, which is why the error text is copied before it.
        d.sqlite3_recover_finish(recover);
    } catch (...) {
        d.sqlite3drv_resume_auto_extensions();
        throw;
    }
    d.sqlite3drv_resume_auto_extensions();
    // What was written stays, also when the recovery ended before its own commit.
    try {
        // Fails harmlessly with no transaction open when the recovery has already committed.
        ExecuteOneStatement(*FDest, QStringLiteral("COMMIT"));
    } catch (const std::exception &) {
    }
    if (FAlreadyThere == 0)
        Log(recoverText("Statements executed: %1, failed: %2").arg(FStatements).arg(FFailed));
    else
        Log(recoverText("Statements executed: %1, failed: %2, already in the new database: %3")
                .arg(FStatements)
                .arg(FFailed)
                .arg(FAlreadyThere));
    if (!FErrorMessage.isEmpty())
        Log(recoverText("Error: ") + FErrorMessage);
}

// Called from the library's C code, through which no exception may pass; one becomes SQLiteAbort,
// which ends the recovery.
int TSQLiteRecover::StatementCallback(void *Context, const char *SQL)
{
    try {
        return static_cast<TSQLiteRecover *>(Context)->HandleStatement(SQL);
    } catch (...) {
        return SQLiteAbort;
    }
}

int TSQLiteRecover::HandleStatement(const char *SQL)
{
    if (FAborted)
        return SQLiteAbort;
    ++FStatements;
    if (FStatements % 1000 == 0 && FOnProgress)
        FOnProgress(FStatements);
    // Rows come by the million: the text stays UTF-8 unless it is shown.
    while (*SQL == ' ' || *SQL == '\t' || *SQL == '\r' || *SQL == '\n')
        ++SQL;
    // The seven characters include the space, and the match needs the leading blanks skipped
    // above.
    const bool isCreate = qstrnicmp(SQL, "CREATE ", 7) == 0;
    try {
        ExecuteOneStatement(*FDest, SQL);
        if (isCreate)
            Log(oneLine(QString::fromUtf8(SQL)));
    } catch (const System::Exception &E) {
        // An object that is already there is counted apart from the failures, so it does not make
        // FFailed report a flawed recovery.
        if (isCreate && E.Message().contains(QStringLiteral(" already exists"))) {
            ++FAlreadyThere;
            if (FAlreadyThere <= listedAtMost)
                Log(oneLine(QString::fromUtf8(SQL)) + recoverText("  -- already in the new database, left as it is"));
            if (FAlreadyThere == listedAtMost)
                Log(recoverText("Further objects already present are counted but not listed."));
        } else {
            ++FFailed;
            // The twentieth failure is logged and followed by the closing note; from the
            // twenty-first on only the counter moves.
            if (FFailed <= listedAtMost)
                Log(E.Message());
            if (FFailed == listedAtMost)
                Log(recoverText("Further errors are counted but not listed."));
        }
    }
    if (FStatements % 1000 == 0)
        LogProgress(recoverText("Statements executed: %1").arg(FStatements));
    // A failed statement still returns SQLiteOk, so one bad row does not end the run. FAborted is
    // read last, since any Log call above may have set it.
    return FAborted ? SQLiteAbort : SQLiteOk;
}

} // namespace Jorv::SQLite3
