#include "Data/SQLite3/TinyParser.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

// TSQLParser labels the tokens of one statement for the SQL completion: which word is
// a keyword, which names a table, a column, an index, a database and so on, and in
// which clause each token stands. The completion reads the label of the word under
// the cursor and the clause around it to decide what to propose, so the classifier
// has to give answers on SQL that is still being typed and does not parse. It has no
// grammar for that reason: it walks the tokens once, merges multi-word keywords into
// one token, and labels names by tables of rules that look at the two labels before a
// token, the statement's command, the current clause and a "." after the token.
//
//     SELECT a, b FROM main.t WHERE x = 1
//     stSelect stFieldName stComma stFieldName stFrom stDatabaseName stDot
//     stTableName stWhere stUnknown stPredicate stNumber
//
// The command is the first command keyword anywhere, so a WITH statement reports the
// command of its first CTE's query. The clause changes only at parenthesis depth 0:
// a subquery's FROM or WHERE belongs to the clause that holds the subquery. The rules
// still tell a few parts of a clause apart that open no section of their own (the
// condition after a join's ON, an UPDATE's assignments, a row of VALUES), so that
// what stands there is not taken for the clause's tables.
//
// Every table is tried in its order and the order is the meaning: for one token the
// rules that also want a "." after it come before the ones that do not, and the
// generic rules before the ones of one command. The rule for the token right after
// ATTACH leaves the optional DATABASE keyword alone, so that the file name after it
// is still found.

