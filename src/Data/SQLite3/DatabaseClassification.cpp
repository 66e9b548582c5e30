#include "Data/SQLite3/Database.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLClassesDataChange.h"
#include "System/UnicodeTools.h"

#include <QFileInfo>

namespace Jorv::SQLite3 {

namespace {
// INSERT, UPDATE and DELETE return rows too when they have a RETURNING clause.
bool HasReturningClause(const TSQLStmt *Stmt)
{
    if (const auto *insert = dynamic_cast<const TInsertStmt *>(Stmt))
        return insert->ReturningClause() != nullptr;
    if (const auto *update = dynamic_cast<const TUpdateStmt *>(Stmt))
        return update->ReturningClause() != nullptr;
    if (const auto *deletion = dynamic_cast<const TDeleteStmt *>(Stmt))
        return deletion->ReturningClause() != nullptr;
    return false;
}

// The parser keeps what it read of a text it could not read to the end; a question
// about the statement must not be answered from such a fragment.
TSQLCommand ClassifiedMainCommand(const ISQLiteParser &Parser)
{
    return Parser.Successful() ? Parser.GetMainSQLCommand() : scUnknown;
}
} // namespace

// The parser answers most texts without touching SQLite. What it cannot read (a
// syntax newer than it, or no SQL at all) is prepared, and the library in use says
// whether the statement has result columns.
bool TDLSQLiteDatabase::HasSQLCursor(const QString &SQL)
{
    try {
        const auto parser = TSQLiteParser::GetParser(SQL);
        switch (ClassifiedMainCommand(*parser)) {
        case scExplain:
        case scPragma:
            return true;
        case scSelect: {
            // "select icu_load_collation(...)" is run for its effect; its one NULL row
            // is nothing to show.
            const TTokenInfoList &tokens = parser->GetTokens();
            return tokens.size() >= 2
                   && !System::SameTextFast(tokens.at(1).CurrentString,
                                            QStringLiteral("icu_load_collation"));
        }
        case scUnknown:
            break;
        default:
            return HasReturningClause(parser->GetMainStmt());
        }
    } catch (const std::exception &) {
        // The library's own answer below stands in for the parser's.
    }

    CheckConnected();
    sqlite3_stmt *stmt = nullptr;
    PrepareChecked(SQL, stmt);
    if (!stmt)
        return false;
    const bool hasColumns = FSQLite3Driver->sqlite3_column_count(stmt) > 0;
    FSQLite3Driver->sqlite3_finalize(stmt);
    return hasColumns;
}

bool TDLSQLiteDatabase::IsSelectSQL(const QString &SQL) const
{
    const auto parser = TSQLiteParser::GetParser(SQL);
    return parser->Successful() && parser->IsSelectSQL();
}

bool TDLSQLiteDatabase::IsSimpleSelect(const QString &SQL) const
{
    const auto parser = TSQLiteParser::GetParser(SQL);
    return parser->Successful() && parser->IsSimpleSelect();
}

bool TDLSQLiteDatabase::HasOrderBy(const QString &SQL) const
{
    const auto parser = TSQLiteParser::GetParser(SQL);
    return parser->Successful() && parser->HasOrderBy();
}

// Changes count as pending until a COMMIT of this connection: rows changed since then,
// or a schema that moved without changing a row (CREATE TABLE, say). A closed
// connection has nothing pending: its schema versions read as nothing then.
bool TDLSQLiteDatabase::HasPendingChanges()
{
    if (!GetConnected())
        return false;
    if (GetTotalChanges() > FCommittedChanges)
        return true;
    return ReadSchemaVersions() != FCommittedSchemaVersion;
}

qint64 TDLSQLiteDatabase::GetTotalChanges() const
{
    const TSQLiteDB db = FDB.load();
    return db ? FSQLite3Driver->sqlite3drv_total_changes(db) : 0;
}

bool TDLSQLiteDatabase::Exists() const
{
    // QFileInfo follows a symbolic link to its target.
    return System::SameTextFast(FFileName, QStringLiteral(":memory:"))
           || QFileInfo::exists(FFileName);
}

void TDLSQLiteDatabase::GetValues(const QString &SQL, QStringList &Values)
{
    CheckConnected();
    ReadColumnValues(SQL, Values, 0);
}

} // namespace Jorv::SQLite3
