// Analyses of selects kept by the connection, so that opening the same text again (a
// refresh, a reopen, another grid on the same query) does not ask the schema the same
// dozen questions again. They hold as long as every schema keeps its version and the
// same files stay attached under the same names.

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"

namespace Jorv::SQLite3 {

namespace {

// Texts run by one connection are few; past this many the kept ones start again.
constexpr qsizetype SelectAnalysesKept = 64;

} // namespace

bool TDLSQLiteDatabase::ReadSelectAnalysesVersions(QList<qint64> &Versions)
{
    const TSQLiteDB db = Handle();
    if (!db || !FSQLite3Driver || FSQLite3Driver->sqlite3_get_autocommit(db) == 0)
        return false;
    // The probes name their schema, not its place in the list: a DETACH makes SQLite
    // prepare every statement again, so a probe kept over a detach and another attach
    // under the same name reads the file attached now, or fails when none is.
    if (FSchemaVersionProbes.isEmpty() || FSchemaVersionProbeNames != FDatabaseNames) {
        FinalizeSchemaVersionProbes();
        QStringList schemas = FDatabaseNames;
        // temp is listed only once it is used, yet a temp table made later hides a table
        // of the same name.
        if (!schemas.contains(QLatin1String("temp"), Qt::CaseInsensitive))
            schemas.append(QStringLiteral("temp"));
        for (const QString &schema : std::as_const(schemas)) {
            const QByteArray sql = SchemaPragma(schema, QStringLiteral("schema_version")).toUtf8();
            sqlite3_stmt *stmt = nullptr;
            if (FSQLite3Driver->sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt,
                                                   nullptr)
                    != 0
                || !stmt) {
                if (stmt)
                    FSQLite3Driver->sqlite3_finalize(stmt);
                FinalizeSchemaVersionProbes();
                return false;
            }
            FSchemaVersionProbes.append({schema, stmt});
        }
        FSchemaVersionProbeNames = FDatabaseNames;
    }
    Versions.clear();
    Versions.reserve(FSchemaVersionProbes.size());
    for (const TSchemaVersionProbe &probe : std::as_const(FSchemaVersionProbes)) {
        const bool read = FSQLite3Driver->sqlite3_step(probe.Statement) == SQLiteRow;
        const qint64 version = read ? FSQLite3Driver->sqlite3_column_int64(probe.Statement, 0) : 0;
        // The step began a read transaction, which holds until the reset.
        FSQLite3Driver->sqlite3_reset(probe.Statement);
        if (!read)
            return false;
        Versions.append(version);
    }
    return true;
}

void TDLSQLiteDatabase::FinalizeSchemaVersionProbes()
{
    for (const TSchemaVersionProbe &probe : std::as_const(FSchemaVersionProbes))
        FSQLite3Driver->sqlite3_finalize(probe.Statement);
    FSchemaVersionProbes.clear();
    FSchemaVersionProbeNames.clear();
}

void TDLSQLiteDatabase::ReloadChangedSchemas()
{
    // SQLite compares its schema with the file's only when a statement that reads a
    // table runs; a statement merely prepared, as the analysis prepares its probes,
    // names the columns of the schema it read before another process changed it.
    const TSQLiteDB db = Handle();
    QStringList schemas = FDatabaseNames;
    if (!schemas.contains(QLatin1String("temp"), Qt::CaseInsensitive))
        schemas.append(QStringLiteral("temp"));
    for (const QString &schema : std::as_const(schemas)) {
        const QByteArray sql = (QStringLiteral("select 1 from ") + Data::QuoteIdentifierAlways(schema)
                                + QStringLiteral(".sqlite_master limit 1"))
                                   .toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (FSQLite3Driver->sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr)
                == 0
            && stmt)
            FSQLite3Driver->sqlite3_step(stmt);
        if (stmt)
            FSQLite3Driver->sqlite3_finalize(stmt);
    }
}