namespace Jorv::SQLite3 {

namespace {

// A rule condition that is not tested.
constexpr auto Any = static_cast<TSQLTokenType>(0xFF);
// What a token that does not exist carries: no condition asks for it.
constexpr auto NoToken = static_cast<TSQLTokenType>(0xFE);
// Parts of a clause that the rules tell apart although they open no section of their
// own; the rules see them in place of the section, tokens keep the clause's.
// The token right after the ON of a join, which starts a condition, not a table.
constexpr auto JoinCondition = static_cast<TSQLTokenType>(0xFD);
// An UPDATE's clause from its SET on, where names are columns, not the table.
constexpr auto Assignments = static_cast<TSQLTokenType>(0xFC);
// Directly inside one parenthesised row after VALUES.
constexpr auto ValuesRow = static_cast<TSQLTokenType>(0xFB);
static_assert(SQLTokenTypeCount < ValuesRow);
static_assert(stCreateTable == 39 && stSelect == 195 && stStored == 236);

constexpr const char *LabelNames[] = {
    "stUnknown", "stAbort", "stAction", "stAdd", "stAddColumn", "stAfter", "stAllFields",
    "stAll", "stAlter", "stAlterTable", "stAnalyze", "stAnd", "stAs", "stAscending",
    "stAttach", "stAutoincrement", "stAvg", "stBefore", "stBegin", "stBetween", "stBy",
    "stCascade", "stCase", "stCast", "stCheck", "stCheckExpr", "stChildFieldName",
    "stCloseParen", "stCollate", "stCollateOption", "stColumn", "stComma", "stCommit",
    "stConflict", "stConstraint", "stConstraintName", "stCount", "stCreate",
    "stCreateIndex", "stCreateTable", "stCreateTrigger", "stCreateView",
    "stCreateVirtualTable", "stCross", "stCurrent", "stCURRENT_DATE", "stCURRENT_TIME",
    "stCURRENT_TIMESTAMP", "stDatabase", "stDatabaseName", "stDefault", "stDefaultValue",
    "stDefaultValues", "stDeferrable", "stDeferred", "stDelete", "stDescending",
    "stDetach", "stDistinct", "stDot", "stDrop", "stDropIndex", "stDropTable",
    "stDropTrigger", "stDropView", "stEach", "stElse", "stEnd", "stEntryPoint", "stEscape",
    "stExcept", "stExclude", "stExclusive", "stExists", "stExplain", "stExpression",
    "stFail", "stFieldAlias", "stFieldName", "stFieldScale", "stFieldSize", "stFieldType",
    "stFileName", "stFilter", "stFirst", "stFollowing", "stFor", "stForEachRow",
    "stForEachStatement", "stForeign", "stForeignKey", "stForUpdate", "stFrom", "stFull",
    "stGlob", "stGroup", "stGroupBy", "stGroups", "stHaving", "stIf", "stIfExists",
    "stIfNotExists", "stIgnore", "stImmediate", "stIn", "stIndex", "stIndexed",
    "stIndexedBy", "stIndexName", "stInitially", "stInitiallyDeferred",
    "stInitiallyImmediate", "stInner", "stInsert", "stInstead", "stInsteadOf",
    "stIntersect", "stInto", "stIs", "stIsNotNull", "stIsNull", "stJoin", "stKey",
    "stLast", "stLeft", "stLike", "stLimit", "stLiteral", "stLoadExtension", "stMatch",
    "stMatchIdentifier", "stMaterialized", "stMax", "stMin", "stModuleName",
    "stModuleArgument", "stNatural", "stNo", "stNoAction", "stNot", "stNotDeferrable",
    "stNotIndexed", "stNotMaterialized", "stNotNull", "stNull", "stNulls", "stNumber",
    "stOf", "stOffset", "stOn", "stOnConflict", "stOnConflictClause", "stOnDelete",
    "stOnDeleteAction", "stOnUpdate", "stOnUpdateAction", "stOpenParen", "stOperator",
    "stOr", "stOrder", "stOrderBy", "stOthers", "stOuter", "stOver", "stParam",
    "stParentFieldName", "stParentTableName", "stPartition", "stPlan", "stPragma",
    "stPragmaName", "stPreceding", "stPredicate", "stPrimary", "stPrimaryKey",
    "stPrimaryKeyFieldName", "stQuery", "stQueryPlan", "stRaise", "stRange", "stRecursive",
    "stReferences", "stRegexp", "stReindex", "stRelease", "stRename", "stRenameTo",
    "stReplace", "stRestrict", "stRight", "stRollback", "stRow", "stRows", "stSavepoint",
    "stSavepointName", "stSelect", "stSemicolon", "stSet", "stSetDefault", "stSetNull",
    "stSum", "stTable", "stTableAlias", "stTableName", "stTemp", "stTemporary", "stThen",
    "stTies", "stTo", "stTotal", "stTransaction", "stTrigger", "stTriggerName",
    "stUnbounded", "stUnion", "stUnique", "stUniqueFieldName", "stUpdate", "stUpdateOf",
    "stUsing", "stVacuum", "stValue", "stValues", "stView", "stViewName", "stVirtual",
    "stWhen", "stWhere", "stWindow", "stWith", "stWithoutRowid", "stStrict", "stReturning",
    "stDo", "stNothing", "stGenerated", "stStored",
};
static_assert(std::size(LabelNames) == SQLTokenTypeCount);

struct TRule
{
    TSQLTokenType Command;
    TSQLTokenType Section;
    TSQLTokenType TwoBefore;
    TSQLTokenType OneBefore;
    bool FollowedByDot;
    TSQLTokenType Result;
};

// Labels of the token itself that a fixed rule does not overwrite.
enum TKeep : quint8 {
    KeepNothing,
    // A table constraint after "(" or "," is no column: CHECK, CONSTRAINT, FOREIGN
    // KEY, PRIMARY KEY, UNIQUE.
    KeepConstraintKeyword,
    // ATTACH DATABASE 'file': the file name is the token after DATABASE.
    KeepDatabaseKeyword,
};

// The fixed rules never ask for a "." after the token.
struct TFixedRule
{
    TSQLTokenType Command;
    TSQLTokenType Section;
    TSQLTokenType TwoBefore;
    TSQLTokenType OneBefore;
    TSQLTokenType Result;
    TKeep Keep = KeepNothing;
};

// Tried before the keywords: a name right after CREATE TABLE, CONSTRAINT or ON
// CONFLICT is a name (or a conflict clause) even when it is spelled as a keyword.
constexpr TRule HeadRules[] = {
    {stCreateTable, Any,           Any, stOnConflict,  false, stOnConflictClause},
    {stCreateTable, stCreateTable, Any, stCreateTable, false, stTableName},
    {stCreateTable, stCreateTable, Any, stIfNotExists, false, stTableName},
    {stCreateTable, stCreateTable, Any, stConstraint,  false, stConstraintName},
};

// Every rule that applies overwrites the label, keywords included: a column may be
// called "key".
constexpr TFixedRule FixedRules[] = {
    {stCreateVirtualTable, stCreateVirtualTable, Any, stUsing, stModuleName},
    {stCreateTable, Any,           Any,                   stOnDelete,   stOnDeleteAction},
    {stCreateTable, Any,           Any,                   stOnUpdate,   stOnUpdateAction},
    {stCreateTable, Any,           stConstraintName,      stPrimaryKey, stFieldName},
    {stCreateTable, stCreateTable, Any,                   stOpenParen,  stFieldName, KeepConstraintKeyword},
    {stCreateTable, stCreateTable, Any,                   stComma,      stFieldName, KeepConstraintKeyword},
    {stCreateTable, Any,           stParentTableName,     stOpenParen,  stParentFieldName, KeepConstraintKeyword},
    {stCreateTable, Any,           stParentFieldName,     stComma,      stParentFieldName, KeepConstraintKeyword},
    {stCreateTable, Any,           stPrimaryKey,          stOpenParen,  stPrimaryKeyFieldName},
    {stCreateTable, Any,           stPrimaryKeyFieldName, stComma,      stPrimaryKeyFieldName},
    {stCreateTable, Any,           stUnique,              stOpenParen,  stUniqueFieldName},
    {stCreateTable, Any,           stUniqueFieldName,     stComma,      stUniqueFieldName},
    {stAttach,      Any,           Any,                   stAttach,     stFileName, KeepDatabaseKeyword},
    {stAttach,      Any,           stAttach,              stDatabase,   stFileName},
    {stCreateTable, Any,           stForeignKey,          stOpenParen,  stChildFieldName},
    {stCreateTable, Any,           stChildFieldName,      stComma,      stChildFieldName},
};

// Tried for a token that is still unlabelled; the first one that applies wins.
constexpr TRule ContextRules[] = {
    {stSelect,             stSelect,        Any,             stOperator,           false, stExpression},
    {Any,                  Any,             stFieldName,     stComma,              true,  stTableName},
    {Any,                  Any,             stFieldName,     stComma,              false, stFieldName},
    {Any,                  Any,             stTableName,     stComma,              true,  stDatabaseName},
    {Any,                  Any,             stTableName,     stComma,              false, stTableName},
    {Any,                  Any,             stValue,         stComma,              false, stValue},
    {Any,                  Any,             Any,             stCollate,            false, stCollateOption},
    {Any,                  JoinCondition,   Any,             stOn,                 true,  stTableName},
    {Any,                  JoinCondition,   Any,             stOn,                 false, stFieldName},
    {Any,                  Any,             Any,             stFrom,               true,  stDatabaseName},
    {Any,                  Any,             Any,             stFrom,               false, stTableName},
    {Any,                  Any,             Any,             stOn,                 true,  stDatabaseName},
    {Any,                  Any,             Any,             stOn,                 false, stTableName},
    {Any,                  Any,             stIndexed,       stBy,                 false, stIndexName},
    {Any,                  Any,             Any,             stIndexedBy,          false, stIndexName},
    {Any,                  Any,             stTableName,     stDot,                false, stFieldName},
    {Any,                  stReturning,     Any,             stReturning,          false, stFieldName},
    {Any,                  stReturning,     Any,             stComma,              false, stFieldName},
    {stAlterTable,         Any,             Any,             stAlterTable,         true,  stDatabaseName},
    {stAlterTable,         Any,             Any,             stAlterTable,         false, stTableName},
    {stAlterTable,         Any,             stDatabaseName,  stDot,                false, stTableName},
    // RENAME TO and ADD COLUMN reach the rules as one merged token each.
    {stAlterTable,         Any,             Any,             stRenameTo,           false, stTableName},
    {stAlterTable,         Any,             Any,             stAddColumn,          false, stFieldName},
    // ANALYZE x.y names table y of database x; a lone name reads as a database.
    {stAnalyze,            Any,             Any,             stAnalyze,            true,  stDatabaseName},
    {stAnalyze,            Any,             stDatabaseName,  stDot,                false, stTableName},
    {stAnalyze,            Any,             Any,             stAnalyze,            false, stDatabaseName},
    {stAttach,             Any,             stFileName,      stAs,                 false, stDatabaseName},
    {stCreateTable,        Any,             Any,             stReferences,         false, stParentTableName},
    {stCreateTable,        Any,             Any,             stMatch,              false, stMatchIdentifier},
    {stCreateTable,        stCreateTable,   Any,             stFieldName,          false, stFieldType},
    {stCreateTable,        Any,             Any,             stDefault,            false, stDefaultValue},
    {stCreateIndex,        stCreateIndex,   Any,             stCreateIndex,        true,  stDatabaseName},
    {stCreateIndex,        stCreateIndex,   stCreateIndex,   stIfNotExists,        true,  stDatabaseName},
    {stCreateIndex,        stCreateIndex,   stDatabaseName,  stDot,                false, stIndexName},
    {stCreateIndex,        stCreateIndex,   Any,             stCreateIndex,        false, stIndexName},
    {stCreateIndex,        stCreateIndex,   stCreateIndex,   stIfNotExists,        false, stIndexName},
    {stCreateIndex,        Any,             Any,             stOpenParen,          false, stFieldName},
    {stCreateIndex,        Any,             Any,             stComma,              false, stFieldName},
    // CREATE VIEW and REPLACE INTO name their objects as CREATE INDEX and INSERT do,
    // but neither keyword opens a clause (REPLACE is also a function and a conflict
    // resolution), so these rules look for the head of the statement instead.
    {stCreateView,         stUnknown,       Any,             stCreateView,         true,  stDatabaseName},
    {stCreateView,         stUnknown,       stCreateView,    stIfNotExists,        true,  stDatabaseName},
    {stCreateView,         stUnknown,       stDatabaseName,  stDot,                false, stViewName},
    {stCreateView,         stUnknown,       Any,             stCreateView,         false, stViewName},
    {stCreateView,         stUnknown,       stCreateView,    stIfNotExists,        false, stViewName},
    {stCreateTrigger,      stOn,            stDatabaseName,  stDot,                false, stTableName},
    {stCreateTrigger,      Any,             Any,             stCreateTrigger,      true,  stDatabaseName},
    {stCreateTrigger,      Any,             Any,             stIfNotExists,        true,  stDatabaseName},
    {stCreateTrigger,      Any,             stDatabaseName,  stDot,                false, stTriggerName},
    {stCreateTrigger,      Any,             Any,             stCreateTrigger,      false, stTriggerName},
    {stCreateTrigger,      Any,             stCreateTrigger, stIfNotExists,        false, stTriggerName},
    {stCreateTrigger,      Any,             Any,             stUpdateOf,           false, stFieldName},
    {stCreateTrigger,      Any,             Any,             stFieldName,          false, stFieldName},
    {stDetach,             Any,             Any,             stDetach,             false, stDatabaseName},
    {stInsert,             stInsert,        Any,             stInto,               true,  stDatabaseName},
    {stInsert,             stInsert,        stDatabaseName,  stDot,                false, stTableName},
    {stInsert,             stInsert,        Any,             stInto,               false, stTableName},
    {stInsert,             stValues,        Any,             stValues,             false, stValue},
    {stInsert,             ValuesRow,       Any,             stOpenParen,          false, stValue},
    {stInsert,             ValuesRow,       Any,             stComma,              false, stValue},
    {stInsert,             stInsert,        Any,             stOpenParen,          false, stFieldName},
    {stPragma,             Any,             Any,             stPragma,             false, stPragmaName},
    {stReindex,            Any,             Any,             Any,                  true,  stDatabaseName},
    {stReindex,            Any,             stDatabaseName,  stDot,                false, stTableName},
    {stReindex,            Any,             Any,             stReindex,            false, stTableName},
    {stReplace,            stUnknown,       Any,             stInto,               true,  stDatabaseName},
    {stReplace,            stUnknown,       stDatabaseName,  stDot,                false, stTableName},
    {stReplace,            stUnknown,       Any,             stInto,               false, stTableName},
    {stReplace,            stUnknown,       Any,             stOpenParen,          false, stFieldName},
    // End of the rules for CREATE VIEW and REPLACE INTO.
    {stReplace,            stValues,        Any,             stValues,             false, stValue},
    {stReplace,            ValuesRow,       Any,             stOpenParen,          false, stValue},
    {stReplace,            ValuesRow,       Any,             stComma,              false, stValue},
    {stRollback,           Any,             Any,             stSavepoint,          false, stSavepointName},
    {stRollback,           Any,             Any,             stTo,                 false, stSavepointName},
    {stSelect,             Any,             stLoadExtension, stOpenParen,          false, stFileName},
    {stSelect,             stLoadExtension, stFileName,      stComma,              false, stEntryPoint},
    {stSelect,             stFrom,          Any,             Any,                  true,  stDatabaseName},
    {stSelect,             stJoin,          Any,             Any,                  true,  stDatabaseName},
    {stSelect,             stFrom,          stDatabaseName,  stDot,                false, stTableName},
    {stSelect,             stJoin,          stDatabaseName,  stDot,                false, stTableName},
    {stSelect,             Any,             stFieldName,     stAs,                 false, stFieldAlias},
    {stSelect,             Any,             stTableName,     stAs,                 false, stTableAlias},
    {stSelect,             stFrom,          Any,             stTableName,          false, stTableAlias},
    {stSelect,             stJoin,          Any,             stTableName,          false, stTableAlias},
    {stSelect,             stFrom,          Any,             Any,                  false, stTableName},
    {stSelect,             stJoin,          Any,             Any,                  false, stTableName},
    {stSelect,             Any,             Any,             stFieldName,          false, stFieldAlias},
    {stSelect,             stSelect,        Any,             Any,                  true,  stTableName},
    {stSelect,             stSelect,        Any,             Any,                  false, stFieldName},
    {stSelect,             stOrderBy,       Any,             stOrderBy,            true,  stTableName},
    {stSelect,             stOrderBy,       Any,             stOrderBy,            false, stFieldName},
    {stSelect,             stGroupBy,       Any,             stGroupBy,            true,  stTableName},
    {stSelect,             stGroupBy,       Any,             stGroupBy,            false, stFieldName},
    // SET opens no clause, so its columns come before the rules for the whole UPDATE
    // clause, which would take them for tables.
    {stUpdate,             Any,             Any,             stSet,                false, stFieldName},
    {stUpdate,             Any,             Any,             stComma,              false, stFieldName},
    {stUpdate,             Assignments,     Any,             Any,                  true,  stTableName},
    {stUpdate,             Assignments,     Any,             Any,                  false, stFieldName},
    {stUpdate,             stUpdate,        Any,             Any,                  true,  stDatabaseName},
    {stUpdate,             stUpdate,        stDatabaseName,  stDot,                false, stTableName},
    {stUpdate,             stUpdate,        Any,             Any,                  false, stTableName},
    {stSavepoint,          Any,             Any,             stSavepoint,          false, stSavepointName},
    {stRelease,            Any,             Any,             stSavepoint,          false, stSavepointName},
    {stRelease,            Any,             Any,             Any,                  false, stSavepointName},
    {stDropTable,          Any,             Any,             Any,                  true,  stDatabaseName},
    {stDropTable,          Any,             stDatabaseName,  stDot,                false, stTableName},
    {stDropTable,          Any,             Any,             Any,                  false, stTableName},
    {stDropView,           Any,             Any,             Any,                  true,  stDatabaseName},
    {stDropView,           Any,             stDatabaseName,  stDot,                false, stViewName},
    {stDropView,           Any,             Any,             Any,                  false, stViewName},
    {stDropTrigger,        Any,             Any,             Any,                  true,  stDatabaseName},
    {stDropTrigger,        Any,             stDatabaseName,  stDot,                false, stTriggerName},
    {stDropTrigger,        Any,             Any,             Any,                  false, stTriggerName},
    {stDropIndex,          Any,             Any,             Any,                  true,  stDatabaseName},
    {stDropIndex,          Any,             stDatabaseName,  stDot,                false, stIndexName},
    {stDropIndex,          Any,             Any,             Any,                  false, stIndexName},
    {stCreateVirtualTable, Any,             Any,             stCreateVirtualTable, true,  stDatabaseName},
    {stCreateVirtualTable, Any,             stCreateVirtualTable, stIfNotExists,   true,  stDatabaseName},
    {stCreateVirtualTable, Any,             stDatabaseName,  stDot,                false, stTableName},
    {stCreateVirtualTable, Any,             Any,             stCreateVirtualTable, false, stTableName},
    {stCreateVirtualTable, Any,             stCreateVirtualTable, stIfNotExists,   false, stTableName},
    {Any,                  Any,             Any,             Any,                  true,  stTableName},
};

// One entry of the keyword list; several words are merged into one token.
struct TKeywordEntry
{
    const char *Words;  // separated by single blanks
    TSQLTokenType Label;
};

// The first entry whose words match wins, so a longer phrase comes before the
// phrases and the word it begins with.
constexpr TKeywordEntry KeywordList[] = {
    {"FOREIGN KEY", stForeignKey}, {"REFERENCES", stReferences}, {"ON DELETE", stOnDelete},
    {"ON UPDATE", stOnUpdate}, {"SET NULL", stSetNull}, {"SET DEFAULT", stSetDefault},
    {"DEFAULT VALUES", stDefaultValues}, {"CASCADE", stCascade}, {"RESTRICT", stRestrict},
    {"NO ACTION", stNoAction}, {"MATCH", stMatch}, {"NOT DEFERRABLE", stNotDeferrable},
    {"DEFERRABLE", stDeferrable}, {"INITIALLY DEFERRED", stInitiallyDeferred},
    {"INITIALLY IMMEDIATE", stInitiallyImmediate}, {"SELECT", stSelect},
    {"UPDATE OF", stUpdateOf}, {"UPDATE", stUpdate}, {"INSERT", stInsert},
    {"DELETE", stDelete}, {"BEGIN", stBegin}, {"COMMIT", stCommit},
    {"DATABASE", stDatabase}, {"TRANSACTION", stTransaction},
    {"CREATE TABLE", stCreateTable}, {"CREATE VIRTUAL TABLE", stCreateVirtualTable},
    {"CREATE TEMPORARY TABLE", stCreateTable}, {"CREATE TEMP TABLE", stCreateTable},
    {"CREATE VIEW", stCreateView}, {"CREATE TEMPORARY VIEW", stCreateView},
    {"CREATE TEMP VIEW", stCreateView}, {"CREATE TRIGGER", stCreateTrigger},
    {"CREATE TEMPORARY TRIGGER", stCreateTrigger},
    {"CREATE TEMP TRIGGER", stCreateTrigger}, {"CREATE INDEX", stCreateIndex},
    {"CREATE UNIQUE INDEX", stCreateIndex}, {"INDEXED BY", stIndexedBy},
    {"NOT INDEXED", stNotIndexed}, {"CREATE", stCreate}, {"INDEX", stIndex},
    {"ALTER TABLE", stAlterTable}, {"ALTER", stAlter}, {"ANALYZE", stAnalyze},
    {"*", stAllFields}, {"ATTACH", stAttach}, {"TEMPORARY", stTemporary},
    {"TEMP", stTemporary}, {"DETACH DATABASE", stDetach}, {"DETACH", stDetach},
    {"DROP TABLE", stDropTable}, {"DROP INDEX", stDropIndex}, {"DROP VIEW", stDropView},
    {"DROP TRIGGER", stDropTrigger}, {"DROP", stDrop}, {"ROLLBACK", stRollback},
    {"REPLACE", stReplace}, {"REINDEX", stReindex}, {"PRAGMA", stPragma},
    {"EXPLAIN", stExplain}, {"VACUUM", stVacuum}, {"LIMIT", stLimit}, {"OFFSET", stOffset},
    {"END", stEnd}, {"DISTINCT", stDistinct}, {"ASC", stAscending},
    {"ASCENDING", stAscending}, {"DESC", stDescending}, {"DESCENDING", stDescending},
    {"AUTOINCREMENT", stAutoincrement}, {"AND", stAnd}, {"OR", stOr},
    {"ON CONFLICT", stOnConflict}, {"ON", stOn}, {"AS", stAs}, {"LIKE", stLike},
    {"FROM", stFrom}, {"WHERE", stWhere}, {"HAVING", stHaving}, {"UNION", stUnion},
    {"PLAN", stPlan}, {"COLLATE", stCollate}, {"CONSTRAINT", stConstraint},
    {"UNIQUE", stUnique}, {"IS NULL", stIsNull}, {"IS NOT NULL", stIsNotNull},
    {"NOT NULL", stNotNull}, {"IF EXISTS", stIfExists}, {"GROUP BY", stGroupBy},
    {"ORDER BY", stOrderBy}, {"FOR UPDATE", stForUpdate}, {"VALUES", stValues},
    {"DEFAULT", stDefault}, {"INTO", stInto}, {"ALL", stAll}, {"AVG", stAvg},
    {"COUNT", stCount}, {"MAX", stMax}, {"MIN", stMin}, {"SUM", stSum}, {"TOTAL", stTotal},
    {"CHECK", stCheck}, {"PRIMARY KEY", stPrimaryKey}, {"BEFORE", stBefore},
    {"AFTER", stAfter}, {"INTERSECT", stIntersect}, {"EXCEPT", stExcept},
    {"INSTEAD OF", stInsteadOf}, {"FOR EACH ROW", stForEachRow},
    {"FOR EACH STATEMENT", stForEachStatement}, {"ADD COLUMN", stAddColumn},
    {"RENAME TO", stRenameTo}, {"QUERY PLAN", stQueryPlan}, {"WHEN", stWhen}, {"TO", stTo},
    {"SAVEPOINT", stSavepoint}, {"RELEASE", stRelease}, {"TABLE", stTable},
    {"VIEW", stView}, {"TRIGGER", stTrigger}, {"VIRTUAL", stVirtual},
    {"LOAD_EXTENSION", stLoadExtension}, {"ABORT", stAbort}, {"ACTION", stAction},
    {"ADD", stAdd}, {"BETWEEN", stBetween}, {"BY", stBy}, {"CASE", stCase},
    {"CAST", stCast}, {"COLUMN", stColumn}, {"CONFLICT", stConflict}, {"CROSS", stCross},
    {"CURRENT_DATE", stCURRENT_DATE}, {"CURRENT_TIME", stCURRENT_TIME},
    {"CURRENT_TIMESTAMP", stCURRENT_TIMESTAMP}, {"DEFERRED", stDeferred}, {"EACH", stEach},
    {"ELSE", stElse}, {"ESCAPE", stEscape}, {"EXCLUSIVE", stExclusive},
    {"EXISTS", stExists}, {"FAIL", stFail}, {"FOR", stFor}, {"FOREIGN", stForeign},
    {"FULL", stFull}, {"GLOB", stGlob}, {"GROUP", stGroup}, {"IF", stIf},
    {"IGNORE", stIgnore}, {"IMMEDIATE", stImmediate}, {"IN", stIn}, {"INDEXED", stIndexed},
    {"INITIALLY", stInitially}, {"INNER", stInner}, {"INSTEAD", stInstead}, {"IS", stIs},
    {"JOIN", stJoin}, {"KEY", stKey}, {"LEFT", stLeft}, {"NATURAL", stNatural},
    {"NO", stNo}, {"NOT", stNot}, {"NULL", stNull}, {"OF", stOf}, {"ORDER", stOrder},
    {"OUTER", stOuter}, {"PRIMARY", stPrimary}, {"QUERY", stQuery}, {"RAISE", stRaise},
    {"REGEXP", stRegexp}, {"RENAME", stRename}, {"RIGHT", stRight}, {"ROW", stRow},
    {"SET", stSet}, {"THEN", stThen}, {"USING", stUsing}, {"WITH", stWith},
    {"WITHOUT ROWID", stWithoutRowid}, {"STRICT", stStrict}, {"RETURNING", stReturning},
    {"GENERATED ALWAYS", stGenerated}, {"STORED", stStored}, {"DO", stDo},
    {"NOTHING", stNothing}, {"WINDOW", stWindow}, {"FILTER", stFilter}, {"OVER", stOver},
    {"PARTITION", stPartition}, {"RANGE", stRange}, {"RECURSIVE", stRecursive},
    {"UNBOUNDED", stUnbounded}, {"PRECEDING", stPreceding}, {"FOLLOWING", stFollowing},
    {"CURRENT", stCurrent}, {"%", stOperator}, {"+", stOperator}, {"-", stOperator},
    {"&", stOperator},
};
static_assert(std::size(KeywordList) == 197);

struct TKeyword
{
    std::array<QLatin1StringView, 3> Words;
    qsizetype Count = 0;
    TSQLTokenType Label = stUnknown;

