#pragma once

// The statement classifier of Jorv.SQLite3.TinyParser: declared here because its label
// list is long; TinyParser.h includes this header, so users include that one.

#include "Data/SQLite3/TinyParser.h"

#include <QLatin1StringView>

#include <cstdint>
#include <span>

namespace Jorv::SQLite3 {

// What a token is to the completion: the keyword it is (multi-word keywords become one
// token), the role of a name, or its punctuation. The ordinals are part of the
// interface (stCreateTable is 39, stSelect 195): new labels go at the end.
enum TSQLTokenType : std::uint8_t {
    stUnknown, stAbort, stAction, stAdd, stAddColumn, stAfter, stAllFields, stAll, stAlter,
    stAlterTable, stAnalyze, stAnd, stAs, stAscending, stAttach, stAutoincrement, stAvg,
    stBefore, stBegin, stBetween, stBy, stCascade, stCase, stCast, stCheck, stCheckExpr,
    stChildFieldName, stCloseParen, stCollate, stCollateOption, stColumn, stComma,
    stCommit, stConflict, stConstraint, stConstraintName, stCount, stCreate, stCreateIndex,
    stCreateTable, stCreateTrigger, stCreateView, stCreateVirtualTable, stCross, stCurrent,
    stCURRENT_DATE, stCURRENT_TIME, stCURRENT_TIMESTAMP, stDatabase, stDatabaseName,
    stDefault, stDefaultValue, stDefaultValues, stDeferrable, stDeferred, stDelete,
    stDescending, stDetach, stDistinct, stDot, stDrop, stDropIndex, stDropTable,
    stDropTrigger, stDropView, stEach, stElse, stEnd, stEntryPoint, stEscape, stExcept,
    stExclude, stExclusive, stExists, stExplain, stExpression, stFail, stFieldAlias,
    stFieldName, stFieldScale, stFieldSize, stFieldType, stFileName, stFilter, stFirst,
    stFollowing, stFor, stForEachRow, stForEachStatement, stForeign, stForeignKey,
    stForUpdate, stFrom, stFull, stGlob, stGroup, stGroupBy, stGroups, stHaving, stIf,
    stIfExists, stIfNotExists, stIgnore, stImmediate, stIn, stIndex, stIndexed,
    stIndexedBy, stIndexName, stInitially, stInitiallyDeferred, stInitiallyImmediate,
    stInner, stInsert, stInstead, stInsteadOf, stIntersect, stInto, stIs, stIsNotNull,
    stIsNull, stJoin, stKey, stLast, stLeft, stLike, stLimit, stLiteral, stLoadExtension,
    stMatch, stMatchIdentifier, stMaterialized, stMax, stMin, stModuleName,
    stModuleArgument, stNatural, stNo, stNoAction, stNot, stNotDeferrable, stNotIndexed,
    stNotMaterialized, stNotNull, stNull, stNulls, stNumber, stOf, stOffset, stOn,
    stOnConflict, stOnConflictClause, stOnDelete, stOnDeleteAction, stOnUpdate,
    stOnUpdateAction, stOpenParen, stOperator, stOr, stOrder, stOrderBy, stOthers, stOuter,
    stOver, stParam, stParentFieldName, stParentTableName, stPartition, stPlan, stPragma,
    stPragmaName, stPreceding, stPredicate, stPrimary, stPrimaryKey, stPrimaryKeyFieldName,
    stQuery, stQueryPlan, stRaise, stRange, stRecursive, stReferences, stRegexp, stReindex,
    stRelease, stRename, stRenameTo, stReplace, stRestrict, stRight, stRollback, stRow,
    stRows, stSavepoint, stSavepointName, stSelect, stSemicolon, stSet, stSetDefault,
    stSetNull, stSum, stTable, stTableAlias, stTableName, stTemp, stTemporary, stThen,
    stTies, stTo, stTotal, stTransaction, stTrigger, stTriggerName, stUnbounded, stUnion,
    stUnique, stUniqueFieldName, stUpdate, stUpdateOf, stUsing, stVacuum, stValue,
    stValues, stView, stViewName, stVirtual, stWhen, stWhere, stWindow, stWith,
    stWithoutRowid, stStrict, stReturning, stDo, stNothing, stGenerated, stStored,
};

inline constexpr int SQLTokenTypeCount = stStored + 1;

// The label's name as written in code ("stSelect"); "?" for a value outside the list.
QLatin1StringView SQLTokenTypeName(TSQLTokenType Value);

class TSQLToken : public TToken
{
public:
    TSQLTokenType FSQLToken = stUnknown;
    TSQLTokenType FSection = stUnknown;  // the clause in force after this token
};

// Labels every token of one statement's text by keyword lists and by rules over the
// two tokens before it; there is no grammar, so half-typed SQL gets labels too.
class TSQLParser : public TTokenizer
{
public:
    TSQLTokenType SQLCommand() { return GetSQLCommand(); }
    // The first command keyword of the text, even one inside parentheses.
    TSQLTokenType GetSQLCommand();

    TSQLToken *Tokens(qsizetype index) { return GetTokens(index); }
    TSQLToken *GetTokens(qsizetype index);

protected:
    void Tokenize() override;
    std::unique_ptr<TToken> CreateToken() override;
    void Reset() override;

    // Compared without case: True when token Index is Word; it then carries Label.
    bool MatchToken(qsizetype Index, QLatin1StringView Word, TSQLTokenType Label);
    // When tokens Index, Index + 1, ... are Words (1 to 3), they become one token
    // labelled Label that spans their source text, comments and blanks between included.
    bool MergeTokens(qsizetype Index, std::span<const QLatin1StringView> Words,
                     TSQLTokenType Label);
    void Classify();

private:
    TSQLToken *SQLTokenAt(qsizetype Index) const;
    void GiveKindLabels();
    void LabelToken(qsizetype Index, TSQLTokenType Section);
    bool ApplyHeadPhase(qsizetype Index, TSQLTokenType Section);
    bool ApplyKeywordPhase(qsizetype Index);
    void LabelDottedName(qsizetype Index);
    void MarkSelectExpressions();

    TSQLTokenType FSQLCommand = stUnknown;
};

} // namespace Jorv::SQLite3
