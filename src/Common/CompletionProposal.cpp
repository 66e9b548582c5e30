/*
 * Supplies the items of the SQL completion popup each time it opens. The execute handler sets the
 * popup's colours, has FContext analyse the statement around the caret, and passes the expected
 * token kinds to BuildProposalItems. There a kind yields either fixed texts from a table or names
 * fetched through the host's events, and FormatProposalItem packs each proposal into one string
 * holding priority, kind, name and insert text. TProposalWorkList keeps these strings sorted and
 * free of duplicates until the handler splits them into the popup's two parallel lists. The Add
 * methods read the tokens and typed input left in FContext, so the analysis has to run before
 * them.
 */
#include "Common/CompletionProposal.h"

#include "Controls/SynMemo.h"
#include "Data/QuoteTools.h"
#include "UI/SkinFixerDX.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>

namespace Stelvane {

using namespace Jorv::SQLite3;

namespace {

// Divides the displayed part of an item from its insert text. Compare and
// CompletionProposalExecute both split at the first occurrence, so it has to be a character that
// names do not contain.
constexpr QChar proposalInsertSeparator(u'\x01');

// What one token kind offers of the fixed proposals: keywords and commands insert their
// own text.
struct TFixedProposal
{
    // Serves as the lookup key in BuildProposalItems, where a second entry for the same kind would
    // replace the first. Several texts for one kind therefore belong in one entry's Texts.
    TSQLTokenType Kind;
    // Becomes the kind column and also part of the sort key: at equal priority "command" items
    // come before "keyword" items. Read as Latin-1.
    const char *KindWord;
    // An initializer_list only refers to its array. The arrays live as long as the table because
    // the table is a namespace-scope constant, brace-initialised in place.
    std::initializer_list<const char *> Texts;
};

// Two kinds may offer the same text under the same kind word, as stNull and stValue do with NULL;
// the work list then keeps one. Different kind words keep both: ROLLBACK appears as a command from
// stRollback and as a keyword from stOnConflictClause.
const TFixedProposal proposalFixedItems[] = {
    {stAlterTable, "command", {"ALTER TABLE"}},
    {stAnalyze, "command", {"ANALYZE"}},
    {stAttach, "command", {"ATTACH DATABASE"}},
    {stBegin, "command", {"BEGIN"}},
    {stCommit, "command", {"COMMIT"}},
    {stCreateIndex, "command", {"CREATE INDEX"}},
    {stCreateTable, "command", {"CREATE TABLE", "CREATE TEMPORARY TABLE"}},
    {stCreateTrigger, "command", {"CREATE TRIGGER", "CREATE TEMPORARY TRIGGER"}},
    {stCreateView, "command", {"CREATE VIEW", "CREATE TEMPORARY VIEW"}},
    {stCreateVirtualTable, "command", {"CREATE VIRTUAL TABLE"}},
    {stDelete, "command", {"DELETE"}},
    {stDetach, "command", {"DETACH DATABASE"}},
    {stDropIndex, "command", {"DROP INDEX"}},
    {stDropTable, "command", {"DROP TABLE"}},
    {stDropTrigger, "command", {"DROP TRIGGER"}},
    {stDropView, "command", {"DROP VIEW"}},
    {stEnd, "command", {"END"}},
    {stExplain, "command", {"EXPLAIN"}},
    {stInsert, "command", {"INSERT"}},
    {stPragma, "command", {"PRAGMA"}},
    {stReindex, "command", {"REINDEX"}},
    {stRelease, "command", {"RELEASE"}},
    {stReplace, "command", {"REPLACE"}},
    {stRollback, "command", {"ROLLBACK"}},
    {stSavepoint, "command", {"SAVEPOINT"}},
    {stSelect, "command", {"SELECT"}},
    {stUpdate, "command", {"UPDATE"}},
    {stVacuum, "command", {"VACUUM"}},
    {stWith, "command", {"WITH"}},
    {stAdd, "keyword", {"ADD"}},
    {stAddColumn, "keyword", {"ADD COLUMN"}},
    {stAll, "keyword", {"ALL"}},
    {stAlter, "keyword", {"ALTER"}},
    {stAnd, "keyword", {"AND"}},
    {stAs, "keyword", {"AS"}},
    {stAscending, "keyword", {"ASC"}},
    {stAutoincrement, "keyword", {"AUTOINCREMENT"}},
    {stAvg, "keyword", {"AVG"}},
    {stBefore, "keyword", {"BEFORE"}},
    {stBetween, "keyword", {"BETWEEN"}},
    {stBy, "keyword", {"BY"}},
    {stCascade, "keyword", {"CASCADE"}},
    {stCase, "keyword", {"CASE"}},
    {stCast, "keyword", {"CAST"}},
    {stCheck, "keyword", {"CHECK"}},
    {stCollate, "keyword", {"COLLATE"}},
    {stColumn, "keyword", {"COLUMN"}},
    {stComma, "keyword", {","}},
    {stConstraint, "keyword", {"CONSTRAINT"}},
    {stCount, "keyword", {"COUNT"}},
    {stCreate, "keyword", {"CREATE"}},
    {stCross, "keyword", {"CROSS"}},
    {stCurrent, "keyword", {"CURRENT"}},
    {stCURRENT_DATE, "keyword", {"CURRENT_DATE"}},
    {stCURRENT_TIME, "keyword", {"CURRENT_TIME"}},
    {stCURRENT_TIMESTAMP, "keyword", {"CURRENT_TIMESTAMP"}},
    {stDatabase, "keyword", {"DATABASE"}},
    {stDefault, "keyword", {"DEFAULT"}},
    {stDefaultValues, "keyword", {"DEFAULT VALUES"}},
    {stDeferrable, "keyword", {"DEFERRABLE"}},
    {stDeferred, "keyword", {"DEFERRED"}},
    {stDescending, "keyword", {"DESC"}},
    {stDistinct, "keyword", {"DISTINCT"}},
    {stDot, "keyword", {"."}},
    {stDrop, "keyword", {"DROP"}},
    {stEach, "keyword", {"EACH"}},
    {stElse, "keyword", {"ELSE"}},
    {stEscape, "keyword", {"ESCAPE"}},
    {stExcept, "keyword", {"EXCEPT"}},
    {stExclude, "keyword", {"EXCLUDE"}},
    {stExclusive, "keyword", {"EXCLUSIVE"}},
    {stExists, "keyword", {"EXISTS"}},
    {stExpression, "keyword", {"EXPRESSIONS"}},
    {stFail, "keyword", {"FAIL"}},
    {stFilter, "keyword", {"FILTER"}},
    {stFirst, "keyword", {"FIRST"}},
    {stFollowing, "keyword", {"FOLLOWING"}},
    {stFor, "keyword", {"FOR"}},
    {stForEachRow, "keyword", {"FOR EACH ROW"}},
    {stForEachStatement, "keyword", {"FOR EACH STATEMENT"}},
    {stForeign, "keyword", {"FOREIGN"}},
    {stForeignKey, "keyword", {"FOREIGN KEY"}},
    {stForUpdate, "keyword", {"FOR UPDATE"}},
    {stFrom, "keyword", {"FROM"}},
    {stFull, "keyword", {"FULL"}},
    {stGlob, "keyword", {"GLOB"}},
    {stGroup, "keyword", {"GROUP"}},
    {stGroupBy, "keyword", {"GROUP BY"}},
    {stGroups, "keyword", {"GROUPS"}},
    {stHaving, "keyword", {"HAVING"}},
    {stIf, "keyword", {"IF"}},
    {stIfExists, "keyword", {"IF EXISTS"}},
    {stIfNotExists, "keyword", {"IF NOT EXISTS"}},
    {stIgnore, "keyword", {"IGNORE"}},
    {stImmediate, "keyword", {"IMMEDIATE"}},
    {stIn, "keyword", {"IN"}},
    {stIndex, "keyword", {"INDEX"}},
    {stIndexed, "keyword", {"INDEXED"}},
    {stIndexedBy, "keyword", {"INDEXED BY"}},
    {stInitially, "keyword", {"INITIALLY"}},
    {stInitiallyDeferred, "keyword", {"INITIALLY DEFERRED"}},
    {stInitiallyImmediate, "keyword", {"INITIALLY IMMEDIATE"}},
    {stInner, "keyword", {"INNER"}},
    {stInstead, "keyword", {"INSTEAD"}},
    {stInsteadOf, "keyword", {"INSTEAD OF"}},
    {stIntersect, "keyword", {"INTERSECT"}},
    {stInto, "keyword", {"INTO"}},
    {stIs, "keyword", {"IS"}},
    {stIsNotNull, "keyword", {"IS NOT NULL"}},
    {stIsNull, "keyword", {"IS NULL"}},
    {stJoin, "keyword", {"JOIN"}},
    {stKey, "keyword", {"KEY"}},
    {stLast, "keyword", {"LAST"}},
    {stLeft, "keyword", {"LEFT"}},
    {stLike, "keyword", {"LIKE"}},
    {stLimit, "keyword", {"LIMIT"}},
    {stLoadExtension, "keyword", {"LOAD_EXTENSION"}},
    {stMatch, "keyword", {"MATCH"}},
    {stMaterialized, "keyword", {"MATERIALIZED"}},
    {stMax, "keyword", {"MAX"}},
    {stMin, "keyword", {"MIN"}},
    {stNatural, "keyword", {"NATURAL"}},
    {stNo, "keyword", {"NO"}},
    {stNoAction, "keyword", {"NO ACTION"}},
    {stNot, "keyword", {"NOT"}},
    {stNotDeferrable, "keyword", {"NOT DEFERRABLE"}},
    {stNotIndexed, "keyword", {"NOT INDEXED"}},
    {stNotMaterialized, "keyword", {"NOT MATERIALIZED"}},
    {stNotNull, "keyword", {"NOT NULL"}},
    {stNull, "keyword", {"NULL"}},
    {stNulls, "keyword", {"NULLS"}},
    {stOf, "keyword", {"OF"}},
    {stOffset, "keyword", {"OFFSET"}},
    {stOn, "keyword", {"ON"}},
    {stOnConflict, "keyword", {"ON CONFLICT"}},
    {stOnConflictClause, "keyword", {"ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE"}},
    {stOnDelete, "keyword", {"ON DELETE"}},
    {stOnDeleteAction, "keyword", {"SET NULL", "SET DEFAULT", "CASCADE", "RESTRICT", "NO ACTION"}},
    {stOnUpdateAction, "keyword", {"SET NULL", "SET DEFAULT", "CASCADE", "RESTRICT", "NO ACTION"}},
    {stOnUpdate, "keyword", {"ON UPDATE"}},
    {stOr, "keyword", {"OR"}},
    {stOrder, "keyword", {"ORDER"}},
    {stOrderBy, "keyword", {"ORDER BY"}},
    {stOthers, "keyword", {"OTHERS"}},
    {stOuter, "keyword", {"OUTER"}},
    {stOver, "keyword", {"OVER"}},
    {stPartition, "keyword", {"PARTITION BY"}},
    {stPlan, "keyword", {"PLAN"}},
    {stPrimary, "keyword", {"PRIMARY"}},
    {stPrimaryKey, "keyword", {"PRIMARY KEY"}},
    {stQuery, "keyword", {"QUERY"}},
    {stQueryPlan, "keyword", {"QUERY PLAN"}},
    {stRaise, "keyword", {"RAISE"}},
    {stRange, "keyword", {"RANGE"}},
    {stReferences, "keyword", {"REFERENCES"}},
    {stRegexp, "keyword", {"REGEXP"}},
    {stRename, "keyword", {"RENAME"}},
    {stRenameTo, "keyword", {"RENAME TO"}},
    {stRestrict, "keyword", {"RESTRICT"}},
    {stRight, "keyword", {"RIGHT"}},
    {stRow, "keyword", {"ROW"}},
    {stRows, "keyword", {"ROWS"}},
    {stSet, "keyword", {"SET"}},
    {stSetDefault, "keyword", {"SET DEFAULT"}},
    {stSetNull, "keyword", {"SET NULL"}},
    {stSum, "keyword", {"SUM"}},
    {stTable, "keyword", {"TABLE"}},
    {stTemp, "keyword", {"TEMP"}},
    {stTemporary, "keyword", {"TEMPORARY"}},
    {stThen, "keyword", {"THEN"}},
    {stTies, "keyword", {"TIES"}},
    {stTo, "keyword", {"TO"}},
    {stTotal, "keyword", {"TOTAL"}},
    {stTransaction, "keyword", {"TRANSACTION"}},
    {stTrigger, "keyword", {"TRIGGER"}},
    {stUnion, "keyword", {"UNION"}},
    {stUnique, "keyword", {"UNIQUE"}},
    {stUpdateOf, "keyword", {"UPDATE OF"}},
    {stUsing, "keyword", {"USING"}},
    {stValue, "keyword", {"NULL"}},
    {stValues, "keyword", {"VALUES"}},
    {stView, "keyword", {"VIEW"}},
    {stVirtual, "keyword", {"VIRTUAL"}},
    {stWhen, "keyword", {"WHEN"}},
    {stWhere, "keyword", {"WHERE"}},
    {stWindow, "keyword", {"WINDOW"}},
    {stWithoutRowid, "keyword", {"WITHOUT ROWID"}},
    {stStrict, "keyword", {"STRICT"}},
    {stReturning, "keyword", {"RETURNING"}},
    {stDo, "keyword", {"DO"}},
    {stNothing, "keyword", {"NOTHING"}},
    {stGenerated, "keyword", {"GENERATED ALWAYS AS"}},
    {stStored, "keyword", {"STORED"}},
    // ABORT is a conflict resolution like the four others that stand beside it.
    {stAbort, "keyword", {"ABORT"}},
    {stAllFields, "field", {"*"}},
    {stEntryPoint, "entry point", {"'sqlite3_extension_init'"}},
};

// The statements whose expressions may call functions.
bool proposalTakesFunctions(TSQLTokenType first)
{
    // The argument is the first token before the caret, not the clause the caret is in. CREATE
    // TABLE and ALTER TABLE are not listed, so no functions are offered there even where a field
    // name is expected.
    switch (first) {
    case stCreateIndex:
    case stCreateTrigger:
    case stCreateView:
    case stDelete:
    case stInsert:
    case stReplace:
    case stSelect:
    case stUpdate:
    case stWith:
        return true;
    default:
        return false;
    }
}

} // namespace

// For kind "table", name "t1", an empty insert text and priority 1 the result is
// 1table\column{}\style{+B}t1\style{-B}, then the separator, then t1. Compare searches for these
// exact style marks, so a change to the markup has to be made in both places.
QString FormatProposalItem(const QString &Kind, const QString &Name, const QString &InsertText, int Priority)
{
    // The priority has to stay one digit, because CompletionProposalExecute cuts off exactly one
    // character before display. A 9 becomes 5 and a -1 becomes 0.
    const int priority = std::clamp(Priority, 0, 5);
    return QString::number(priority) + Kind + QLatin1StringView("\\column{}\\style{+B}") + Name
           + QLatin1StringView("\\style{-B}") + proposalInsertSeparator
           + (InsertText.isEmpty() ? Name : InsertText);
}

// --- the work list ------------------------------------------------------------------------

TProposalWorkList::TProposalWorkList()
{
    // Applies to sorting and to the duplicate test alike: two items that differ only in letter
    // case count as one, and the one added first stays. It has to be set before the first Add,
    // since the order of FItems depends on it.
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

// Compared part by part (priority and kind, name, insert text): compared whole, the
// markup behind a name would put "DOUBLE PRECISION" before "DOUBLE".
int TProposalWorkList::Compare(const QString &a, const QString &b) const
{
    // Expects a string built by FormatProposalItem. The views returned point into that string, so
    // they are valid only while a and b exist, which covers this call.
    const auto parts = [](const QString &item) {
        const QLatin1StringView boldOn("\\style{+B}");
        const qsizetype nameStart = item.indexOf(boldOn) + boldOn.size();
        // Searches backwards from the separator, so the mark found is the closing one that
        // FormatProposalItem wrote, even if the name itself contains the same text.
        const qsizetype nameEnd = item.lastIndexOf(QLatin1StringView("\\style{-B}"), item.indexOf(proposalInsertSeparator));
        return std::array<QStringView, 3>{QStringView(item).left(nameStart),
                                          QStringView(item).mid(nameStart, nameEnd - nameStart),
                                          QStringView(item).mid(nameEnd)};
    };
    const std::array<QStringView, 3> left = parts(a);
    const std::array<QStringView, 3> right = parts(b);
    // The first differing part decides. "1table" sorts before "3field" whatever the names are;
    // with equal priority and kind the name decides, and the insert text matters only for equal
    // names.
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (const int order = FCollator.compare(left[i], right[i]))
            return order;
    }
    return 0;
}

// Keeps FItems sorted after each call, which the binary search relies on. Items may therefore
// arrive in any order.
void TProposalWorkList::Add(const QString &item)
{
    const auto place = std::lower_bound(FItems.begin(), FItems.end(), item,
                                        [this](const QString &a, const QString &b) { return Compare(a, b) < 0; });
    // lower_bound gives the first item that is not less than the new one, so an equal item can
    // only be at this place and one comparison is enough to find a duplicate.
    if (place != FItems.end() && Compare(*place, item) == 0)
        return;
    FItems.insert(place, item);
}

// --- the proposal -------------------------------------------------------------------------

TCompletionProposal::TCompletionProposal(QObject *owner)
    : Jorv::Controls::TSynCompletionProposal(owner)
{
    SetWidth(520);
    SetNbLinesInWindow(12);
    // The items carry \column and \style markup and their insert text is kept in a separate list,
    // hence scoUsePrettyText and scoUseInsertList. CompletionProposalExecute has to deliver its
    // output in that form.
    SetOptions(Jorv::Controls::scoLimitToMatchedText | Jorv::Controls::scoUseInsertList
               | Jorv::Controls::scoUsePrettyText | Jorv::Controls::scoUseBuiltInTimer
               | Jorv::Controls::scoEndCharCompletion | Jorv::Controls::scoConsiderWordBreakChars
               | Jorv::Controls::scoCompleteWithTab | Jorv::Controls::scoCompleteWithEnter);
    // The first text is the longest kind word the items use, "entry point", followed by a space.
    SetColumns({QStringLiteral("entry point "), QStringLiteral("CREATE VIRTUAL TABLE")});
    SetOnExecute(Jorv::Controls::TSynCompletionExecuteEvent(this, &TCompletionProposal::CompletionProposalExecute));
}

void TCompletionProposal::SetAutoInvoke(bool value)
{
    // Starts from the current options so that only the timer flag changes; the insert list, markup
    // and key options set in the constructor stay on.
    Jorv::Controls::TSynCompletionOptions options = Options();
    options.setFlag(Jorv::Controls::scoUseBuiltInTimer, value);
    SetOptions(options);
}

const QStringList &TCompletionProposal::ExcludedPragmas()
{
    // Names are matched without regard to case in AddPragmaProposals, so one spelling of each is
    // enough.
    static const QStringList pragmas = {
        QStringLiteral("count_changes"), QStringLiteral("data_store_directory"),
        QStringLiteral("default_cache_size"), QStringLiteral("empty_result_callbacks"),
        QStringLiteral("full_column_names"), QStringLiteral("short_column_names"),
        QStringLiteral("temp_store_directory"), QStringLiteral("parser_trace"),
        QStringLiteral("sql_trace"), QStringLiteral("stats"), QStringLiteral("vdbe_addoptrace"),
        QStringLiteral("vdbe_debug"), QStringLiteral("vdbe_eqp"), QStringLiteral("vdbe_listing"),
        QStringLiteral("vdbe_trace"),
    };
    return pragmas;
}

const QStringList &TCompletionProposal::ColumnTypes()
{
    // The order here does not affect the popup, since the work list sorts the types.
    static const QStringList types = {
        QStringLiteral("AUTOINC"), QStringLiteral("BIGINT"), QStringLiteral("BINARY"),
        QStringLiteral("BLOB"), QStringLiteral("BLOB_TEXT"), QStringLiteral("BOOL"),
        QStringLiteral("BOOLEAN"), QStringLiteral("CHAR"), QStringLiteral("CLOB"),
        QStringLiteral("CURRENCY"), QStringLiteral("DATE"), QStringLiteral("DATETEXT"),
        QStringLiteral("DATETIME"), QStringLiteral("DEC"), QStringLiteral("DECIMAL"),
        QStringLiteral("DOUBLE"), QStringLiteral("DOUBLE PRECISION"), QStringLiteral("FLOAT"),
        QStringLiteral("GRAPHIC"), QStringLiteral("GUID"), QStringLiteral("INT"),
        QStringLiteral("INT64"), QStringLiteral("INTEGER"), QStringLiteral("LARGEINT"),
        QStringLiteral("MEMO"), QStringLiteral("MONEY"), QStringLiteral("NCHAR"),
        QStringLiteral("NTEXT"), QStringLiteral("NUMBER"), QStringLiteral("NUMERIC"),
        QStringLiteral("NVARCHAR"), QStringLiteral("NVARCHAR2"), QStringLiteral("RAW"),
        QStringLiteral("REAL"), QStringLiteral("SMALLINT"), QStringLiteral("SMALLMONEY"),
        QStringLiteral("TEXT"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"),
        QStringLiteral("TINYINT"), QStringLiteral("VARBINARY"), QStringLiteral("VARCHAR"),
        QStringLiteral("VARCHAR2"), QStringLiteral("WORD"),
    };
    return types;
}

// Stores its result in FContext as well as returning the expected kinds. Without an editor it
// returns an empty set and leaves the previous analysis in FContext; BuildProposalItems then adds
// nothing, so the old tokens are not used.
TSQLTokenTypes TCompletionProposal::GetCompletionContext()
{
    Jorv::Controls::TJorvSynMemo *editor = Editor();
    if (!editor)
        return {};
    const QString text = editor->Text();
    int caretY = 1;
    int caretX = 1;
    const QStringList lines = EditorLinesAndCaret(text, editor->CaretPosition(), caretY, caretX);
    return FContext.Analyze(lines, caretY, caretX);
}

// Leaves the position and the execute flag untouched; its effect is on the two lists, the colours
// and FContext.
void TCompletionProposal::CompletionProposalExecute(Jorv::Controls::TSynCompletionType, QObject *,
                                                    QString &CurrentInput, int &, int &, bool &)
{
    if (!FEnabled)
        return;
    try {
        ApplyProposalColors();
        FContext.FCurrentInput = CurrentInput;
        const TSQLTokenTypes expected = GetCompletionContext();
        ItemList().clear();
        InsertList().clear();
        // The items are gathered here first and reach the popup's lists only when all handlers
        // have answered.
        TProposalWorkList work;
        BuildProposalItems(expected, work);
        // Both lists are filled in step, so entry n of InsertList is the text for entry n of
        // ItemList. Anything that sorts or filters one list alone would make the popup insert the
        // wrong text.
        for (const QString &item : work.Items()) {
            const qsizetype separator = item.indexOf(proposalInsertSeparator);
            // Drops the priority digit at index 0 and stops before the separator: with the
            // separator at index 40 this takes the 39 characters from 1 to 39.
            ItemList().append(item.mid(1, separator - 1));
            InsertList().append(item.mid(separator + 1));
        }
    } catch (...) {
        // A host that cannot answer leaves the popup closed; typing goes on undisturbed.
        ItemList().clear();
        InsertList().clear();
    }
}

// Runs at each opening, so a changed skin shows the next time the popup opens. Both branches set
// the same five colours; one set in only one of them would keep its value from the earlier skin.
void TCompletionProposal::ApplyProposalColors()
{
    using namespace Jorv::UI;
    if (TSkinPainterRef painter = RootSkinPainter()) {
        if (const std::optional<TSkinPainterColors> colours = painter->Colors()) {
            ClSelectedText = colours->SelectionTextColor;
            ClSelect = colours->SelectionColor;
            ClTitleBackground = colours->HeaderColor;
            ClBackground = colours->ContentColor;
            ClBorder = colours->GridLineColor;
            return;
        }
    }
    // Reached when there is no root painter and also when the painter has no colours. ColorToRGB
    // turns the system colour constants into actual colour values.
    ClSelectedText = ColorToRGB(clHighlightText);
    ClSelect = ColorToRGB(clHighlight);
    ClTitleBackground = ColorToRGB(clWindowText);
    ClBackground = ColorToRGB(clWindow);
    ClBorder = ColorToRGB(clBtnFace);
}

// Turns each expected kind into items. The order in which kinds are visited does not matter for
// the sorting, because Work places each item itself.
void TCompletionProposal::BuildProposalItems(const TSQLTokenTypes &Expected, TProposalWorkList &Work)
{
    // Built on the first call and kept, so a lookup is a plain array access by token value. The
    // empty braces on the array make the pointer null for kinds without fixed texts, which the
    // test below depends on.
    static const auto fixedByKind = [] {
        std::array<const TFixedProposal *, SQLTokenTypeCount> byKind{};
        for (const TFixedProposal &entry : proposalFixedItems)
            byKind[entry.Kind] = &entry;
        return byKind;
    }();
    for (int value = 0; value < SQLTokenTypeCount; ++value) {
        if (!Expected.test(std::size_t(value)))
            continue;
        const auto kind = static_cast<TSQLTokenType>(value);
        // A kind found in the table never reaches the switch. Adding a table entry for a kind that
        // has a case below would turn that case off.
        if (const TFixedProposal *entry = fixedByKind[std::size_t(value)]) {
            const QString kindWord = QString::fromLatin1(entry->KindWord);
            // The empty insert text makes FormatProposalItem insert the displayed text. Priority 5
            // puts the fixed texts behind databases, tables, fields, functions and savepoints.
            for (const char *text : entry->Texts)
                Work.Add(FormatProposalItem(kindWord, QString::fromLatin1(text), {}, 5));
            continue;
        }
        switch (kind) {
        case stFieldType:
            for (const QString &type : ColumnTypes())
                Work.Add(FormatProposalItem(QStringLiteral("type"), type, {}, 5));
            break;
        // Priority 0 is used for databases alone, so they head the list.
        case stDatabaseName:
            AddNames(FOnGetDatabases, QStringLiteral("database"), 0, true, Work);
            break;
        case stTableName:
        case stParentTableName:
            AddSchemaObjectProposals(FOnGetTableNames, Work);
            break;
        // Views, triggers and indexes go through the same method as tables and so share the kind
        // word "table" and priority 1.
        case stViewName:
            AddSchemaObjectProposals(FOnGetViewNames, Work);
            break;
        case stTriggerName:
            AddSchemaObjectProposals(FOnGetTriggerNames, Work);
            break;
        case stIndexName:
            AddSchemaObjectProposals(FOnGetIndexNames, Work);
            break;
        // Where a field name is expected an expression may stand as well, so functions are offered
        // too. The child and parent field kinds below take columns only.
        case stFieldName:
            AddFieldProposals(Work);
            AddFunctionProposals(Work);
            break;
        case stChildFieldName:
        case stParentFieldName:
            AddFieldProposals(Work);
            break;
        case stSavepointName:
            AddNames(FOnGetSavepoints, QStringLiteral("savepoint"), 4, true, Work);
            break;
        case stCollateOption:
            AddNames(FOnGetCollations, QStringLiteral("collation"), 5, true, Work);
            break;
        case stPragmaName:
            AddPragmaProposals(Work);
            break;
        // A kind with neither a table entry nor a case adds nothing and is not an error.
        default:
            break;
        }
    }
}

// With Quote set, the popup shows the plain name and inserts the form that QuoteIdentifierIfNeeded
// returns. An exception from the handler passes through to CompletionProposalExecute, which
// empties the lists.
void TCompletionProposal::AddNames(const TStringsEvent &Event, const QString &Kind, int Priority, bool Quote,
                                   TProposalWorkList &Work)
{
    QStringList names;
    Event(this, names);
    for (const QString &name : std::as_const(names))
        Work.Add(FormatProposalItem(Kind, name, Quote ? Jorv::Data::QuoteIdentifierIfNeeded(name) : name, Priority));
}

void TCompletionProposal::AddFunctionProposals(TProposalWorkList &Work)
{
    const TSQLTokenItemArray &tokens = FContext.FTokensBefore;
    // The emptiness test has to come first, since constFirst and constLast require a non-empty
    // array.
    if (tokens.isEmpty() || !proposalTakesFunctions(tokens.constFirst().FSQLToken))
        return;
    // After "alias." or "table." only that table's columns can follow: no function
    // is called through a qualifier.
    if (tokens.constLast().FSQLToken == stDot)
        return;
    QStringList names;
    FOnGetFunctions(this, names);
    // The opening parenthesis is part of the insert text only: "abs" is shown and "abs(" is
    // inserted.
    for (const QString &name : std::as_const(names))
        Work.Add(FormatProposalItem(QStringLiteral("function"), name, name + u'(', 4));
}

void TCompletionProposal::AddPragmaProposals(TProposalWorkList &Work)
{
    QStringList names;
    FOnGetPragmas(this, names);
    for (const QString &name : std::as_const(names)) {
        if (!ExcludedPragmas().contains(name, Qt::CaseInsensitive))
            Work.Add(FormatProposalItem(QStringLiteral("pragma"), name, name, 5));
    }
}

// Offers the names of one kind of schema object, limited to one schema when the caret follows a
// database name and a dot. Handlers may return names with or without a schema, and a name without
// one counts as belonging to main.
void TCompletionProposal::AddSchemaObjectProposals(const TStringsEvent &Event, TProposalWorkList &Work)
{
    const TSQLTokenItemArray &tokens = FContext.FTokensBefore;
    QString typedSchema;
    // The size test guards the access to the token before the last.
    const bool hasTypedSchema = tokens.size() >= 2 && tokens.constLast().FSQLToken == stDot
                                && tokens.at(tokens.size() - 2).FSQLToken == stDatabaseName;
    if (hasTypedSchema)
        typedSchema = tokens.at(tokens.size() - 2).FValue;
    QStringList names;
    Event(this, names);
    const QString main = QStringLiteral("main");
    const QString kind = QStringLiteral("table");
    for (const QString &name : std::as_const(names)) {
        QString schema;
        QString object;
        Jorv::Data::SplitQualifiedName(name, schema, object);
        // After "aux." the name "aux.t1" gives "t1" and a bare "t1" is skipped. After "main." both
        // "main.t1" and "t1" give "t1", which the work list keeps once.
        if (hasTypedSchema) {
            if (Jorv::Data::SameIdentifier(schema, typedSchema)
                || (schema.isEmpty() && Jorv::Data::SameIdentifier(typedSchema, main)))
                Work.Add(FormatProposalItem(kind, object, object, 1));
        } else {
            // With no schema typed, the name is offered as the handler spelled it. For "main.t1"
            // the short "t1" is added too, while "aux.t1" appears only with its schema.
            Work.Add(FormatProposalItem(kind, name, name, 1));
            if (Jorv::Data::SameIdentifier(schema, main))
                Work.Add(FormatProposalItem(kind, object, object, 1));
        }
    }
}

// Finds the table whose columns fit the caret in three steps: rule out places in CREATE TABLE that
// refer to no other table, take the nearest table name before the caret, and, in a SELECT, replace
// an alias by its table. Only then is the host asked for the columns.
void TCompletionProposal::AddFieldProposals(TProposalWorkList &Work)
{
    const TSQLTokenItemArray &tokens = FContext.FTokensBefore;
    if (tokens.isEmpty())
        return;
    const TSQLTokenType first = tokens.constFirst().FSQLToken;
    if (first == stCreateTable) {
        // Walking back from the caret, depth 1 means just outside one parenthesis still open
        // there. In "CREATE TABLE a (b INT REFERENCES c (" the last parenthesis gives 1 and
        // REFERENCES is met at that depth. In "CREATE TABLE a (b INT REFERENCES c (d), " the
        // closed pair returns the depth to 0, so REFERENCES is passed over and the walk ends at
        // CREATE TABLE.
        int depth = 0;
        TSQLTokenType stop = stUnknown;
        for (qsizetype i = tokens.size() - 1; i >= 0; --i) {
            const TSQLTokenType kind = tokens.at(i).FSQLToken;
            if (kind == stOpenParen)
                ++depth;
            else if (kind == stCloseParen)
                --depth;
            if (depth == 1 && (kind == stConstraint || kind == stCreateTable || kind == stReferences || kind == stUnique)) {
                stop = kind;
                break;
            }
        }
        // Only the column list of a REFERENCES clause names columns of an existing table. A walk
        // that finds no match leaves stUnknown and ends here too.
        if (stop != stReferences)
            return;
    }

    QString table;
    QString schema;
    // Searches backwards, so the table name nearest to the caret wins.
    for (qsizetype i = tokens.size() - 1; i >= 0; --i) {
        const TSQLTokenType kind = tokens.at(i).FSQLToken;
        if (kind != stTableName && kind != stParentTableName)
            continue;
        table = tokens.at(i).FValue;
        // Token 0 is the first token of the statement, so a schema can stand at index 1 at the
        // earliest and its table at 3.
        if (i >= 3 && tokens.at(i - 1).FSQLToken == stDot && tokens.at(i - 2).FSQLToken == stDatabaseName)
            schema = tokens.at(i - 2).FValue;
        break;
    }

    // An alias: the whole statement, with a stand-in word at the caret when nothing is
    // typed there, names the table behind it, also after the caret.
    if (first == stSelect && schema.isEmpty() && !table.isEmpty()) {
        // For "SELECT o." before the caret and " FROM orders AS o" after it, the text analysed is
        // "SELECT o.x FROM orders AS o". The tokens in FContext.FTokensBefore would not do, as
        // they lack the FROM clause behind the caret.
        const QString statement = FContext.FSQLBefore
                                  + (FContext.FCurrentInput.isEmpty() ? QStringLiteral("x") : QString())
                                  + FContext.FSQLAfter;
        const TSQLTokenItemArray all = TokenizeForCompletion(statement);
        for (qsizetype i = 0; i < all.size(); ++i) {
            const TSQLTokenItem &alias = all.at(i);
            // Takes only aliases declared in the FROM or JOIN section whose text equals the name
            // found before the caret, letter case aside.
            if (alias.FSQLToken != stTableAlias || (alias.FSection != stFrom && alias.FSection != stJoin)
                || alias.FValue.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            // Steps back over an optional AS, so "orders AS o" and "orders o" both lead to orders.
            // If something other than a table name stands there, such as the closing parenthesis
            // of a subquery, the search goes on.
            qsizetype before = i - 1;
            if (before >= 0 && all.at(before).FSQLToken == stAs)
                --before;
            if (before < 0 || all.at(before).FSQLToken != stTableName)
                continue;
            table = all.at(before).FValue;
            if (before >= 2 && all.at(before - 1).FSQLToken == stDot && all.at(before - 2).FSQLToken == stDatabaseName)
                schema = all.at(before - 2).FValue;
            // The loop has to end here: table now holds the real name, and further rounds would
            // compare aliases with that instead of the alias.
            break;
        }
    }

    // With no table found the handler is not called.
    if (table.isEmpty())
        return;
    QStringList fields;
    // The handler receives schema and table joined into one quoted name; schema is empty when the
    // statement gives none.
    FOnGetFieldNames(this, Jorv::Data::QuoteQualifiedName(schema, table), fields);
    for (const QString &field : std::as_const(fields))
        Work.Add(FormatProposalItem(QStringLiteral("field"), field, Jorv::Data::QuoteIdentifierIfNeeded(field), 3));
}

TCompletionProposal &GetCompletionProposal()
{
    // Constructed without an owner, so no parent object deletes it; it is destroyed with the other
    // static objects when the process ends.
    static TCompletionProposal instance;
    return instance;
}

} // namespace Stelvane