    std::span<const QLatin1StringView> WordList() const
    {
        return std::span(Words).first(static_cast<size_t>(Count));
    }
};

constexpr TKeyword SplitKeyword(const TKeywordEntry &Entry)
{
    TKeyword keyword;
    keyword.Label = Entry.Label;
    const char *start = Entry.Words;
    for (const char *p = start;; ++p) {
        if (*p != ' ' && *p != '\0')
            continue;
        keyword.Words[static_cast<size_t>(keyword.Count++)] = QLatin1StringView(start, p - start);
        if (*p == '\0')
            return keyword;
        start = p + 1;
    }
}

constexpr auto SplitKeywordList()
{
    std::array<TKeyword, std::size(KeywordList)> keywords;
    std::ranges::transform(KeywordList, keywords.begin(), SplitKeyword);
    return keywords;
}

constexpr auto ClassifierKeywords = SplitKeywordList();

constexpr QLatin1StringView IfNotExists[] = {QLatin1StringView("IF"),
                                             QLatin1StringView("NOT"),
                                             QLatin1StringView("EXISTS")};

// The labels that take part in keyword matching and in the rules.
constexpr bool IsEligible(TSQLTokenType Label)
{
    return Label == stUnknown || Label == stLiteral;
}

constexpr TSQLTokenType SectionLabels[] = {
    stCreateIndex, stCreateTable, stCreateVirtualTable, stFrom, stGroupBy,
    stInsert, stJoin, stLoadExtension, stOn, stOrderBy, stSelect, stUpdate, stValues,
    stWhere, stReturning,
};

constexpr TSQLTokenType CommandLabels[] = {
    stAlterTable, stAnalyze, stAttach, stBegin, stCommit, stCreateIndex, stCreateTable,
    stCreateTrigger, stCreateView, stCreateVirtualTable, stDelete, stDetach, stDropIndex,
    stDropTable, stDropTrigger, stDropView, stEnd, stExplain, stInsert, stPragma,
    stReindex, stRelease, stReplace, stRollback, stSavepoint, stSelect, stUpdate,
    stVacuum,
};

// Words after which the field name before them is an operand in a SELECT list.
constexpr TSQLTokenType ExpressionOperators[] = {
    stAnd, stGlob, stIn, stIs, stLike, stMatch, stOperator, stOr, stRegexp,
};

constexpr TSQLTokenType ConstraintKeywords[] = {
    stCheck, stConstraint, stForeignKey, stPrimaryKey, stUnique,
};

template <size_t N>
constexpr bool IsOneOf(TSQLTokenType Label, const TSQLTokenType (&Labels)[N])
{
    return std::ranges::find(Labels, Label) != std::end(Labels);
}

bool Keeps(TKeep Keep, TSQLTokenType Label)
{
    switch (Keep) {
    case KeepConstraintKeyword:
        return IsOneOf(Label, ConstraintKeywords);
    case KeepDatabaseKeyword:
        return Label == stDatabase;
    case KeepNothing:
        break;
    }
    return false;
}

bool SameText(const QString &Text, QLatin1StringView Word)
{
    return Text.compare(Word, Qt::CaseInsensitive) == 0;
}

TSQLTokenType KindLabel(TTokenType Kind)
{
    switch (Kind) {
    case ttUnknown: return stUnknown;
    case ttPredicate: return stPredicate;
    case ttNumber: return stNumber;
    case ttComma: return stComma;
    case ttDot: return stDot;
    case ttOpenParen: return stOpenParen;
    case ttCloseParen: return stCloseParen;
    case ttSemicolon: return stSemicolon;
    case ttParam: return stParam;
    case ttLiteral: return stLiteral;
    }
    return stUnknown;
}

// What the rules see around token Index.
class TRuleContext
{
public:
    TRuleContext(const TTokenList &Tokens, TSQLTokenType Command, TSQLTokenType Section)
        : m_tokens(Tokens)
        , m_command(Command)
        , m_section(Section)
    {}