std::shared_ptr<const TDLSQLiteDatabase::TSelectAnalysis>
TDLSQLiteDatabase::FindSelectAnalysis(const QString &Key)
{
    QList<qint64> versions;
    // Within a transaction the kept analyses wait, unused, for the schema after it.
    FSelectAnalysesKeepable = ReadSelectAnalysesVersions(versions);
    if (!FSelectAnalysesKeepable)
        return nullptr;
    if (!FSelectAnalysesRead || versions != FSelectAnalysesVersions
        || FDatabases != FSelectAnalysesFiles) {
        FSelectAnalyses.clear();
        // The stored SQL the analysis reads is kept until the change check sees the new
        // schema, which for a change by another process may be later than this open.
        FDDLCache.clear();
        ForgetSchemaAnswers();
        ReloadChangedSchemas();
        FSelectAnalysesFiles = FDatabases;
        FSelectAnalysesVersions = versions;
        FSelectAnalysesRead = true;
    }
    return FSelectAnalyses.value(Key);
}

std::shared_ptr<const TDLSQLiteDatabase::TSelectAnalysis>
TDLSQLiteDatabase::FindSelectAnalysisToVerify(const QString &Key, bool &MustVerify)
{
    MustVerify = false;
    const TSQLiteDB db = Handle();
    if (FSelectAnalysesRead && db && FSQLite3Driver->sqlite3_get_autocommit(db) != 0
        && FDatabases == FSelectAnalysesFiles && FSchemaVersionProbeNames == FDatabaseNames) {
        if (std::shared_ptr<const TSelectAnalysis> kept = FSelectAnalyses.value(Key)) {
            // Nothing is kept from an open that takes a kept analysis.
            FSelectAnalysesKeepable = false;
            MustVerify = true;
            return kept;
        }
    }
    return FindSelectAnalysis(Key);
}

bool TDLSQLiteDatabase::SelectAnalysesStillHold()
{
    // Versions only grow, so the versions read while the statement reads are those it
    // was prepared and stepped under.
    QList<qint64> versions;
    if (ReadSelectAnalysesVersions(versions) && FSelectAnalysesRead
        && versions == FSelectAnalysesVersions && FDatabases == FSelectAnalysesFiles)
        return true;
    FSelectAnalyses.clear();
    FSelectAnalysesRead = false;
    return false;
}

void TDLSQLiteDatabase::KeepSelectAnalysis(const QString &Key,
                                           std::shared_ptr<const TSelectAnalysis> Analysis)
{
    if (!FSelectAnalysesKeepable || !Analysis)
        return;
    FSelectAnalysesKeepable = false;
    if (FSelectAnalyses.size() >= SelectAnalysesKept)
        FSelectAnalyses.clear();
    FSelectAnalyses.insert(Key, std::move(Analysis));
}

bool TDLSQLiteDatabase::IsSchemaVersionProbe(sqlite3_stmt *Statement) const
{
    // The probes are the connection's own bookkeeping, not statements of its users.
    for (const TSchemaVersionProbe &probe : FSchemaVersionProbes)
        if (probe.Statement == Statement)
            return true;
    return false;
}

bool TDLSQLiteDatabase::IsBookkeepingStatement(sqlite3_stmt *Statement) const
{
    if (IsSchemaVersionProbe(Statement))
        return true;
    for (sqlite3_stmt *kept : FKeptQuestions)
        if (kept == Statement)
            return true;
    return false;
}

sqlite3_stmt *TDLSQLiteDatabase::KeptQuestion(const QString &SQL)
{
    if (sqlite3_stmt *kept = FKeptQuestions.value(SQL))
        return kept;
    sqlite3_stmt *stmt = nullptr;
    PrepareChecked(SQL, stmt);
    if (stmt)
        FKeptQuestions.insert(SQL, stmt);
    return stmt;
}

void TDLSQLiteDatabase::FinalizeKeptQuestions()
{
    for (sqlite3_stmt *kept : std::as_const(FKeptQuestions))
        FSQLite3Driver->sqlite3_finalize(kept);
    FKeptQuestions.clear();
}

} // namespace Jorv::SQLite3
