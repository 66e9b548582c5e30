/*
 * Reads SQL statement by statement with one symbol of look-ahead and builds an object for each.
 * Control runs from the list loop to the first-word switch and on to a rule, which tests
 * FCurrentInputSymbol, moves on with Get or Expect, and fills the object it returns. Ownership
 * passes up through unique_ptr until FSQLList takes it. Since Get replaces the look-ahead, a rule
 * must copy a token's text or kind before calling it.
 */
#include "Data/SQLite3/BaseParser.h"

#include "Data/SQLite3/SQLClassesDataChange.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "Data/SQLite3/SQLClassesTable.h"

// The top of the grammar: the statement list, the choice of a statement's rule by its
// first word, and the statements small enough to need no file of their own
// (transactions, savepoints, PRAGMA, ATTACH and DETACH, VACUUM, ANALYZE, REINDEX,
// DROP, EXPLAIN).
//
// There is no resynchronisation after an error: a rule whose next step does not fit
// reports it and goes on with the step after, so a statement with errors is still
// built and listed as far as its text allowed. Where a statement ends without ";"
// before text that no rule takes, the list ends and the top rule reports the rest.
//
// Example:
//     "PRAGMA main.cache_size = -2000"
//     -> TPragmaStmt { DatabaseName main, PragmaName cache_size, Value -2000 }