    TSQLTokenType LabelAt(qsizetype Index) const
    {
        if (Index < 0 || Index >= m_tokens.Count())
            return NoToken;
        return static_cast<const TSQLToken *>(m_tokens.GetToken(Index))->FSQLToken;
    }

    bool FollowedByDot(qsizetype Index) const
    {
        return Index + 1 < m_tokens.Count()
               && m_tokens.GetToken(Index + 1)->FValue == QLatin1StringView(".");
    }

    bool Applies(const TRule &Rule, qsizetype Index) const
    {
        return Holds(Rule.Command, m_command) && Holds(Rule.Section, m_section)
               && Holds(Rule.TwoBefore, LabelAt(Index - 2))
               && Holds(Rule.OneBefore, LabelAt(Index - 1))
               && (!Rule.FollowedByDot || FollowedByDot(Index));
    }

    bool Applies(const TFixedRule &Rule, qsizetype Index) const
    {
        return Holds(Rule.Command, m_command) && Holds(Rule.Section, m_section)
               && Holds(Rule.TwoBefore, LabelAt(Index - 2))
               && Holds(Rule.OneBefore, LabelAt(Index - 1));
    }

private:
    static bool Holds(TSQLTokenType Condition, TSQLTokenType Value)
    {
        return Condition == Any || Condition == Value;
    }

