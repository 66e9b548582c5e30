/*
 * Answers questions about a text that SetSQL has already parsed, without changing the parser's
 * answers. Tree questions start at FirstStmt or loop over SQLList, cast to the statement class
 * they need and give an empty answer when the cast fails. From a select, two recursive walks go
 * through cores, joins and sources: one collects table names, the other builds table records that
 * GetFieldInfo links columns to by position. Token questions go through Tokens(), whose first call
 * scans the text again and whose positions are offsets into FPreprocessedSQL, not FSQL.
 */
#include "Data/SQLite3/Parser.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Extensions.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "Data/SQLite3/SQLClassesTable.h"

#include <initializer_list>
#include <iterator>

// The questions that the connection, the schema model, the data layer and the pages
// ask about a parsed text. Each one only reads: a parser of the parse cache is shared
// between threads and must answer the same for as long as anyone holds it. The
// answers come from the statement tree where its shape tells (the tables, the result
// columns), and from the token record where the words alone tell (DISTINCT, a
// parameter, a FROM position), which holds for a partly parsed text too.
//
// Example:
//     TSQLiteParser parser;
//     parser.SetSQL(u"select a, t.b from t where c = :c"_s);
//     parser.IsSimpleSelect();   // true
//     parser.GetParams(list);    // appends ":c"