namespace Jorv::SQLite3 {

// --- Statement list --------------------------------------------------------------------

void TSQLiteBaseParser::TopRule()
{
    sql_stmt_list();
    // In "COMMIT foo" commit_stmt stops before foo, the list ends because foo is not ";", and
    // error 200 is reported here.
    if (FCurrentInputSymbol != symEOF)
        SynError(200);
    HandOverComments();
}

// A loop rather than a rule per statement, so that a script of many thousands of
// statements is read at a constant depth.
void TSQLiteBaseParser::sql_stmt_list()
{
    for (;;) {
        // A null result is not listed, yet the separator is still checked: "DROP; COMMIT" reports
        // error 226 for the first part and then lists the COMMIT.
        if (std::unique_ptr<TSQLStmt> statement = sql_stmt()) {
            FSQLList.Add(std::move(statement));
            // Set again after each listed statement, so a value left by that statement's rules
            // does not carry over into the next one.
            FAcceptCollation = true;
        }
        if (FCurrentInputSymbol != symSemicolon)
            return;
        Get();
        // A ";" may also end the text. Unless the symbol after it is in set 6, the loop stops
        // without calling sql_stmt, which would report error 232.
        if (!InSymbolSet(6, FCurrentInputSymbol))
            return;
    }
}

// EXPLAIN is tested here and not in the switch, because explain_stmt uses the same switch:
// "EXPLAIN EXPLAIN COMMIT" therefore gets error 225 instead of nesting.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::sql_stmt()
{
    if (FCurrentInputSymbol == symEXPLAIN)
        return explain_stmt();
    return StatementByFirstWord(232);
}

// Every statement but EXPLAIN, chosen by its first word; NoStatementError is reported
// when no statement starts there.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::StatementByFirstWord(int NoStatementError)
{
    // The switch only looks. The first word must still be the current symbol when the rule starts,
    // since rules such as begin_stmt expect it themselves and commit_stmt uses it to tell END from
    // COMMIT.
    switch (FCurrentInputSymbol) {
    case symALTER:
        return alter_table_stmt();
    case symDROP:
        return drop_stmt();
    case symANALYZE:
        return analyze_stmt();
    case symATTACH:
        return attach_stmt();
    case symBEGIN:
        return begin_stmt();
    case symCOMMIT: case symEND:
        return commit_stmt();
    case symROLLBACK:
        return rollback_stmt();
    case symINSERT: case symREPLACE:
        return insert_stmt();
    case symCREATE:
        return create_stmt();
    case symWITH:
        return with_stmt();
    case symDELETE:
        return delete_stmt();
    case symUPDATE:
        return update_stmt();
    case symSELECT: case symVALUES:
        return select_stmt();
    case symDETACH:
        return detach_stmt();
    case symPRAGMA:
        return pragma_stmt();
    case symREINDEX:
        return reindex_stmt();
    case symRELEASE:
        return release_stmt();
    case symSAVEPOINT:
        return savepoint_stmt();
    case symVACUUM:
        return vacuum_stmt();
    default:
        // The offending symbol is not taken, so the caller sees it again.
        SynError(NoStatementError);
        return nullptr;
    }
}

// The first name is taken as the object and moved to DatabaseName only if a point follows:
// "main.cache_size" first gives ObjectName main, then DatabaseName main and ObjectName cache_size.
// Without a point DatabaseName is not touched, so callers pass in an empty string.
void TSQLiteBaseParser::ReadQualifiedName(QString &DatabaseName, QString &ObjectName)
{
    ObjectName = name();
    if (FCurrentInputSymbol == symPoint) {
        Get();
        DatabaseName = ObjectName;
        ObjectName = name();
    }
}

// Reads at least one name and appends to Names without clearing it, so names already in the list
// stay in front.
void TSQLiteBaseParser::ReadNameList(QStringList &Names)
{
    Names.append(name());
    while (FCurrentInputSymbol == symComma) {
        Get();
        Names.append(name());
    }
}

// --- EXPLAIN, transactions and savepoints -----------------------------------------------

std::unique_ptr<TExplainStmt> TSQLiteBaseParser::explain_stmt()
{
    auto explain = std::make_unique<TExplainStmt>();
    Expect(symEXPLAIN);
    if (FCurrentInputSymbol == symQUERY) {
        Get();
        Expect(symPLAN);
        explain->SetQueryPlan(true);
    }
    // When no statement follows, the inner statement is null but the EXPLAIN object is still
    // returned and listed; code that walks the list must allow for that.
    explain->SetStatement(StatementByFirstWord(225));
    return explain;
}

std::unique_ptr<TBeginStmt> TSQLiteBaseParser::begin_stmt()
{
    auto begin = std::make_unique<TBeginStmt>();
    Expect(symBEGIN);
    if (FCurrentInputSymbol == symDEFERRED || FCurrentInputSymbol == symIMMEDIATE
        || FCurrentInputSymbol == symEXCLUSIVE) {
        begin->SetTransactionKind(LookAheadString());
        Get();
    }
    if (FCurrentInputSymbol == symTRANSACTION) {
        Get();
        // Records only that the optional word was written: "BEGIN" and "BEGIN TRANSACTION" give
        // objects that differ in this flag alone.
        begin->SetFullForm(true);
    }
    return begin;
}

std::unique_ptr<TCommitStmt> TSQLiteBaseParser::commit_stmt()
{
    auto commit = std::make_unique<TCommitStmt>();
    if (FCurrentInputSymbol == symEND) {
        // Set for END only; after COMMIT the object keeps the command it was constructed with.
        commit->SetSQLCommand(scEnd);
        Get();
    } else {
        Expect(symCOMMIT);
    }
    if (FCurrentInputSymbol == symTRANSACTION) {
        Get();
        commit->SetFullForm(true);
    }
    return commit;
}

std::unique_ptr<TRollbackStmt> TSQLiteBaseParser::rollback_stmt()
{
    auto rollback = std::make_unique<TRollbackStmt>();
    Expect(symROLLBACK);
    if (FCurrentInputSymbol == symTRANSACTION) {
        Get();
        rollback->SetFullForm(true);
    }
    // "ROLLBACK TRANSACTION TO SAVEPOINT sp1" sets both flags and the name sp1. Without TO no
    // savepoint name is set, which is how a full rollback differs from a partial one.
    if (FCurrentInputSymbol == symTO) {
        Get();
        if (FCurrentInputSymbol == symSAVEPOINT) {
            Get();
            rollback->SetFullSavepoint(true);
        }
        rollback->SetSavepointName(name());
    }
    return rollback;
}

std::unique_ptr<TSavepointStmt> TSQLiteBaseParser::savepoint_stmt()
{
    auto savepoint = std::make_unique<TSavepointStmt>();
    Expect(symSAVEPOINT);
    savepoint->SetSavepointName(name());
    return savepoint;
}

std::unique_ptr<TReleaseStmt> TSQLiteBaseParser::release_stmt()
{
    auto release = std::make_unique<TReleaseStmt>();
    Expect(symRELEASE);
    if (FCurrentInputSymbol == symSAVEPOINT) {
        Get();
        release->SetFullForm(true);
    }
    release->SetSavepointName(name());
    return release;
}

// --- PRAGMA, ATTACH, DETACH --------------------------------------------------------------

std::unique_ptr<TPragmaStmt> TSQLiteBaseParser::pragma_stmt()
{
    auto pragma = std::make_unique<TPragmaStmt>();
    Expect(symPRAGMA);
    QString databaseName;
    QString pragmaName;
    ReadQualifiedName(databaseName, pragmaName);
    pragma->SetDatabaseName(databaseName);
    pragma->SetPragmaName(pragmaName);
    if (FCurrentInputSymbol == symEqual) {
        Get();
        pragma->SetValue(pragma_value());
    } else if (FCurrentInputSymbol == symOpenParen) {
        Get();
        pragma->SetValue(pragma_value());
        pragma->SetUseParen(true);
        Expect(symCloseParen);
    }
    return pragma;
}

// Any one token, or a sign and the token after it written together, so that -2000
// stays one value.
QString TSQLiteBaseParser::pragma_value()
{
    QString value = LookAheadString();
    // Must be worked out before Get replaces the symbol. For -2000 the value starts as "-" and the
    // next token adds "2000".
    const bool signedValue = FCurrentInputSymbol == symMinus || FCurrentInputSymbol == symPlus;
    Get();
    if (signedValue) {
        value += LookAheadString();
        Get();
    }
    return value;
}

std::unique_ptr<TAttachStmt> TSQLiteBaseParser::attach_stmt()
{
    auto attach = std::make_unique<TAttachStmt>();
    Expect(symATTACH);
    if (FCurrentInputSymbol == symDATABASE) {
        Get();
        attach->SetFullForm(true);
    }
    // The file is read as an expression, not just as a string literal, and only its text is kept.
    attach->SetFileName(expr()->GetText());
    Expect(symAS);
    attach->SetDatabaseName(name());
    if (FCurrentInputSymbol == symKEY) {
        Get();
        if (FCurrentInputSymbol == symStringLiteral || FCurrentInputSymbol == symBlobLiteral) {
            attach->SetEncryptionKey(LookAheadString());
            Get();
        } else {
            // The symbol that is no literal stays unread, so it is what the statement list looks
            // at next.
            SynError(230);
        }
    }
    return attach;
}

std::unique_ptr<TDetachStmt> TSQLiteBaseParser::detach_stmt()
{
    auto detach = std::make_unique<TDetachStmt>();
    Expect(symDETACH);
    if (FCurrentInputSymbol == symDATABASE) {
        Get();
        detach->SetFullForm(true);
    }
    detach->SetDatabaseName(name());
    return detach;
}

// --- Maintenance ---------------------------------------------------------------------------

std::unique_ptr<TVacuumStmt> TSQLiteBaseParser::vacuum_stmt()
{
    auto vacuum = std::make_unique<TVacuumStmt>();
    Expect(symVACUUM);
    // INTO is ruled out first so that it cannot be taken for a schema name: "VACUUM INTO 'x.db'"
    // sets only the file, "VACUUM main INTO 'x.db'" sets both.
    if (FCurrentInputSymbol != symINTO && NameAhead())
        vacuum->SetSchemaName(name());
    if (FCurrentInputSymbol == symINTO) {
        Get();
        vacuum->SetFileName(expr()->GetText());
    }
    return vacuum;
}

std::unique_ptr<TAnalyzeStmt> TSQLiteBaseParser::analyze_stmt()
{
    auto analyze = std::make_unique<TAnalyzeStmt>();
    Expect(symANALYZE);
    // A lone name goes into DatabaseName, unlike in ReadQualifiedName: "ANALYZE t1" stores t1
    // there, and "ANALYZE main.t1" stores main and t1. SQLite accepts a schema, table or index
    // name here, and the text alone does not tell which it is.
    if (NameAhead()) {
        analyze->SetDatabaseName(name());
        if (FCurrentInputSymbol == symPoint) {
            Get();
            analyze->SetTableName(name());
        }
    }
    return analyze;
}

std::unique_ptr<TReindexStmt> TSQLiteBaseParser::reindex_stmt()
{
    auto reindex = std::make_unique<TReindexStmt>();
    Expect(symREINDEX);
    // EXPRESSIONS has no symbol of its own and arrives as an identifier, so it is matched by its
    // text, ahead of the branch that would read it as an object name.
    if (FCurrentInputSymbol == symIdent && LookAheadName() == QLatin1StringView("EXPRESSIONS")) {
        Get();
        reindex->SetExpressions(true);
    } else if (NameAhead()) {
        QString databaseName;
        QString objectName;
        ReadQualifiedName(databaseName, objectName);
        reindex->SetDatabaseName(databaseName);
        reindex->SetObjectName(objectName);
    }
    return reindex;
}

namespace {

// TDrop is deduced from the setter: &TDropViewStmt::SetViewName makes a TDropViewStmt. The setter
// must be declared in that class itself, because a pointer to an inherited member would deduce the
// base class instead.
template <class TDrop>
std::unique_ptr<TSQLStmt> FilledDrop(bool IfExists, const QString &DatabaseName,
                                     const QString &ObjectName,
                                     void (TDrop::*SetObjectName)(const QString &))
{
    auto drop = std::make_unique<TDrop>();
    drop->SetIfExists(IfExists);
    drop->SetDatabaseName(DatabaseName);
    (drop.get()->*SetObjectName)(ObjectName);
    return drop;
}

} // namespace

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::drop_stmt()
{
    Expect(symDROP);
    // Kept because the names are read before the object is built, and by then the current symbol
    // has moved on.
    const int kind = FCurrentInputSymbol;
    if (kind != symINDEX && kind != symTABLE && kind != symTRIGGER && kind != symVIEW) {
        SynError(226);
        return nullptr;
    }
    Get();
    bool ifExists = false;
    if (FCurrentInputSymbol == symIF) {
        Get();
        Expect(symEXISTS);
        ifExists = true;
    }
    QString databaseName;
    QString objectName;
    ReadQualifiedName(databaseName, objectName);
    switch (kind) {
    case symINDEX:
        return FilledDrop(ifExists, databaseName, objectName, &TDropIndexStmt::SetIndexName);
    case symTABLE:
        return FilledDrop(ifExists, databaseName, objectName, &TDropTableStmt::SetTableName);
    case symTRIGGER:
        return FilledDrop(ifExists, databaseName, objectName, &TDropTriggerStmt::SetTriggerName);
    // Only VIEW can arrive here, as the check at the top lets four kinds through. A new kind needs
    // a change there and a case here, or it would be built as a DROP VIEW.
    default:
        return FilledDrop(ifExists, databaseName, objectName, &TDropViewStmt::SetViewName);
    }
}

} // namespace Jorv::SQLite3