    const TTokenList &m_tokens;
    TSQLTokenType m_command;
    TSQLTokenType m_section;
};

template <size_t N>
bool ApplyFirstRule(const TRule (&Rules)[N], const TRuleContext &Context, TSQLToken &Token,
                    qsizetype Index)
{
    for (const TRule &rule : Rules) {
        if (Context.Applies(rule, Index)) {
            Token.FSQLToken = rule.Result;
            return true;
        }
    }
    return false;
}

// What a string literal may be besides a literal: a file, an entry point, a value. A
// rule that makes a column or a table of it is meant for names and leaves it alone.
constexpr TSQLTokenType LiteralRoles[] = {stFileName, stEntryPoint, stValue};

template <size_t N>
void ApplyFirstRuleToLiteral(const TRule (&Rules)[N], const TRuleContext &Context,
                             TSQLToken &Token, qsizetype Index)
{
    for (const TRule &rule : Rules) {
        if (Context.Applies(rule, Index)) {
            if (IsOneOf(rule.Result, LiteralRoles))
                Token.FSQLToken = rule.Result;
            return;
        }
    }
}

// Where in its clause each token stands, beyond the section: the clause at every
// parenthesis depth (so that the ON of a join is told from the ON of CREATE INDEX and
// of a trigger's head, also in a subquery), whether an UPDATE has reached its SET, and
// whether a token stands directly inside a row of VALUES. A ")" without its "(" is
// ignored, so that one typo does not freeze the sections for the rest of the text.
class TClauseParts
{
public:
    int Depth() const { return static_cast<int>(m_clauses.size()) - 1; }