namespace Jorv::SQLite3 {


namespace {

// --- The shape of a select -------------------------------------------------------------

const TSQLItem *LeafAt(const TExpr &Expr, qsizetype Index)
{
    // Null when the item is no leaf, such as a subquery. The index is not checked here, so callers
    // keep it below the item count.
    return dynamic_cast<const TSQLItem *>(Expr.Items()[Index]);
}

// True when the item is a leaf of one of Kinds; an item that is no leaf is of no kind, so the
// answer is false rather than a null access.
bool IsLeafOf(const TExpr &Expr, qsizetype Index, std::initializer_list<SQLClasses::TSQLToken> Kinds)
{
    const TSQLItem *leaf = LeafAt(Expr, Index);
    if (!leaf)
        return false;
    for (SQLClasses::TSQLToken kind : Kinds) {
        if (leaf->SQLToken() == kind)
            return true;
    }
    return false;
}

// A column that names what it returns: *, table.*, a name, or a qualified name.
bool IsPlainColumn(const TResultColumn &Column)
{
    const TExpr *expr = Column.Expr();
    // Without an expression the column keeps its names, or its star, in its own fields, where
    // ColumnParts reads them.
    if (!expr)
        return true;
    // Only the kinds of the items are checked, not their order: t.b passes as name, dot, name,
    // while a single item of another kind, or one that is no leaf, makes the column an expression.
    for (qsizetype i = 0; i < expr->Items().Count(); ++i) {
        if (!IsLeafOf(*expr, i, {SQLClasses::TSQLToken::stIdentifier, SQLClasses::TSQLToken::stDot, SQLClasses::TSQLToken::stAll}))
            return false;
    }
    return true;
}

// Looks at the columns of the first core only; the cores of a compound select have no say here.
bool HasExpressionColumn(const TSelectStmt &Select)
{
    const TSelectCore *core = Select.SelectCore();
    if (!core)
        return false;
    for (const auto &column : core->Columns()) {
        if (!IsPlainColumn(*column))
            return true;
    }
    return false;
}

// --- Tables read -----------------------------------------------------------------------

void AppendTablesOfSelect(const TSelectStmt &Select, QStringList &List);
// Declared ahead because the walk is mutually recursive: a source may hold a join or a select, and
// both lead back to sources.
void AppendTablesOfJoin(const TJoinSource &Join, QStringList &List);

// Appends the tables of one FROM entry, going down into nested joins and subqueries. A null Source
// fails every cast and appends nothing.
void AppendTablesOfSource(const TSingleSource *Source, QStringList &List)
{
    if (const auto *table = dynamic_cast<const TSingleSourceTable *>(Source)) {
        // The alias is left out, so a table joined to itself under two aliases is listed twice
        // with the same name.
        List.append(Data::QuoteQualifiedNameIfNeeded(table->DatabaseName(), table->TableName()));
    } else if (const auto *nested = dynamic_cast<const TSingleSourceSelect *>(Source)) {
        if (nested->JoinSource())
            AppendTablesOfJoin(*nested->JoinSource(), List);
        else if (const auto *select = dynamic_cast<const TSelectStmt *>(nested->SelectStmt()))
            AppendTablesOfSelect(*select, List);
    } else if (const auto *join = dynamic_cast<const TSingleSourceJoin *>(Source)) {
        if (join->JoinSource())
            AppendTablesOfJoin(*join->JoinSource(), List);
    }
}

// The first source goes in before the joined ones, left to right, so the list keeps the order of
// the FROM clause.
void AppendTablesOfJoin(const TJoinSource &Join, QStringList &List)
{
    AppendTablesOfSource(Join.SingleSource(), List);
    for (const auto &item : Join.Joins())
        AppendTablesOfSource(item->SingleSource(), List);
}

// Only a subquery that is an item of the WHERE expression itself counts; one inside an
// inner expression (an AND operand, a function argument) does not.
void AppendTablesOfCore(const TSelectCore *Core, QStringList &List)
{
    if (!Core)
        return;
    // FROM is walked before WHERE: GetFirstTableName takes the head of the list, which must be a
    // table of the FROM clause when there is one.
    if (Core->JoinSource())
        AppendTablesOfJoin(*Core->JoinSource(), List);
    if (const TExpr *where = Core->Where()) {
        for (const auto &item : where->Items()) {
            if (const auto *subquery = dynamic_cast<const TSelectStmt *>(item.get()))
                AppendTablesOfSelect(*subquery, List);
        }
    }
}

// The first core comes first, then the compound ones in turn: select a from t union select b from
// u gives t, u.
void AppendTablesOfSelect(const TSelectStmt &Select, QStringList &List)
{
    AppendTablesOfCore(Select.SelectCore(), List);
    for (const auto &compound : Select.CompoundSelectCores())
        AppendTablesOfCore(compound->SelectCore(), List);
}

// --- Field and table records -----------------------------------------------------------

void AddTableRecords(const TJoinSource *Join, TTableInfoRecs &Tables);

// Appends one record for each table of a FROM entry. The place of a record in Tables is what
// TableIndexOf returns later, so the order in which records are added is part of the result. The
// tables of a subquery are listed flat, in the place where the subquery stands.
void AddTableRecordsOfSource(const TSingleSource *Source, TTableInfoRecs &Tables)
{
    if (const auto *table = dynamic_cast<const TSingleSourceTable *>(Source)) {
        TTableInfoRec record;
        record.DatabaseName = Data::QuoteNonEmptyIdentifierIfNeeded(table->DatabaseName());
        record.TableName = Data::QuoteIdentifierIfNeeded(table->TableName());
        if (!table->TableAlias().isEmpty())
            record.TableAlias = Data::QuoteIdentifierIfNeeded(table->TableAlias());
        Tables.append(record);
    } else if (const auto *nested = dynamic_cast<const TSingleSourceSelect *>(Source)) {
        if (nested->JoinSource()) {
            AddTableRecords(nested->JoinSource(), Tables);
        } else if (const auto *select = dynamic_cast<const TSelectStmt *>(nested->SelectStmt())) {
            // Only the FROM clause of the subquery's first core gives records, unlike the walk for
            // names, which also follows WHERE and compounds: from (select a from t union select b
            // from u) adds t alone.
            if (select->SelectCore())
                AddTableRecords(select->SelectCore()->JoinSource(), Tables);
        }
    } else if (const auto *join = dynamic_cast<const TSingleSourceJoin *>(Source)) {
        AddTableRecords(join->JoinSource(), Tables);
    }
}

// A select without FROM has no join source, and callers pass the pointer on unchecked, so null is
// accepted here and adds nothing.
void AddTableRecords(const TJoinSource *Join, TTableInfoRecs &Tables)
{
    if (!Join)
        return;
    AddTableRecordsOfSource(Join->SingleSource(), Tables);
    for (const auto &item : Join->Joins())
        AddTableRecordsOfSource(item->SingleSource(), Tables);
}

// Schema, table and column of a result column, as written.
struct TColumnParts
{
    // Schema and Table stay empty when the column was written without them; TableIndexOf chooses
    // its search by that.
    QString Schema;
    QString Table;
    QString Column;
};

// False when the column names nothing a record can be made of (a literal, an operator
// between names).
bool ColumnParts(const TResultColumn &Column, TColumnParts &Parts)
{
    const TExpr *expr = Column.Expr();
    if (!expr || expr->Items().IsEmpty()) {
        Parts = {Column.DatabaseName(), Column.TableName(),
                 Column.All() ? QStringLiteral("*") : Column.ColumnName()};
        return true;
    }
    // The leaf is used without a null check, so this may be called only after isName or isLast has
    // accepted the same index.
    const auto text = [expr](qsizetype Index) { return LeafAt(*expr, Index)->Value(); };
    const auto isName = [expr](qsizetype Index) {
        return IsLeafOf(*expr, Index, {SQLClasses::TSQLToken::stIdentifier});
    };
    const auto isDot = [expr](qsizetype Index) { return IsLeafOf(*expr, Index, {SQLClasses::TSQLToken::stDot}); };
    const auto isLast = [expr](qsizetype Index) {
        return IsLeafOf(*expr, Index, {SQLClasses::TSQLToken::stIdentifier, SQLClasses::TSQLToken::stAll});
    };
    // Dots are items of their own, so the item count tells the form: a has 1, t.a has 3, main.t.a
    // has 5. For t.a the items are t, dot and a, which gives Table t and Column a.
    switch (expr->Items().Count()) {
    case 1:
        if (!isLast(0))
            return false;
        Parts.Column = text(0);
        return true;
    case 3:
        if (!(isName(0) && isDot(1) && isLast(2)))
            return false;
        Parts.Table = text(0);
        Parts.Column = text(2);
        return true;
    case 5:
        if (!(isName(0) && isDot(1) && isName(2) && isDot(3) && isLast(4)))
            return false;
        Parts.Schema = text(0);
        Parts.Table = text(2);
        Parts.Column = text(4);
        return true;
    default:
        // Parts is left as the caller passed it, here all empty. GetFieldInfo still adds a record,
        // which carries the alias and, in a select from one table, index 0.
        return true; // an expression: a record that names nothing
    }
}

// The position in Tables of the record a column belongs to, or -1. With a single table the answer
// is 0 whatever the column says, even for an expression; with several, a column without a table
// name cannot be placed and gets -1.
int TableIndexOf(const TTableInfoRecs &Tables, const QString &Schema, const QString &Table)
{
    if (Tables.size() == 1)
        return 0;
    if (Table.isEmpty())
        return -1;
    // The first match wins, so of two equal names the one earlier in the FROM clause is taken.
    const auto find = [&Tables](auto Matches) {
        for (qsizetype i = 0; i < Tables.size(); ++i) {
            if (Matches(Tables[i]))
                return int(i);
        }
        return -1;
    };
    if (Schema.isEmpty()) {
        // Aliases of all tables are tried before names of any. In from a as b, b as c, the column
        // b.x belongs to index 0 by its alias, though the table at index 1 is named b.
        const int byAlias = find([&](const TTableInfoRec &R) { return Data::SameIdentifier(R.TableAlias, Table); });
        if (byAlias >= 0)
            return byAlias;
        return find([&](const TTableInfoRec &R) { return Data::SameIdentifier(R.TableName, Table); });
    }
    // Once a schema is written, both it and the table's own name must match; aliases are not
    // tried.
    return find([&](const TTableInfoRec &R) {
        return Data::SameIdentifier(R.TableName, Table) && Data::SameIdentifier(R.DatabaseName, Schema);
    });
}

// --- Tokens ----------------------------------------------------------------------------

bool IsLoadExtensionCall(const TTokenInfo &Token)
{
    // Only the name is compared, without regard to case; whether a parenthesis and literal
    // arguments follow is for GetExtensionInfo to check.
    return Token.InputSymbol == symIdent
           && Token.CurrentString.compare(QLatin1StringView("load_extension"), Qt::CaseInsensitive) == 0;
}

// A string literal's value: the enclosing quotes gone, doubled ones made single.
QString StringLiteralValue(const QString &Literal)
{
    // The enclosing quotes go first. The literal '''' is cut to '' and then becomes one quote;
    // undoubling first would pair the outer quotes with the inner ones and lose it.
    QString value = Literal.mid(1, Literal.size() - 2);
    value.replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

// The first place where schema.table.* stands, or -1.
qsizetype SchemaQualifiedStarAt(const TTokenInfoList &Tokens)
{
    static constexpr int Pattern[] = {symIdent, symPoint, symIdent, symPoint, symStar};
    constexpr qsizetype length = qsizetype(std::size(Pattern));
    // The bound keeps i + k inside the list, and a list of fewer than five tokens is never
    // entered.
    for (qsizetype i = 0; i + length <= Tokens.size(); ++i) {
        bool matches = true;
        for (qsizetype k = 0; k < length && matches; ++k)
            matches = Tokens[i + k].InputSymbol == Pattern[k];
        if (matches)
            return i;
    }
    return -1;
}

} // namespace

// --- Statements ------------------------------------------------------------------------

bool TSQLiteParser::IsEmpty() const
{
    // Uses the same limit as the trimming of the parse cache, a blank and everything below it. The
    // loop stops at the first other character, so a long text costs little.
    for (QChar c : FSQL) {
        if (c.unicode() > u' ')
            return false;
    }
    return true;
}

// Null for an empty text and for one that gave no statement, such as a text that holds only a
// note. Callers cast the result straight away, since a dynamic_cast of null is null again.
const TSQLStmt *TSQLiteParser::FirstStmt() const
{
    if (IsEmpty() || SQLList().IsEmpty())
        return nullptr;
    return SQLList()[0];
}

// A WITH statement is stepped through until something else stands there, so with c as (select 1)
// delete from t gives the DELETE. The loop also ends on null, when a WITH has no statement under
// it.
const TSQLStmt *TSQLiteParser::MainStmt() const
{
    const TSQLStmt *stmt = FirstStmt();
    while (const auto *with = dynamic_cast<const TWithStmt *>(stmt))
        stmt = with->MainStmt();
    return stmt;
}

TSQLCommand TSQLiteParser::MainSQLCommand() const
{
    const TSQLStmt *stmt = MainStmt();
    return stmt ? stmt->SQLCommand() : scUnknown;
}

// Does not look under WITH, unlike MainSQLCommand. IsSimpleSelect, SplitSelectStatement and
// PostProcessBuilderOutput depend on this: a text that begins with WITH is no scSelect for them,
// so it is never cut at a FROM inside its WITH clause.
TSQLCommand TSQLiteParser::GetSQLCommand() const
{
    const TSQLStmt *stmt = FirstStmt();
    return stmt ? stmt->SQLCommand() : scUnknown;
}

bool TSQLiteParser::IsSelectSQL() const
{
    return MainSQLCommand() == scSelect;
}

bool TSQLiteParser::IsRollbackSQL() const
{
    return MainSQLCommand() == scRollback;
}

bool TSQLiteParser::IsAlterSQL() const
{
    return MainSQLCommand() == scAlterTable;
}

bool TSQLiteParser::IsExplainSQL() const
{
    return MainSQLCommand() == scExplain;
}

// The text must be a single statement that is itself a select; a compound under a WITH clause
// answers false.
bool TSQLiteParser::IsCompoundSelect() const
{
    if (IsEmpty() || SQLList().Count() != 1)
        return false;
    const auto *select = dynamic_cast<const TSelectStmt *>(SQLList()[0]);
    return select && !select->CompoundSelectCores().IsEmpty();
}

// Only the first statement is asked. The three kinds that can name a savepoint are unrelated
// casts, tried in turn; anything else gives a null string.
QString TSQLiteParser::GetSavepointName() const
{
    const TSQLStmt *stmt = FirstStmt();
    if (const auto *savepoint = dynamic_cast<const TSavepointStmt *>(stmt))
        return savepoint->SavepointName();
    if (const auto *release = dynamic_cast<const TReleaseStmt *>(stmt))
        return release->SavepointName();
    if (const auto *rollback = dynamic_cast<const TRollbackStmt *>(stmt))
        return rollback->SavepointName();
    return QString();
}

QString TSQLiteParser::GetDatabaseName() const
{
    const TSQLStmt *stmt = FirstStmt();
    if (const auto *detach = dynamic_cast<const TDetachStmt *>(stmt))
        return detach->DatabaseName();
    if (const auto *attach = dynamic_cast<const TAttachStmt *>(stmt))
        return attach->DatabaseName();
    return QString();
}

// Only an ATTACH as the first statement can give a key; for any other, or none, the array is null.
QByteArray TSQLiteParser::GetEncryptionKey() const
{
    if (const auto *attach = dynamic_cast<const TAttachStmt *>(FirstStmt()))
        return attach->EncryptionKey();
    return QByteArray();
}

bool TSQLiteParser::IsWithoutRowID() const
{
    const auto *table = dynamic_cast<const TCreateTableStmt *>(FirstStmt());
    return table && table->WithoutRowid();
}

bool TSQLiteParser::IsStrict() const
{
    const auto *table = dynamic_cast<const TCreateTableStmt *>(FirstStmt());
    return table && table->Strict();
}

QString TSQLiteParser::GetPrimaryKeyColumns() const
{
    const auto *table = dynamic_cast<const TCreateTableStmt *>(FirstStmt());
    if (!table)
        return QString();
    // Both forms of key give their columns quoted the same way; the column's name is
    // kept as it was written and may be quoted in any of SQLite's ways, or not at all.
    for (const auto &column : table->ColumnDefs()) {
        // A key on a column ends the search, since a table has only one primary key. The table's
        // own key list is read only when no column is marked: primary key(a, b) gives a;b.
        if (column->PrimaryKey())
            return Data::QuoteIdentifierIfNeeded(column->ColumnName());
    }
    QStringList columns;
    for (const auto &column : table->PrimaryKeyColumns())
        columns.append(Data::QuoteIdentifierIfNeeded(column->ColumnName()));
    return columns.join(u';');
}

// --- Queries ---------------------------------------------------------------------------

QString TSQLiteParser::GetOrderBy() const
{
    // Only a first statement that is itself a SELECT counts; one under WITH gives an empty text.
    const auto *select = dynamic_cast<const TSelectStmt *>(FirstStmt());
    if (!select)
        return QString();
    QStringList terms;
    for (const auto &term : select->OrderingTerms())
        terms.append(term->GetText());
    return terms.join(QStringLiteral(", "));
}

// Looks at every statement of the text, so it can be true while GetOrderBy is empty: select 1;
// select a from t order by a.
bool TSQLiteParser::HasOrderBy() const
{
    if (IsEmpty())
        return false;
    for (const auto &stmt : SQLList()) {
        const auto *select = dynamic_cast<const TSelectStmt *>(stmt.get());
        if (select && !select->OrderingTerms().IsEmpty())
            return true;
    }
    return false;
}

bool TSQLiteParser::HasExpressionColumns() const
{
    if (IsEmpty())
        return false;
    for (const auto &stmt : SQLList()) {
        const auto *select = dynamic_cast<const TSelectStmt *>(stmt.get());
        if (select && HasExpressionColumn(*select))
            return true;
    }
    return false;
}

// Joins are fine; anything that makes a row stand for more than one row of a table
// (DISTINCT, GROUP BY, compounds, subqueries, computed columns) is not.
bool TSQLiteParser::IsSimpleSelect() const
{
    // The questions to the tree come first; the ones below need the token list, which may cost a
    // second scan of the text.
    if (IsEmpty() || GetSQLCommand() != scSelect || HasExpressionColumns())
        return false;
    // The words count wherever they stand, inside a function call or a subquery too:
    // count(distinct a) is enough to answer false.
    for (int symbol : {symUNION, symDISTINCT, symGROUP, symINTERSECT, symEXCEPT}) {
        if (HasTokenSymbol(symbol))
            return false;
    }
    // Starting at 1 passes over the SELECT that opens the text. Any further one, in a subquery or
    // a second statement, answers false.
    return !HasTokenSymbol(symSELECT, 1);
}

void TSQLiteParser::SplitSelectStatement(QString &SelectClause, QString &SQLTail) const
{
    // Both results are cleared before the checks, so a text that is no SELECT leaves them empty
    // instead of holding what the caller had.
    SelectClause.clear();
    SQLTail.clear();
    if (IsEmpty() || GetSQLCommand() != scSelect)
        return;
    // Stands when no FROM is found: the whole text is the clause and the tail stays empty.
    SelectClause = FPreprocessedSQL;
    for (const TTokenInfo &token : Tokens()) {
        if (token.InputSymbol == symFROM) {
            // Token positions belong to the preprocessed text, so both halves must be cut from it
            // and not from FSQL. In select a from t the FROM is at 9, which gives "select a " with
            // its blank and "from t"; joined, they are the whole text again.
            SelectClause = FPreprocessedSQL.left(token.Position);
            SQLTail = FPreprocessedSQL.mid(token.Position);
            return;
        }
    }
}

// Adds to List without clearing it and visits only statements that are themselves selects. For
// select * from a, b; select * from a it appends a, b, a.
void TSQLiteParser::GetTableNames(QStringList &List) const
{
    if (IsEmpty())
        return;
    for (const auto &stmt : SQLList()) {
        if (const auto *select = dynamic_cast<const TSelectStmt *>(stmt.get()))
            AppendTablesOfSelect(*select, List);
    }
}

QString TSQLiteParser::GetFirstTableName() const
{
    QStringList names;
    GetTableNames(names);
    return names.isEmpty() ? QString() : names.first();
}

int TSQLiteParser::GetTableCount() const
{
    QStringList names;
    GetTableNames(names);
    // Repeats count: a table joined to itself makes 2.
    return int(names.size());
}

void TSQLiteParser::GetFieldInfo(TFieldInfoRecs &FieldInfoRecs, TTableInfoRecs &TableInfoRecs) const
{
    FieldInfoRecs.clear();
    TableInfoRecs.clear();
    if (IsEmpty() || SQLList().Count() != 1)
        return;
    const auto *select = dynamic_cast<const TSelectStmt *>(SQLList()[0]);
    if (!select || !select->SelectCore())
        return;
    const TSelectCore &core = *select->SelectCore();
    // The tables must be complete before the first column is looked at, because each column record
    // stores a position in this list.
    AddTableRecords(core.JoinSource(), TableInfoRecs);
    for (const auto &column : core.Columns()) {
        TColumnParts parts;
        // A skipped column leaves no gap, so the position of a record can be lower than that of
        // its column in the select.
        if (!ColumnParts(*column, parts))
            continue;
        TFieldInfoRec &record = FieldInfoRecs[AddFieldInfoRec(FieldInfoRecs)];
        // Field names and aliases are stored without quotes, while the table records hold names
        // quoted where needed.
        record.FieldName = Data::DequoteIdentifier(parts.Column);
        record.FieldAlias = Data::DequoteIdentifier(column->ColumnAlias());
        record.TableIndex = TableIndexOf(TableInfoRecs, parts.Schema, parts.Table);
    }
}

// The visual query builder writes schema.table.* for a column list, which SQLite does
// not read; the schema goes, one place at a time, each time parsing the shorter text.
QString TSQLiteParser::PostProcessBuilderOutput() const
{
    if (IsEmpty() || GetSQLCommand() != scSelect)
        return FormatSQLScript(FSQL);
    // current points at this parser until a place is found, then at the newest shortened one. This
    // parser may be shared through the cache, so it is never given the shorter text itself.
    const TSQLiteParser *current = this;
    std::unique_ptr<TSQLiteParser> shortened;
    for (qsizetype at = SchemaQualifiedStarAt(current->Tokens()); at >= 0;
         at = SchemaQualifiedStarAt(current->Tokens())) {
        const TTokenInfoList &tokens = current->Tokens();
        QString text = current->PreprocessedSQL();
        // Removes everything from the schema up to the table name, the dot and any blanks
        // included. In select main.t.* from main.t that is 5 characters at 7, leaving select t.*
        // from main.t; the second main.t has no star and stays.
        text.remove(tokens[at].Position, tokens[at + 2].Position - tokens[at].Position);
        auto next = std::make_unique<TSQLiteParser>();
        next->SetSQL(text);
        // Frees the previous shortened parser, and with it the list that tokens refers to. Nothing
        // may use current or tokens between this line and the next; text is a copy of its own.
        shortened = std::move(next);
        current = shortened.get();
    }
    return FormatSQLScript(current->SQL());
}

// --- Tokens ----------------------------------------------------------------------------

bool TSQLiteParser::HasTokenSymbol(int Symbol, qsizetype From) const
{
    // Works on a text that failed to parse too, as far as the parse read it; SetSQL uses that to
    // look for refused tokens. A From past the end answers false.
    const TTokenInfoList &tokens = Tokens();
    for (qsizetype i = From; i < tokens.size(); ++i) {
        if (tokens[i].InputSymbol == Symbol)
            return true;
    }
    return false;
}

bool TSQLiteParser::IsLoadExtension() const
{
    for (const TTokenInfo &token : Tokens()) {
        if (IsLoadExtensionCall(token))
            return true;
    }
    return false;
}

void TSQLiteParser::GetParams(QStringList &Params) const
{
    for (const TTokenInfo &token : Tokens()) {
        // The text as written is taken, so the prefix and case of :c are kept. Going by tokens, a
        // :c inside a string literal is not a parameter.
        if (token.InputSymbol == symBindParam)
            Params.append(token.CurrentString);
    }
}

// load_extension('file') or load_extension('file', 'entry'); only literal arguments
// say what will be loaded.
void TSQLiteParser::GetExtensionInfo(TExtensionList &Extensions) const
{
    const TTokenInfoList &tokens = Tokens();
    // Both helpers check the index, so looking up to five tokens ahead near the end of the list
    // answers false instead of reading past it.
    const auto isText = [&tokens](qsizetype Index, QLatin1StringView Text) {
        return Index < tokens.size() && tokens[Index].CurrentString == Text;
    };
    const auto isLiteral = [&tokens](qsizetype Index) {
        return Index < tokens.size() && tokens[Index].InputSymbol == symStringLiteral;
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // From the name at i, the parenthesis is at i + 1 and the file at i + 2. A file given as a
        // parameter or a column is no literal, and the call is passed over.
        if (!IsLoadExtensionCall(tokens[i]) || !isText(i + 1, QLatin1StringView("("))
            || !isLiteral(i + 2))
            continue;
        auto extension = std::make_unique<TSQLiteExtension>();
        extension->SetFileName(StringLiteralValue(tokens[i + 2].CurrentString));
        // The entry point is at i + 4, after the comma, and counts only when the closing
        // parenthesis follows at once: in 'entry' || x the literal is just a part of the name, so
        // none is set.
        if (isText(i + 3, QLatin1StringView(",")) && isLiteral(i + 4) && isText(i + 5, QLatin1StringView(")")))
            extension->SetEntryPoint(StringLiteralValue(tokens[i + 4].CurrentString));
        extension->SetAuto(false);
        Extensions.Add(extension); // an equal one listed already: ours goes with the scope
    }
}

} // namespace Jorv::SQLite3
