/*
 * Works out which kinds of SQL token may follow the caret in an editor, so that completion can
 * narrow its proposals. The lines and caret become a text before and a text after, both are cut to
 * the statement around the caret, the part before is turned into tokens, and the end of that token
 * list is looked up in an ordered table of patterns. TCompletionContext::Analyze runs these steps
 * in that order and keeps a statement boundary between calls, so a later call can split less text.
 * The word being typed has to be set before Analyze runs, because its token is left out of the
 * lookup.
 */
#include "Common/CompletionProposalContext.h"

#include "Data/SQLite3/ScriptSplitter.h"

#include <QStringView>

#include <algorithm>
#include <vector>

namespace Stelvane {

using namespace Jorv::SQLite3;

namespace {

// Stands in a row for a condition that MatchTokenPattern skips. A row reads: number, first token,
// section of the last token, tail, expected kinds. Row 195, for example, fits a token list that
// begins with stSelect and ends with an stComma whose section is stFrom, wherever else commas
// occur before it.
constexpr TSQLTokenType ctxAny = AnySQLToken;

// The patterns in the order they are tried: rows without a first-token condition, then
// the rows of each statement kind. The first row that fits wins, so a general row
// hides a later, more specific one with the same tail; rows 92, 96 to 99, 195 and 206
// therefore stand ahead of the rows 67, 64 to 66 and 188 that would hide them. Without
// that, a comma in FROM or JOIN would offer the select list's kinds instead of table
// names, and a column in CREATE TABLE only a type instead of its constraints.
constexpr TCompletionPattern ctxPatterns[] = {
    {1, ctxAny, ctxAny, {stTableName, stDot}, {stAllFields, stFieldName}},
    {2, ctxAny, ctxAny, {stCollate}, {stCollateOption}},
    {3, ctxAny, ctxAny, {stCollate, stCollateOption}, {stAscending, stDescending}},
    {4, ctxAny, ctxAny, {stPartition}, {stBy}},
    {5, ctxAny, ctxAny, {stOrder}, {stBy}},
    {6, ctxAny, ctxAny, {stRange}, {stBetween, stCurrent, stUnbounded}},
    {7, ctxAny, ctxAny, {stRows}, {stBetween, stCurrent, stUnbounded}},
    {8, ctxAny, ctxAny, {stGroups}, {stBetween, stCurrent, stUnbounded}},
    {9, ctxAny, ctxAny, {stRange, stUnbounded}, {stPreceding}},
    {10, ctxAny, ctxAny, {stRows, stUnbounded}, {stPreceding}},
    {11, ctxAny, ctxAny, {stGroups, stUnbounded}, {stPreceding}},
    {12, ctxAny, ctxAny, {stRange, stCurrent}, {stRow}},
    {13, ctxAny, ctxAny, {stRows, stCurrent}, {stRow}},
    {14, ctxAny, ctxAny, {stGroups, stCurrent}, {stRow}},
    {15, ctxAny, ctxAny, {stRange, stBetween}, {stCurrent, stUnbounded}},
    {16, ctxAny, ctxAny, {stRows, stBetween}, {stCurrent, stUnbounded}},
    {17, ctxAny, ctxAny, {stGroups, stBetween}, {stCurrent, stUnbounded}},
    {18, ctxAny, ctxAny, {stBetween, stUnbounded}, {stPreceding}},
    {19, ctxAny, ctxAny, {stBetween, stCurrent}, {stRow}},
    {20, ctxAny, ctxAny, {stBetween, stCurrent, stRow}, {stAnd}},
    {21, ctxAny, ctxAny, {stBetween, stUnbounded, stPreceding}, {stAnd}},
    {22, ctxAny, ctxAny, {stPreceding, stAnd}, {stCurrent, stUnbounded}},
    {23, ctxAny, ctxAny, {stCurrent, stRow, stAnd}, {stCurrent, stUnbounded}},
    {24, ctxAny, ctxAny, {stFollowing, stAnd}, {stCurrent, stUnbounded}},
    {25, ctxAny, ctxAny, {stAnd, stCurrent, stRow}, {stExclude}},
    {26, ctxAny, ctxAny, {stAnd, stUnbounded, stFollowing}, {stExclude}},
    {27, ctxAny, ctxAny, {stPreceding}, {stAnd, stExclude}},
    {28, ctxAny, ctxAny, {stExclude}, {stCurrent, stGroup, stNo, stTies}},
    {29, ctxAny, ctxAny, {stExclude, stNo}, {stOthers}},
    {30, ctxAny, ctxAny, {stExclude, stCurrent}, {stRow}},
    {31, ctxAny, ctxAny, {stNulls}, {stFirst, stLast}},
    {32, ctxAny, stReturning, {stReturning}, {stAllFields, stFieldName}},
    {33, ctxAny, stReturning, {stComma}, {stAllFields, stFieldName}},
    {34, ctxAny, ctxAny, {stOver, stOpenParen}, {stGroups, stOrderBy, stPartition, stRange, stRows}},
    {35, ctxAny, ctxAny, {stFilter, stOpenParen}, {stWhere}},
    {36, ctxAny, ctxAny, {stAlter}, {stTable}},
    {37, stAlterTable, ctxAny, {stAlterTable}, {stDatabaseName, stTableName}},
    {38, stAlterTable, ctxAny, {stTableName}, {stAdd, stAddColumn, stDrop, stRename, stRenameTo}},
    {39, stAlterTable, ctxAny, {stDatabaseName, stDot}, {stTableName}},
    {40, stAlterTable, ctxAny, {stRename}, {stColumn, stTo}},
    {41, stAlterTable, ctxAny, {stRename, stColumn}, {stFieldName}},
    {42, stAlterTable, ctxAny, {stAdd}, {stCheck, stColumn, stConstraint, stForeignKey, stPrimary, stUnique}},
    {43, stAlterTable, ctxAny, {stDrop}, {stColumn, stFieldName}},
    {44, stAlterTable, ctxAny, {stDrop, stColumn}, {stFieldName}},
    {45, stAnalyze, ctxAny, {stAnalyze}, {stDatabaseName, stTableName}},
    {46, stAnalyze, ctxAny, {stDatabaseName, stDot}, {stTableName}},
    {47, stAttach, ctxAny, {stAttach, stFileName}, {stAs}},
    {48, stBegin, ctxAny, {stBegin}, {stTransaction}},
    {49, stCommit, ctxAny, {stCommit}, {stTransaction}},
    {50, stCreate, ctxAny, {stCreate}, {stIndex, stTable, stTemp, stTemporary, stTrigger, stUnique, stView, stVirtual}},
    {51, stCreate, ctxAny, {stCreate, stTemp}, {stIndex, stTable, stTrigger, stView}},
    {52, stCreate, ctxAny, {stCreate, stTemporary}, {stIndex, stTable, stTrigger, stView}},
    {53, stCreate, ctxAny, {stCreate, stUnique}, {stIndex}},
    {54, stCreateIndex, ctxAny, {stCreateIndex}, {stDatabaseName, stIfNotExists}},
    {55, stCreateIndex, ctxAny, {stIndexName}, {stOn}},
    {56, stCreateIndex, ctxAny, {stOn}, {stTableName}},
    {57, stCreateIndex, ctxAny, {stOpenParen}, {stFieldName}},
    {58, stCreateIndex, ctxAny, {stComma}, {stFieldName}},
    {59, stCreateIndex, ctxAny, {stFieldName}, {stAscending, stCollate, stDescending}},
    {60, stCreateIndex, ctxAny, {stCollate}, {stCollateOption}},
    {61, stCreateIndex, ctxAny, {stCollateOption}, {stAscending, stDescending}},
    {62, stCreateTable, ctxAny, {stCreateTable}, {stDatabaseName, stIfNotExists}},
    {63, stCreateTable, ctxAny, {stTableName, stOpenParen}, {stFieldName}},
    {96, stCreateTable, ctxAny, {stFieldName, stComma}, {stCheck, stConstraint, stForeignKey, stPrimaryKey, stUnique}},
    {97, stCreateTable, ctxAny, {stFieldType, stComma}, {stCheck, stConstraint, stForeignKey, stPrimaryKey, stUnique}},
    {98, stCreateTable, ctxAny, {stFieldSize, stCloseParen, stComma}, {stCheck, stConstraint, stForeignKey, stPrimaryKey, stUnique}},
    {99, stCreateTable, ctxAny, {stFieldScale, stCloseParen, stComma}, {stCheck, stConstraint, stForeignKey, stPrimaryKey, stUnique}},
    {64, stCreateTable, ctxAny, {stFieldName, stComma}, {stFieldName}},
    {65, stCreateTable, ctxAny, {stFieldType, stComma}, {stFieldName}},
    {66, stCreateTable, ctxAny, {stCloseParen, stComma}, {stFieldName}},
    {92, stCreateTable, ctxAny, {stFieldName}, {stCheck, stCollate, stConstraint, stDefault, stFieldType, stNotNull, stPrimaryKey, stReferences, stUnique, stGenerated}},
    {67, stCreateTable, ctxAny, {stFieldName}, {stFieldType}},
    {68, stCreateTable, ctxAny, {stNot}, {stNull}},
    {69, stCreateTable, ctxAny, {stNotNull}, {stAbort, stFail, stIgnore, stReplace, stRollback}},
    {70, stCreateTable, ctxAny, {stUnique}, {stAbort, stFail, stIgnore, stReplace, stRollback}},
    {71, stCreateTable, ctxAny, {stPrimary}, {stKey}},
    {72, stCreateTable, ctxAny, {stPrimaryKey}, {stAscending, stDescending, stOnConflict}},
    {73, stCreateTable, ctxAny, {stPrimaryKey, stAscending}, {stOnConflict}},
    {74, stCreateTable, ctxAny, {stPrimaryKey, stDescending}, {stOnConflict}},
    {75, stCreateTable, ctxAny, {stForeign}, {stKey}},
    {76, stCreateTable, ctxAny, {stReferences}, {stTableName}},
    {77, stCreateTable, ctxAny, {stReferences, stParentTableName, stOpenParen}, {stParentFieldName}},
    {78, stCreateTable, ctxAny, {stParentFieldName, stComma}, {stParentFieldName}},
    {79, stCreateTable, ctxAny, {stOnDelete}, {stCascade, stNoAction, stRestrict, stSetDefault, stSetNull}},
    {80, stCreateTable, ctxAny, {stOnUpdate}, {stCascade, stNoAction, stRestrict, stSetDefault, stSetNull}},
    {81, stCreateTable, ctxAny, {stDeferrable}, {stInitiallyDeferred, stInitiallyImmediate}},
    {82, stCreateTable, ctxAny, {stNotDeferrable}, {stInitiallyDeferred, stInitiallyImmediate}},
    {83, stCreateTable, ctxAny, {stReferences, stTableName}, {stDeferrable, stMatch, stNotDeferrable, stOnDelete, stOnUpdate}},
    {84, stCreateTable, ctxAny, {stReferences, stTableName, stOpenParen, stFieldName, stCloseParen}, {stDeferrable, stMatch, stNotDeferrable, stOnDelete, stOnUpdate}},
    {85, stCreateTable, ctxAny, {stReferences, stTableName, stOpenParen, stFieldName, stComma, stFieldName, stCloseParen}, {stDeferrable, stMatch, stNotDeferrable, stOnDelete, stOnUpdate}},
    {86, stCreateTable, ctxAny, {stSetNull}, {stDeferrable, stNotDeferrable}},
    {87, stCreateTable, ctxAny, {stSetDefault}, {stDeferrable, stNotDeferrable}},
    {88, stCreateTable, ctxAny, {stCascade}, {stDeferrable, stNotDeferrable}},
    {89, stCreateTable, ctxAny, {stRestrict}, {stDeferrable, stNotDeferrable}},
    {90, stCreateTable, ctxAny, {stNoAction}, {stDeferrable, stNotDeferrable}},
    {91, stCreateTable, ctxAny, {stMatch, stMatchIdentifier}, {stDeferrable, stNotDeferrable}},
    {93, stCreateTable, ctxAny, {stFieldType}, {stCheck, stCollate, stConstraint, stDefault, stNotNull, stPrimaryKey, stReferences, stUnique, stGenerated}},
    {94, stCreateTable, ctxAny, {stFieldSize, stCloseParen}, {stCheck, stCollate, stConstraint, stDefault, stNotNull, stPrimaryKey, stReferences, stUnique, stGenerated}},
    {95, stCreateTable, ctxAny, {stFieldScale, stCloseParen}, {stCheck, stCollate, stConstraint, stDefault, stNotNull, stPrimaryKey, stReferences, stUnique, stGenerated}},
    {100, stCreateTable, ctxAny, {stUnique, stOpenParen}, {stUniqueFieldName}},
    {101, stCreateTable, ctxAny, {stUniqueFieldName, stComma}, {stUniqueFieldName}},
    {102, stCreateTable, ctxAny, {stCloseParen}, {stVirtual, stWithoutRowid, stStrict, stStored}},
    {103, stCreateTable, ctxAny, {stStrict, stComma}, {stWithoutRowid}},
    {104, stCreateTable, ctxAny, {stWithoutRowid, stComma}, {stStrict}},
    {105, stCreateTrigger, ctxAny, {stCreateTrigger}, {stDatabaseName, stIfNotExists}},
    {106, stCreateTrigger, ctxAny, {stTriggerName}, {stAfter, stBefore, stInsteadOf}},
    {107, stCreateTrigger, ctxAny, {stBefore}, {stDelete, stInsert, stUpdate}},
    {108, stCreateTrigger, ctxAny, {stAfter}, {stDelete, stInsert, stUpdate}},
    {109, stCreateTrigger, ctxAny, {stInsteadOf}, {stDelete, stInsert, stUpdate}},
    {110, stCreateTrigger, ctxAny, {stUpdate}, {stOf}},
    {111, stCreateTrigger, ctxAny, {stUpdate, stOf}, {stFieldName}},
    {112, stCreateTrigger, ctxAny, {stFieldName, stComma}, {stFieldName}},
    {113, stCreateTrigger, ctxAny, {stFieldName}, {stOn}},
    {114, stCreateTrigger, ctxAny, {stFieldName, stOn}, {stTableName}},
    {115, stCreateTrigger, ctxAny, {stOn, stTableName}, {stBegin, stForEachRow, stWhen}},
    {116, stCreateTrigger, ctxAny, {stForEachRow}, {stBegin, stWhen}},
    {117, stCreateView, ctxAny, {stCreateView}, {stDatabaseName, stIfNotExists}},
    {118, stCreateView, ctxAny, {stViewName}, {stAs}},
    {119, stCreate, ctxAny, {stCreate, stVirtual}, {stTable}},
    {120, stCreateVirtualTable, ctxAny, {stTableName}, {stUsing}},
    {121, stDelete, ctxAny, {stDelete}, {stFrom}},
    {122, stDelete, ctxAny, {stDelete, stFrom}, {stDatabaseName, stTableName}},
    {123, stDelete, ctxAny, {stDatabaseName, stDot}, {stTableName}},
    {124, stDelete, ctxAny, {stDelete, stFrom, stTableName}, {stIndexedBy, stNotIndexed, stWhere, stReturning}},
    {125, stDelete, ctxAny, {stDelete, stFrom, stDatabaseName, stDot, stTableName}, {stIndexedBy, stNotIndexed, stWhere, stReturning}},
    {126, stDelete, ctxAny, {stNumber}, {stReturning}},
    {127, stDelete, ctxAny, {stLiteral}, {stReturning}},
    {128, stDelete, ctxAny, {stCloseParen}, {stReturning}},
    {129, stDelete, ctxAny, {stTableName}, {stWhere}},
    {130, stDelete, ctxAny, {stIndexName}, {stWhere}},
    {131, stDelete, ctxAny, {stNotIndexed}, {stWhere}},
    {132, stDelete, ctxAny, {stNot}, {stIndexed}},
    {133, stDelete, ctxAny, {stTableName, stIndexed}, {stBy}},
    {134, stDetach, ctxAny, {stDatabase}, {stDatabaseName}},
    {135, ctxAny, ctxAny, {stDrop}, {stIndex, stTable, stTrigger, stView}},
    {136, stDropIndex, ctxAny, {stDropIndex}, {stDatabaseName, stIfExists, stIndexName}},
    {137, stDropIndex, ctxAny, {stIfExists}, {stDatabaseName, stIndexName}},
    {138, stDropIndex, ctxAny, {stDatabaseName, stDot}, {stIndexName}},
    {139, stDropTable, ctxAny, {stDropTable}, {stDatabaseName, stIfExists, stTableName}},
    {140, stDropTable, ctxAny, {stIfExists}, {stDatabaseName, stTableName}},
    {141, stDropTable, ctxAny, {stDatabaseName, stDot}, {stTableName}},
    {142, stDropTrigger, ctxAny, {stDropTrigger}, {stDatabaseName, stIfExists, stTriggerName}},
    {143, stDropTrigger, ctxAny, {stIfExists}, {stDatabaseName, stTriggerName}},
    {144, stDropTrigger, ctxAny, {stDatabaseName, stDot}, {stTriggerName}},
    {145, stDropView, ctxAny, {stDropView}, {stDatabaseName, stIfExists, stViewName}},
    {146, stDropView, ctxAny, {stIfExists}, {stDatabaseName, stViewName}},
    {147, stDropView, ctxAny, {stDatabaseName, stDot}, {stViewName}},
    {148, stEnd, ctxAny, {stEnd}, {stTransaction}},
    {149, stExplain, ctxAny, {stExplain}, {stQueryPlan}},
    {150, stInsert, ctxAny, {stInsert}, {stInto, stOr}},
    {151, stInsert, ctxAny, {stOr}, {stAbort, stFail, stIgnore, stReplace, stRollback}},
    {152, stInsert, ctxAny, {stRollback}, {stInto}},
    {153, stInsert, ctxAny, {stAbort}, {stInto}},
    {154, stInsert, ctxAny, {stReplace}, {stInto}},
    {155, stInsert, ctxAny, {stFail}, {stInto}},
    {156, stInsert, ctxAny, {stIgnore}, {stInto}},
    {157, stInsert, ctxAny, {stInto}, {stDatabaseName, stTableName}},
    {158, stInsert, ctxAny, {stInto, stDatabaseName, stDot}, {stTableName}},
    {159, stInsert, ctxAny, {stTableName}, {stDefaultValues, stValues}},
    {160, stInsert, ctxAny, {stFieldName, stCloseParen}, {stValues}},
    {161, stInsert, ctxAny, {stTableName, stOpenParen}, {stFieldName}},
    {162, stInsert, ctxAny, {stFieldName, stComma}, {stFieldName}},
    {163, stInsert, ctxAny, {stCloseParen}, {stOnConflict, stReturning}},
    {164, stInsert, ctxAny, {stDefaultValues}, {stOnConflict, stReturning}},
    {165, stInsert, ctxAny, {stOnConflict}, {stDo}},
    {166, stInsert, ctxAny, {stDo}, {stUpdate, stNothing}},
    {167, stInsert, ctxAny, {stDo, stUpdate}, {stSet}},
    {168, stInsert, ctxAny, {stSet}, {stFieldName}},
    {169, stInsert, ctxAny, {stNothing}, {stReturning}},
    {170, stPragma, ctxAny, {stPragma}, {stPragmaName}},
    {171, stReindex, ctxAny, {stReindex}, {stCollateOption, stDatabaseName, stExpression, stIndexName, stTableName}},
    {172, stReindex, ctxAny, {stReindex, stDatabaseName, stDot}, {stIndexName, stTableName}},
    {173, stRelease, ctxAny, {stRelease}, {stSavepoint, stSavepointName}},
    {174, stRelease, ctxAny, {stRelease, stSavepoint}, {stSavepointName}},
    {175, stReplace, ctxAny, {stReplace}, {stInto}},
    {176, stReplace, ctxAny, {stInto}, {stDatabaseName, stTableName}},
    {177, stReplace, ctxAny, {stDatabaseName, stDot}, {stTableName}},
    {178, stReplace, ctxAny, {stInto, stDatabaseName, stDot}, {stTableName}},
    {179, stReplace, ctxAny, {stTableName}, {stDefaultValues, stValues}},
    {180, stReplace, ctxAny, {stFieldName, stCloseParen}, {stValues}},
    {181, stReplace, ctxAny, {stTableName, stOpenParen}, {stFieldName}},
    {182, stReplace, ctxAny, {stFieldName, stComma}, {stFieldName}},
    {183, stRollback, ctxAny, {stRollback}, {stTo, stTransaction}},
    {184, stRollback, ctxAny, {stTransaction}, {stTo}},
    {185, stRollback, ctxAny, {stTo}, {stSavepointName}},
    {186, stSelect, ctxAny, {stLoadExtension, stOpenParen, stFileName, stComma}, {stEntryPoint}},
    {187, stSelect, ctxAny, {stSelect}, {stAllFields, stAll, stCount, stCURRENT_DATE, stCURRENT_TIME, stCURRENT_TIMESTAMP, stDistinct, stFieldName}},
    {195, stSelect, stFrom, {stComma}, {stDatabaseName, stTableName, stViewName}},
    {206, stSelect, stJoin, {stComma}, {stDatabaseName, stTableName, stViewName}},
    {188, stSelect, ctxAny, {stComma}, {stAllFields, stAll, stCount, stCURRENT_DATE, stCURRENT_TIME, stCURRENT_TIMESTAMP, stDistinct, stFieldName}},
    {189, stSelect, ctxAny, {stOrderBy}, {stFieldName}},
    {190, stSelect, ctxAny, {stOrder}, {stBy}},
    {191, stSelect, ctxAny, {stLimit, stNumber}, {stOffset}},
    {192, stSelect, ctxAny, {stAllFields}, {stFrom}},
    {193, stSelect, stSelect, {stFieldName}, {stFrom, stGroupBy, stWhere}},
    {194, stSelect, stFrom, {stFrom}, {stDatabaseName, stTableName, stViewName}},
    {196, stSelect, stFrom, {stDatabaseName, stDot}, {stTableName, stViewName}},
    {197, stSelect, stFrom, {stTableName}, {stCross, stFull, stInner, stJoin, stLeft, stNatural, stRight}},
    {198, stSelect, stFrom, {stViewName}, {stCross, stFull, stInner, stJoin, stLeft, stNatural, stRight}},
    {199, stSelect, stFrom, {stNatural}, {stFull, stInner, stJoin, stLeft, stRight}},
    {200, stSelect, stFrom, {stLeft}, {stJoin, stOuter}},
    {201, stSelect, stFrom, {stRight}, {stJoin, stOuter}},
    {202, stSelect, stFrom, {stFull}, {stJoin, stOuter}},
    {203, stSelect, stFrom, {stInner}, {stJoin}},
    {204, stSelect, stFrom, {stCross}, {stJoin}},
    {205, stSelect, stJoin, {stFrom}, {stDatabaseName, stTableName, stViewName}},
    {207, stSelect, stJoin, {stDatabaseName, stDot}, {stTableName, stViewName}},
    {208, stSelect, ctxAny, {stTableName, stDot}, {stAllFields, stFieldName}},
    {209, stSelect, ctxAny, {stCloseParen}, {stFilter, stOver}},
    {210, stUpdate, ctxAny, {stUpdate}, {stDatabaseName, stOr, stTableName}},
    {211, stUpdate, ctxAny, {stOr}, {stAbort, stFail, stIgnore, stReplace, stRollback}},
    {212, stUpdate, ctxAny, {stRollback}, {stDatabaseName, stTableName}},
    {213, stUpdate, ctxAny, {stAbort}, {stDatabaseName, stTableName}},
    {214, stUpdate, ctxAny, {stReplace}, {stDatabaseName, stTableName}},
    {215, stUpdate, ctxAny, {stFail}, {stDatabaseName, stTableName}},
    {216, stUpdate, ctxAny, {stIgnore}, {stDatabaseName, stTableName}},
    {217, stUpdate, ctxAny, {stDatabaseName, stDot}, {stTableName}},
    {218, stUpdate, ctxAny, {stTableName}, {stIndexedBy, stNotIndexed, stSet}},
    {219, stUpdate, ctxAny, {stIndexName}, {stSet}},
    {220, stUpdate, ctxAny, {stNotIndexed}, {stSet}},
    {221, stUpdate, ctxAny, {stSet}, {stFieldName}},
    {222, stUpdate, ctxAny, {stFieldName, stComma}, {stFieldName}},
    {223, stUpdate, ctxAny, {stNumber}, {stWhere, stReturning}},
    {224, stUpdate, ctxAny, {stLiteral}, {stWhere, stReturning}},
    {225, stUpdate, ctxAny, {stCloseParen}, {stWhere, stReturning}},
    {226, stWith, ctxAny, {stWith}, {stRecursive}},
    {227, stWith, ctxAny, {stAs}, {stMaterialized, stNotMaterialized}},
    {228, stVacuum, ctxAny, {stVacuum}, {stInto}},
    {229, stVacuum, ctxAny, {stDatabaseName}, {stInto}},
};

// The count has to be changed together with the table, so a row lost or added by accident while
// rows are moved stops the build. It does not notice a repeated row number or a changed order.
static_assert(std::size(ctxPatterns) == 229);

// The answer for a place where no statement has begun. Two-word beginnings are listed by their
// joined kind, such as stCreateTable, and stCreate alone is not among them; the table's rows take
// over once a first token exists.
const TSQLTokenTypes &ctxStatementStarters()
{
    // Built on the first call and shared afterwards; callers inside this namespace get a reference
    // to the same set.
    static const TSQLTokenTypes starters = SQLTokenTypes({
        stAlterTable, stAnalyze, stAttach, stBegin, stCommit, stCreateIndex, stCreateTable,
        stCreateTrigger, stCreateView, stCreateVirtualTable, stDelete, stDetach, stDropIndex,
        stDropTable, stDropTrigger, stDropView, stEnd, stExplain, stInsert, stPragma, stReindex,
        stRelease, stReplace, stRollback, stSavepoint, stSelect, stUpdate, stVacuum,
    });
    return starters;
}

// Each row's expected kinds as a set, made once.
const std::vector<TSQLTokenTypes> &ctxExpectedSets()
{
    // The sets lie in table order, not in order of row number: the set at position i belongs to
    // ctxPatterns[i]. FindCompletionPattern and GetExpectedTokens both rely on this, so a row that
    // is skipped or sorted here would pair later patterns with the wrong kinds.
    static const std::vector<TSQLTokenTypes> sets = [] {
        std::vector<TSQLTokenTypes> result;
        result.reserve(std::size(ctxPatterns));
        for (const TCompletionPattern &pattern : ctxPatterns) {
            TSQLTokenTypes set;
            for (TSQLTokenType kind : pattern.Expected.View())
                set.set(kind);
            result.push_back(set);
        }
        return result;
    }();
    return sets;
}

// A line above the caret's, with the line break that follows it.
void ctxAppendLine(QString &text, const QString &line)
{
    text += line;
    // The break is two characters long, whatever the editor text had. GetTextAroundCaret counts on
    // that length when it reserves space.
    text += QLatin1StringView("\r\n");
}

} // namespace

// Starts from an empty set, so an empty list gives an empty set, and a kind named twice counts
// once.
TSQLTokenTypes SQLTokenTypes(std::initializer_list<TSQLTokenType> Kinds)
{
    TSQLTokenTypes set;
    for (TSQLTokenType kind : Kinds)
        set.set(kind);
    return set;
}

// Turns on every member at once. GetExpectedTokens returns this when no row fits, which means no
// restriction rather than no proposals.
TSQLTokenTypes AllSQLTokenTypes()
{
    return TSQLTokenTypes().set();
}

// Hands out a copy, so a caller may add or remove kinds without changing the shared set that
// GetExpectedTokens uses.
TSQLTokenTypes SQLStatementStarters()
{
    return ctxStatementStarters();
}

// A view of the static table, valid as long as the program runs. The rows come in the order they
// are tried, so a position in the span is not a row number.
std::span<const TCompletionPattern> CompletionPatterns()
{
    return ctxPatterns;
}

// Searches the table from its start because the row numbers are out of order, for instance 63, 96,
// 97. A number that no row has, such as 0 or 230, gives a null pointer, which the caller has to
// check.
const TCompletionPattern *CompletionPatternByRow(int Row)
{
    const auto found = std::find_if(std::begin(ctxPatterns), std::end(ctxPatterns),
                                    [Row](const TCompletionPattern &pattern) { return pattern.Row == Row; });
    return found == std::end(ctxPatterns) ? nullptr : &*found;
}

QStringList EditorLinesAndCaret(const QString &text, qsizetype caret, int &caretY, int &caretX)
{
    QStringList lines;
    // These values remain when the caret offset lies beyond the end of the text, since no line end
    // then reaches it.
    caretY = 1;
    caretX = 1;
    qsizetype start = 0;
    bool caretFound = false;
    // The loop runs one step past the last character so that the last line is closed like the
    // others. An empty text therefore gives one empty line, and a text that ends in a line break
    // gives an empty line after it.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        // At the extra step there is no character to read, so a null character stands in and the
        // end flag decides.
        const QChar c = end ? QChar() : text.at(i);
        if (!end && c != u'\n' && c != u'\r')
            continue;
        // The first line end at or behind the caret settles the line. A caret directly in front of
        // a line break therefore belongs to the line which that break ends. The flag keeps later
        // line ends from overwriting the result.
        if (!caretFound && caret <= i) {
            // Has to run before the current line is appended: at this moment the list holds just
            // the finished lines above, so its size plus 1 is the caret's line number.
            caretY = int(lines.size()) + 1;
            caretX = int(caret - start) + 1;
            caretFound = true;
        }
        lines.append(text.mid(start, i - start));
        // Passes over the line feed of a pair; otherwise it would end a second, empty line and
        // move all later line numbers by one.
        if (!end && c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

void GetTextAroundCaret(const QStringList &Lines, int CaretY, int CaretX, QString &TextBefore,
                        QString &TextAfter)
{
    TextBefore.clear();
    TextAfter.clear();
    const qsizetype lineIndex = qsizetype(CaretY) - 1;
    // A column below 1 is treated as the start of the line.
    const qsizetype column = std::max<qsizetype>(qsizetype(CaretX) - 1, 0);
    // Keeps the loops inside the list. A caret below the last line puts all lines into the text
    // before, and a caret above the first line puts none there.
    const qsizetype above = std::clamp<qsizetype>(lineIndex, 0, Lines.size());
    // Adds up the length of the lines above, plus 2 for each line break, so that the string can
    // grow without being allocated again for each line.
    qsizetype beforeSize = 0;
    for (qsizetype i = 0; i < above; ++i)
        beforeSize += Lines.at(i).size() + 2;
    TextBefore.reserve(beforeSize + column);
    for (qsizetype i = 0; i < above; ++i)
        ctxAppendLine(TextBefore, Lines.at(i));
    if (lineIndex >= 0 && lineIndex < Lines.size()) {
        const QString &line = Lines.at(lineIndex);
        // A column beyond the end of the line takes the whole line; no blanks are filled in, and
        // the text after then begins with the line break.
        TextBefore += QStringView(line).left(column);
        if (column < line.size())
            TextAfter += QStringView(line).mid(column);
        TextAfter += QLatin1StringView("\r\n");
    }
    // The caret's line has already added its own break, so a break goes in front of each line from
    // the second one below it. The last line of the editor thus gets no break unless the caret is
    // on it.
    for (qsizetype i = std::max<qsizetype>(lineIndex + 1, 0); i < Lines.size(); ++i) {
        if (i > lineIndex + 1)
            TextAfter += QLatin1StringView("\r\n");
        TextAfter += Lines.at(i);
    }
}

namespace {

// The trigger-aware split, as the script splitter chooses it for a whole text.
bool ctxCouldHoldTrigger(QStringView text)
{
    // Looks for the bare words anywhere, even inside a name, a string or a comment. It may thus
    // choose the trigger-aware splitter for a text without a trigger, but it does not miss a
    // trigger that is written out, since that needs both words.
    return text.contains(QLatin1StringView("TRIGGER"), Qt::CaseInsensitive)
           && text.contains(QLatin1StringView("CREATE"), Qt::CaseInsensitive);
}

// One statement of a split, by its place in the text split.
struct TCtxPiece
{
    // Both places count from the start of the whole text, even when the split began further on.
    // End is one past the last character, so End minus Start is the length.
    qsizetype Start;
    qsizetype End;
    // True for a piece of nothing but white space, which ctxTrimBefore must not take for the
    // statement at the caret.
    bool Blank;
};

// The statements of Text from From on, by place. The splitters are called directly
// rather than through the split cache: every keystroke makes a new text before the
// caret, and those texts would only push the others out of it. The trigger-aware
// split drops the blanks between statements and may give the blanks at the end a
// statement of their own, so each statement is found in the text rather than counted.
std::vector<TCtxPiece> ctxSplit(const QString &text, qsizetype from, bool withTriggers)
{
    const QString rest = from == 0 ? text : text.mid(from);
    QStringList statements;
    if (withTriggers)
        SplitScriptWithTriggers(rest, statements);
    else
        SplitScriptSimple(rest, statements);
    std::vector<TCtxPiece> pieces;
    pieces.reserve(std::size_t(statements.size()));
    qsizetype position = 0;
    for (const QString &statement : std::as_const(statements)) {
        // Searching from the end of the previous statement keeps equal statements apart: two of 9
        // characters side by side are found at 0 and at 9, not both at 0.
        qsizetype start = rest.indexOf(statement, position);
        // When the statement does not occur in the text in the same form, it is assumed to follow
        // the previous one directly, which keeps the pieces in ascending order.
        if (start < 0)
            start = position;
        position = start + statement.size();
        // The search ran in the rest of the text, so the offset of that rest is added to get
        // places in the whole text.
        pieces.push_back({from + start, from + position, statement.trimmed().isEmpty()});
    }
    return pieces;
}

// Step one of the cut: the last statement of the text before the caret, from its start
// to the caret; nothing when it is complete.
void ctxTrimBefore(QString &textBefore, const std::vector<TCtxPiece> &pieces)
{
    // Goes backwards past blank pieces. After "select 1;" and a line break, the break may be a
    // piece of its own; taking it as the last statement would hide that the statement before it is
    // complete.
    auto last = std::find_if(pieces.rbegin(), pieces.rend(), [](const TCtxPiece &piece) { return !piece.Blank; });
    if (last == pieces.rend()) {
        textBefore.clear();
        return;
    }
    // The piece may end in blanks, which would hide a closing semicolon from the test below.
    const QStringView statement = QStringView(textBefore).mid(last->Start, last->End - last->Start).trimmed();
    // After a semicolon the caret stands where a new statement begins, so nothing before it
    // counts. Otherwise the text is kept up to the caret and not just to the end of the piece,
    // because ctxTrimAfter takes its length as the caret's place.
    if (statement.endsWith(u';'))
        textBefore.clear();
    else
        textBefore = textBefore.mid(last->Start);
}

// Step two: the rest of the current statement behind the caret.
void ctxTrimAfter(const QString &textBefore, QString &textAfter)
{
    const QString joined = textBefore + textAfter;
    const std::vector<TCtxPiece> pieces = ctxSplit(joined, 0, ctxCouldHoldTrigger(joined));
    const qsizetype caret = textBefore.size();
    // Takes the first piece that reaches the caret. When the text before was emptied, the caret is
    // 0, and so the first piece behind it is taken.
    const auto first = std::find_if(pieces.begin(), pieces.end(),
                                    [caret](const TCtxPiece &piece) { return piece.End >= caret; });
    if (first == pieces.end())
        textAfter.clear();
    else
        textAfter = joined.mid(caret, first->End - caret);
}

} // namespace

// The form without memory: it splits the whole text before the caret on each call. The part before
// has to be cut first, as the part after is measured from its new length.
void TrimToCurrentStatement(QString &TextBefore, QString &TextAfter)
{
    ctxTrimBefore(TextBefore, ctxSplit(TextBefore, 0, ctxCouldHoldTrigger(TextBefore)));
    ctxTrimAfter(TextBefore, TextAfter);
}

// The statements before a kept boundary are those of the text the boundary was found
// in, as long as the text up to it is the same: the split of the rest starts afresh
// there, with the splitter the whole text would get. The boundary trails the caret by
// some thousand characters: a quote or bracket that the user has not closed yet may
// hold a semicolon that ends a statement only until it is closed, and such text lies
// near the caret.
void TrimToCurrentStatement(QString &TextBefore, QString &TextAfter, TStatementBoundary &Boundary)
{
    // Counted in characters. In a text shorter than this no statement start is far enough behind
    // the caret, so the boundary stays where the split began.
    constexpr qsizetype lag = 4096;
    qsizetype from = 0;
    // The kept boundary holds only while every character ahead of it is unchanged. After an edit
    // further up, or a jump of the caret to a place before it, the split begins at 0 again. The
    // length checks come first so that two shortened texts are not taken for equal.
    if (Boundary.Start > 0 && Boundary.Start <= TextBefore.size() && Boundary.Start <= Boundary.Text.size()
        && QStringView(TextBefore).left(Boundary.Start) == QStringView(Boundary.Text).left(Boundary.Start))
        from = Boundary.Start;
    const bool kept = from > 0;
    const QStringView rest = QStringView(TextBefore).mid(from);
    // Both words may lie on different sides of the boundary, so what was seen ahead of it is
    // remembered and only the rest is searched. Flags of a boundary that no longer holds are
    // ignored.
    const bool hasCreate = (kept && Boundary.HasCreate) || rest.contains(QLatin1StringView("CREATE"), Qt::CaseInsensitive);
    const bool hasTrigger = (kept && Boundary.HasTrigger) || rest.contains(QLatin1StringView("TRIGGER"), Qt::CaseInsensitive);
    const std::vector<TCtxPiece> pieces = ctxSplit(TextBefore, from, hasCreate && hasTrigger);

    // The latest statement start far enough behind the caret, before the last statement.
    qsizetype next = from;
    // The first piece is passed over because it would bring the boundary no real gain. With 10000
    // characters the limit is 5904: of pieces starting at 0, 3000, 5800 and 6000, the boundary
    // moves to 5800.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].Start > TextBefore.size() - lag)
            break;
        // The last piece is the one that typing at the caret still extends, so its start is not
        // recorded as a boundary.
        if (i + 1 < pieces.size())
            next = pieces[i].Start;
    }
    // Only the stretch that the boundary has just moved across is added to the flags. Words behind
    // the new boundary are left out, because the next call searches that part again.
    const QStringView passed = QStringView(TextBefore).mid(from, next - from);
    Boundary.HasCreate = (kept && Boundary.HasCreate) || passed.contains(QLatin1StringView("CREATE"), Qt::CaseInsensitive);
    Boundary.HasTrigger = (kept && Boundary.HasTrigger) || passed.contains(QLatin1StringView("TRIGGER"), Qt::CaseInsensitive);
    // Saved before the cuts below, since Start is a place in the uncut text and the next call
    // compares the uncut text with this one.
    Boundary.Text = TextBefore;
    Boundary.Start = next;

    ctxTrimBefore(TextBefore, pieces);
    ctxTrimAfter(TextBefore, TextAfter);
}

// Reduces the parser's tokens to kind, section and value, which is what the pattern lookup and the
// caller work with. The token pointers are used only inside the loop, while the parser exists.
TSQLTokenItemArray TokenizeForCompletion(const QString &Text)
{
    TSQLParser parser;
    parser.SetText(Text);
    const qsizetype count = parser.TokenCount();
    TSQLTokenItemArray items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TSQLToken *token = parser.Tokens(i);
        items.append({token->FSQLToken, token->FSection, token->FValue});
    }
    return items;
}

// Tests the conditions of one row against the token list, the tail being compared with the last
// tokens. Result is written only on a match and keeps its old value otherwise. An empty tail would
// fit any list that meets the other two conditions.
bool MatchTokenPattern(const TSQLTokenItemArray &Tokens, TSQLTokenType First, TSQLTokenType LastSection,
                       std::span<const TSQLTokenType> Tail, const TSQLTokenTypes &Expected,
                       TSQLTokenTypes &Result)
{
    const qsizetype count = Tokens.size();
    const qsizetype tail = qsizetype(Tail.size());
    // Must stay ahead of the next tests, which read the first and last token and need at least
    // one.
    if (count == 0)
        return false;
    if (First != AnySQLToken && Tokens.constFirst().FSQLToken != First)
        return false;
    if (LastSection != AnySQLToken && Tokens.constLast().FSection != LastSection)
        return false;
    if (count < tail)
        return false;
    for (qsizetype i = 0; i < tail; ++i) {
        // Lines the tail up with the end of the list: with 5 tokens and a tail of 2, positions 3
        // and 4 are compared with tail entries 0 and 1.
        if (Tokens.at(count - tail + i).FSQLToken != Tail[i])
            return false;
    }
    Result = Expected;
    return true;
}

// Returns the first row that fits, as a pointer into the static table. For the tokens
// stCreateTable, stTableName, stOpenParen, stFieldName, the rows with longer tails fail and row 92
// is met before row 67, so constraints are offered as well as a type.
const TCompletionPattern *FindCompletionPattern(const TSQLTokenItemArray &Tokens)
{
    if (Tokens.isEmpty())
        return nullptr;
    const std::vector<TSQLTokenTypes> &sets = ctxExpectedSets();
    TSQLTokenTypes result;
    for (std::size_t i = 0; i < std::size(ctxPatterns); ++i) {
        const TCompletionPattern &pattern = ctxPatterns[i];
        if (MatchTokenPattern(Tokens, pattern.First, pattern.LastSection, pattern.Tail.View(), sets[i], result))
            return &pattern;
    }
    return nullptr;
}

TSQLTokenTypes GetExpectedTokens(const TSQLTokenItemArray &Tokens)
{
    // Has to be tested before the lookup, because FindCompletionPattern returns null both for an
    // empty list and for one that no row fits, and the two need opposite answers: just the
    // statement starters, or all kinds.
    if (Tokens.isEmpty())
        return ctxStatementStarters();
    const TCompletionPattern *pattern = FindCompletionPattern(Tokens);
    if (!pattern)
        return AllSQLTokenTypes();
    // The distance from the start of the table is the position of the set. The row number cannot
    // serve here: row 96, for instance, stands at position 63.
    return ctxExpectedSets()[std::size_t(pattern - ctxPatterns)];
}

// Expects FCurrentInput to hold the word being typed at the caret, or to be empty when there is
// none. The cut texts, the tokens and the boundary stay in the object after the call.
TSQLTokenTypes TCompletionContext::Analyze(const QStringList &Lines, int CaretY, int CaretX)
{
    GetTextAroundCaret(Lines, CaretY, CaretX, FSQLBefore, FSQLAfter);
    // Passing the kept boundary lets repeated calls during typing split only the text behind it.
    TrimToCurrentStatement(FSQLBefore, FSQLAfter, FBoundary);
    // With nothing before the caret in this statement there can be no word in progress, so a
    // leftover one is dropped before it is tested below.
    if (FSQLBefore.isEmpty())
        FCurrentInput.clear();
    FTokensBefore = TokenizeForCompletion(FSQLBefore);
    // The last token is the unfinished word itself, and the question is what may stand in its
    // place. With "select na" and the input "na", only stSelect remains and row 187 answers; when
    // the first word of a statement is being typed, the list becomes empty and the statement
    // starters are offered.
    if (!FCurrentInput.isEmpty() && !FTokensBefore.isEmpty())
        FTokensBefore.removeLast();
    return GetExpectedTokens(FTokensBefore);
}

} // namespace Stelvane