    // Before a token is labelled; Previous is the label of the token before it.
    void Enter(const TSQLToken &Token, TSQLTokenType Previous, TSQLTokenType Section)
    {
        if (Token.FSQLToken == stOpenParen) {
            if (Section == stValues && Depth() == 0
                && (Previous == stValues || Previous == stComma))
                m_rowDepth = Depth() + 1;
            m_clauses.push_back(stUnknown);
        } else if (Token.FSQLToken == stCloseParen && Depth() > 0) {
            if (Depth() == m_rowDepth)
                m_rowDepth = -1;
            m_clauses.pop_back();
        }
    }

    // The section the rules see at token Index.
    TSQLTokenType RuleSection(qsizetype Index, TSQLTokenType Section) const
    {
        if (Index - 1 == m_joinOn)
            return JoinCondition;
        if (Section == stUpdate && m_afterSet)
            return Assignments;
        if (Section == stValues && Depth() == m_rowDepth)
            return ValuesRow;
        return Section;
    }

    // After token Index is labelled; Section is the one in force before it.
    void Labelled(qsizetype Index, TSQLTokenType Label, TSQLTokenType Section)
    {
        if (Label == stOn && (m_clauses.back() == stFrom || m_clauses.back() == stJoin))
            m_joinOn = Index;
        if (Label == stSet && Section == stUpdate && Depth() == 0)
            m_afterSet = true;
        if (IsOneOf(Label, SectionLabels)) {
            m_clauses.back() = Label;
            if (Depth() == 0)
                m_afterSet = false;
        }
    }

private:
    std::vector<TSQLTokenType> m_clauses{stUnknown};  // the last section at each depth
    qsizetype m_joinOn = -1;                           // the latest ON of a join
    bool m_afterSet = false;
    int m_rowDepth = -1;  // the depth inside the open row of VALUES; -1 for none
};

void ApplyFixedRules(const TRuleContext &Context, TSQLToken &Token, qsizetype Index)
{
    for (const TFixedRule &rule : FixedRules) {
        if (!Keeps(rule.Keep, Token.FSQLToken) && Context.Applies(rule, Index))
            Token.FSQLToken = rule.Result;
    }
}

} // namespace

QLatin1StringView SQLTokenTypeName(TSQLTokenType Value)
{
    if (Value >= SQLTokenTypeCount)
        return QLatin1StringView("?");
    return QLatin1StringView(LabelNames[Value]);
}

TSQLTokenType TSQLParser::GetSQLCommand()
{
    CheckInitialized();
    return FSQLCommand;
}

TSQLToken *TSQLParser::GetTokens(qsizetype index)
{
    return static_cast<TSQLToken *>(TTokenizer::GetTokens(index));
}

void TSQLParser::Tokenize()
{
    TTokenizer::Tokenize();
    Classify();
}

std::unique_ptr<TToken> TSQLParser::CreateToken()
{
    return std::make_unique<TSQLToken>();
}

void TSQLParser::Reset()
{
    TTokenizer::Reset();
    FSQLCommand = stUnknown;
}

// Every token comes from CreateToken, so every one is a TSQLToken.
TSQLToken *TSQLParser::SQLTokenAt(qsizetype Index) const
{
    return static_cast<TSQLToken *>(FTokens.GetToken(Index));
}

bool TSQLParser::MatchToken(qsizetype Index, QLatin1StringView Word, TSQLTokenType Label)
{
    TSQLToken *token = SQLTokenAt(Index);
    if (!SameText(token->FValue, Word))
        return false;
    token->FSQLToken = Label;
    return true;
}

bool TSQLParser::MergeTokens(qsizetype Index, std::span<const QLatin1StringView> Words,
                             TSQLTokenType Label)
{
    const auto count = static_cast<qsizetype>(Words.size());
    if (count == 0 || Index < 0 || Index + count > FTokens.Count())
        return false;
    for (qsizetype k = 0; k < count; ++k) {
        if (!SameText(FTokens.GetToken(Index + k)->FValue, Words[static_cast<size_t>(k)]))
            return false;
    }
    TSQLToken *first = SQLTokenAt(Index);
    const TToken *last = FTokens.GetToken(Index + count - 1);
    QStringList texts;
    for (qsizetype k = 0; k < count; ++k)
        texts << FTokens.GetToken(Index + k)->FValue;
    first->FSQLToken = Label;
    first->FSize = last->FStartPos + last->FSize - first->FStartPos;
    first->FValue = texts.join(u' ');
    for (qsizetype k = count - 1; k > 0; --k)
        DeleteToken(Index + k);
    return true;
}

void TSQLParser::Classify()
{
    GiveKindLabels();
    FSQLCommand = stUnknown;
    TSQLTokenType section = stUnknown;
    TClauseParts parts;
    // Merging deletes the tokens after Index, so the count is read at every step.
    for (qsizetype i = 0; i < FTokens.Count(); ++i) {
        TSQLToken *token = SQLTokenAt(i);
        parts.Enter(*token, i > 0 ? SQLTokenAt(i - 1)->FSQLToken : NoToken, section);
        if (IsEligible(token->FSQLToken)) {
            LabelToken(i, parts.RuleSection(i, section));
            parts.Labelled(i, token->FSQLToken, section);
            if (parts.Depth() == 0 && IsOneOf(token->FSQLToken, SectionLabels))
                section = token->FSQLToken;
            if (FSQLCommand == stUnknown && IsOneOf(token->FSQLToken, CommandLabels))
                FSQLCommand = token->FSQLToken;
        }
        token->FSection = section;
    }
    if (FSQLCommand == stSelect)
        MarkSelectExpressions();
}

void TSQLParser::GiveKindLabels()
{
    for (qsizetype i = 0; i < FTokens.Count(); ++i) {
        TSQLToken *token = SQLTokenAt(i);
        token->FSQLToken = KindLabel(token->FTokenType);
    }
}

void TSQLParser::LabelToken(qsizetype Index, TSQLTokenType Section)
{
    TSQLToken *token = SQLTokenAt(Index);
    if (!ApplyHeadPhase(Index, Section) && !token->FIsIdent)
        ApplyKeywordPhase(Index);
    LabelDottedName(Index);
    const TRuleContext context(FTokens, FSQLCommand, Section);
    ApplyFixedRules(context, *token, Index);
    if (token->FSQLToken == stUnknown)
        ApplyFirstRule(ContextRules, context, *token, Index);
    else if (token->FSQLToken == stLiteral)
        ApplyFirstRuleToLiteral(ContextRules, context, *token, Index);
}

bool TSQLParser::ApplyHeadPhase(qsizetype Index, TSQLTokenType Section)
{
    if (MergeTokens(Index, IfNotExists, stIfNotExists))
        return true;
    const TRuleContext context(FTokens, FSQLCommand, Section);
    return ApplyFirstRule(HeadRules, context, *SQLTokenAt(Index), Index);
}

bool TSQLParser::ApplyKeywordPhase(qsizetype Index)
{
    for (const TKeyword &keyword : ClassifierKeywords) {
        const bool matched = keyword.Count == 1
                                 ? MatchToken(Index, keyword.Words[0], keyword.Label)
                                 : MergeTokens(Index, keyword.WordList(), keyword.Label);
        if (matched)
            return true;
    }
    return false;
}

// db.table.column: the first two parts are named before the rules look at them.
void TSQLParser::LabelDottedName(qsizetype Index)
{
    if (Index + 3 >= FTokens.Count())
        return;
    if (SQLTokenAt(Index + 1)->FSQLToken != stDot || SQLTokenAt(Index + 3)->FSQLToken != stDot)
        return;
    SQLTokenAt(Index)->FSQLToken = stDatabaseName;
    SQLTokenAt(Index + 2)->FSQLToken = stTableName;
}

// In "SELECT a + b", a is only known to be an operand once the operator after it is
// seen; b was labelled as one already by the rule for the token after an operator.
void TSQLParser::MarkSelectExpressions()
{
    for (qsizetype i = 1; i < FTokens.Count(); ++i) {
        const TSQLToken *token = SQLTokenAt(i);
        TSQLToken *before = SQLTokenAt(i - 1);
        if (token->FSection == stSelect && IsOneOf(token->FSQLToken, ExpressionOperators)
            && before->FSQLToken == stFieldName)
            before->FSQLToken = stExpression;
    }
}

} // namespace Jorv::SQLite3
