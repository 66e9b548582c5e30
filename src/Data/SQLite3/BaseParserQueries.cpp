/*
 * Recursive-descent rules that turn the token stream into statement trees. A rule looks at
 * FCurrentInputSymbol, and at times further ahead, consumes its tokens with ConsumeIf, Expect or
 * Get, and hands its node back as a unique_ptr that the caller stores in its own node. The shared
 * state is the input position, so the parts of a statement must be read in source order, and the
 * text of a token must be taken with LookAheadString before that token is consumed. After SynError
 * a rule returns a partly filled node or null, so a tree built from bad input can have gaps.
 */
#include "Data/SQLite3/BaseParser.h"

#include "Data/SQLite3/SQLClassesDataChange.h"
#include "Data/SQLite3/SQLClassesSelect.h"

// The rules that read queries and data changes: WITH, SELECT with its compound
// operators, result columns, FROM lists with joins, table-valued functions and
// subqueries, VALUES, ORDER BY and LIMIT, INSERT and REPLACE with upserts, UPDATE,
// DELETE and RETURNING. They fill the query and data-change nodes directly.
//
// An alias may be written without AS, and then only the word itself tells an alias from
// the clause that follows; each place that takes a bare alias has its list of words that
// can follow it instead (a table alias called "left" therefore needs AS).
//
// Subqueries nest through expressions, FROM items and common table expressions. Every
// such cycle passes through select_stmt, with_stmt or table_or_subquery, which take a
// level of the parser's depth guard as the expression rules do, so that no nesting of
// queries can run the stack out; keep the frames of these rules small for that reason.
//
// Example:
//     "SELECT a x FROM t LEFT JOIN u USING (id)"
//     -> TSelectStmt { SelectCore { Columns [a alias x],
//                                   JoinSource { t, Joins [LEFT JOIN u USING (id)] } } }

namespace Jorv::SQLite3 {

namespace {

// Words that follow a FROM item or a result column rather than naming its alias.
bool EndsSourceOrColumn(int Symbol)
{
    switch (Symbol) {
    case symLIMIT: case symOFFSET: case symJOIN: case symLEFT: case symRIGHT: case symFULL:
    case symCROSS: case symINNER: case symNATURAL: case symOUTER: case symWHERE: case symGROUP:
    case symORDER: case symON: case symUNION: case symEXCEPT: case symINTERSECT: case symWINDOW:
        return true;
    default:
        return false;
    }
}

// FROM ends a result column but is not in the shared list, because no second FROM can follow a
// FROM item.
bool EndsResultColumn(int Symbol)
{
    return Symbol == symFROM || EndsSourceOrColumn(Symbol);
}

// USING can follow a joined item, as in "JOIN (SELECT 1) USING (id)", so it must not be taken as
// the subquery's alias.
bool EndsSubquery(int Symbol)
{
    return Symbol == symUSING || EndsSourceOrColumn(Symbol);
}

// Adds the first words of NOT INDEXED and INDEXED BY, which table_or_subquery reads after the
// alias of a table but not after that of a subquery.
bool EndsTable(int Symbol)
{
    return Symbol == symNOT || Symbol == symINDEXED || EndsSubquery(Symbol);
}

// Only ORDER BY and LIMIT are read after RETURNING, so this list stands alone instead of building
// on EndsSourceOrColumn.
bool EndsReturningTerm(int Symbol)
{
    return Symbol == symORDER || Symbol == symLIMIT || Symbol == symOFFSET;
}

// Keeps the loop in join_clause going. The set must match what join_op can read, and each word in
// it must also be in EndsSourceOrColumn; otherwise "t LEFT JOIN u" could take LEFT as the alias of
// t.
bool StartsJoin(int Symbol)
{
    switch (Symbol) {
    case symComma: case symNATURAL: case symCROSS: case symINNER: case symLEFT: case symRIGHT:
    case symFULL: case symOUTER: case symJOIN:
        return true;
    default:
        return false;
    }
}

// The words after "(" in a FROM list that begin a join rather than name its first table.
bool IsJoinWord(int Symbol)
{
    return Symbol != symComma && StartsJoin(Symbol);
}

// The conflict actions that may follow OR, as in "INSERT OR IGNORE" or "UPDATE OR FAIL".
bool IsConflictWord(int Symbol)
{
    switch (Symbol) {
    case symROLLBACK: case symABORT: case symREPLACE: case symFAIL: case symIGNORE:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Small steps -----------------------------------------------------------------------

bool TSQLiteBaseParser::ConsumeIf(int Symbol)
{
    // On a match the input has already moved on when this returns, so a caller that needs the
    // word's text has to fetch it first, as insert_stmt does with its kind.
    if (FCurrentInputSymbol != Symbol)
        return false;
    Get();
    return true;
}

void TSQLiteBaseParser::ReadParenthesisedNames(QStringList &Names)
{
    Expect(symOpenParen);
    ReadNameList(Names);
    Expect(symCloseParen);
}

// The result tells whether AS was written, not whether an alias was found: "t AS x" gives x and
// true, "t x" gives x and false, and a lone "t" leaves Alias untouched and gives false. Callers
// store the flag with SetUseAs, which keeps the two spellings apart.
bool TSQLiteBaseParser::ReadAlias(QString &Alias, bool (*EndsItem)(int Symbol))
{
    // After AS the next word can only be the alias, so EndsItem is not asked.
    if (ConsumeIf(symAS)) {
        Alias = name();
        return true;
    }
    if (NameAhead() && !EndsItem(FCurrentInputSymbol))
        Alias = name();
    return false;
}

// Extends Kind, which already holds the verb, with the words as they are read: "UPDATE" followed
// by OR IGNORE becomes "UPDATE OR IGNORE". Without OR, Kind stays as it was.
void TSQLiteBaseParser::ReadOrConflict(QString &Kind, int ErrorCode)
{
    if (FCurrentInputSymbol != symOR)
        return;
    Kind += u' ' + LookAheadString();
    Get();
    // A wrong word after OR is reported but not consumed, and Kind then ends in OR.
    if (!IsConflictWord(FCurrentInputSymbol)) {
        SynError(ErrorCode);
        return;
    }
    Kind += u' ' + LookAheadString();
    Get();
}

// SELECT, UPDATE and DELETE end alike. In LIMIT's comma form the first expression is the
// offset; both are kept in the order written, and the separator says which form it was.
template <class TStmt>
void TSQLiteBaseParser::ReadOrderByAndLimit(TStmt &Stmt)
{
    // TStmt needs no common base class, only OrderingTerms() and the four limit and offset
    // setters. The body is in this source file, so a call from another one would need an explicit
    // instantiation.
    if (ConsumeIf(symORDER)) {
        Expect(symBY);
        do
            Stmt.OrderingTerms().Add(ordering_term());
        while (ConsumeIf(symComma));
    }
    if (FCurrentInputSymbol != symLIMIT)
        return;
    // "LIMIT 5, 10" gives LimitExpr 5, Offset "," and OffsetExpr 10, which means skip 5 rows and
    // return 10. "LIMIT 10 OFFSET 5" gives LimitExpr 10 and OffsetExpr 5 for the same rows, so a
    // reader of the tree must check the separator before using either number.
    Stmt.SetLimit(LookAheadString());
    Get();
    Stmt.SetLimitExpr(expr());
    if (FCurrentInputSymbol == symOFFSET || FCurrentInputSymbol == symComma) {
        Stmt.SetOffset(LookAheadString());
        Get();
        Stmt.SetOffsetExpr(expr());
    }
}

// --- WITH ------------------------------------------------------------------------------

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::select_or_with()
{
    // Used wherever a query may bring its own WITH: the body of a common table expression, a
    // subquery in FROM and the source of an INSERT.
    if (FCurrentInputSymbol == symWITH)
        return with_stmt();
    return select_stmt();
}

std::unique_ptr<TWithStmt> TSQLiteBaseParser::with_stmt()
{
    auto with = std::make_unique<TWithStmt>();
    const TDepthGuard depth(*this);
    // Past the depth limit the node goes back empty and no token is consumed, which ends the
    // recursion here.
    if (depth.TooDeep())
        return with;
    Expect(symWITH);
    if (ConsumeIf(symRECURSIVE))
        with->SetRecursive(true);
    do {
        TCte *cte = with->Ctes().AddNew();
        cte->SetCteTableName(cte_table_name());
        Expect(symAS);
        // With neither wording both flags stay unset, so "no hint given" remains distinct from
        // MATERIALIZED and NOT MATERIALIZED.
        if (ConsumeIf(symMATERIALIZED)) {
            cte->SetMaterialized(true);
        } else if (ConsumeIf(symNOT)) {
            Expect(symMATERIALIZED);
            cte->SetNotMaterialized(true);
        }
        Expect(symOpenParen);
        cte->SetSelectStmt(select_or_with());
        Expect(symCloseParen);
    } while (ConsumeIf(symComma));
    with->SetMainStmt(WithMainStatement());
    return with;
}

// Picks the statement that the common table expressions serve. VALUES goes to select_stmt along
// with SELECT because select_core reads both. Any other symbol gives an error and null, which
// with_stmt stores as the main statement.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::WithMainStatement()
{
    switch (FCurrentInputSymbol) {
    case symDELETE:
        return delete_stmt();
    case symUPDATE:
        return update_stmt();
    case symINSERT: case symREPLACE:
        return insert_stmt();
    case symSELECT: case symVALUES:
        return select_stmt();
    case symWITH:
        return with_stmt();
    default:
        SynError(221);
        return nullptr;
    }
}

// Reads "t" or "t(a, b)"; without parentheses Columns stays empty.
std::unique_ptr<TCteTableName> TSQLiteBaseParser::cte_table_name()
{
    auto tableName = std::make_unique<TCteTableName>();
    tableName->SetTableName(name());
    if (FCurrentInputSymbol == symOpenParen)
        ReadParenthesisedNames(tableName->Columns());
    return tableName;
}

// --- SELECT ----------------------------------------------------------------------------

std::unique_ptr<TSelectStmt> TSQLiteBaseParser::select_stmt()
{
    auto select = std::make_unique<TSelectStmt>();
    const TDepthGuard depth(*this);
    if (depth.TooDeep())
        return select;
    select->SetSelectCore(select_core());
    // Compound parts are kept as a flat list in source order, not as a tree: "SELECT 1 UNION
    // SELECT 2 EXCEPT SELECT 3" gives the core for 1 and then the entries (UNION, 2) and (EXCEPT,
    // 3). SQLite groups such operators from left to right, so the order of the list carries the
    // meaning.
    while (FCurrentInputSymbol == symUNION || FCurrentInputSymbol == symINTERSECT
           || FCurrentInputSymbol == symEXCEPT) {
        // The operator needs its own statement. C++ does not fix the order in which arguments are
        // evaluated, so with both calls inside AddNew the core could be read before its operator.
        QString compoundOperator = compound_operator();
        select->CompoundSelectCores().AddNew(compoundOperator, select_core());
    }
    // Read after the loop, so ORDER BY and LIMIT belong to the whole compound and not to its last
    // core.
    ReadOrderByAndLimit(*select);
    return select;
}

QString TSQLiteBaseParser::compound_operator()
{
    QString text = LookAheadString();
    switch (FCurrentInputSymbol) {
    case symUNION:
        Get();
        // ALL is accepted only after UNION, and the two words become the one operator text "UNION
        // ALL".
        if (FCurrentInputSymbol == symALL) {
            text += u' ' + LookAheadString();
            Get();
        }
        return text;
    case symINTERSECT: case symEXCEPT:
        Get();
        return text;
    default:
        SynError(213);
        return QString();
    }
}

// Reads one part of a compound, either VALUES rows or a SELECT up to its WINDOW clause, and leaves
// ORDER BY and LIMIT to select_stmt. If neither word is there it returns null, which select_stmt
// stores like any other core.
std::unique_ptr<TSelectCore> TSQLiteBaseParser::select_core()
{
    if (ConsumeIf(symVALUES)) {
        auto core = std::make_unique<TSelectCore>();
        do {
            Expect(symOpenParen);
            // "VALUES (1, 2), (3, 4)" gives two rows of two expressions each. Row lengths are not
            // compared here.
            TExprList *row = core->Values().AddNew();
            do
                row->Add(expr());
            while (ConsumeIf(symComma));
            Expect(symCloseParen);
        } while (ConsumeIf(symComma));
        return core;
    }
    if (!ConsumeIf(symSELECT)) {
        SynError(196);
        return nullptr;
    }
    auto core = std::make_unique<TSelectCore>();
    if (ConsumeIf(symDISTINCT))
        core->SetDistinct(true);
    else if (ConsumeIf(symALL))
        core->SetAll(true);
    do
        core->Columns().Add(result_column());
    while (ConsumeIf(symComma));
    // The optional clauses are tried once each in this fixed order. A clause out of place, such as
    // WHERE after GROUP BY, is not consumed and stays in the input for the calling rule.
    if (ConsumeIf(symFROM))
        core->SetJoinSource(join_clause());
    if (ConsumeIf(symWHERE))
        core->SetWhere(expr());
    if (ConsumeIf(symGROUP)) {
        Expect(symBY);
        do
            core->GroupByTerms().Add(expr());
        while (ConsumeIf(symComma));
    }
    // SQLite takes HAVING without GROUP BY too: the whole result is then one group.
    if (ConsumeIf(symHAVING))
        core->SetHaving(expr());
    if (ConsumeIf(symWINDOW)) {
        do {
            // The name comes before the definition in "WINDOW w AS (...)", so it is held until
            // window_defn has made the node that carries it.
            QString windowName = name();
            Expect(symAS);
            TWindowDefn *window = core->WindowDefns().Add(window_defn());
            window->SetName(windowName);
        } while (ConsumeIf(symComma));
    }
    return core;
}

std::unique_ptr<TResultColumn> TSQLiteBaseParser::result_column()
{
    // SELECT FROM t: the missing column is reported, and FROM is still read as FROM.
    if (FCurrentInputSymbol == symFROM)
        SynError(1);
    auto column = std::make_unique<TResultColumn>();
    // A plain star returns before the alias step, so a word after it is never read as its alias.
    if (ConsumeIf(symStar)) {
        column->SetAll(true);
        return column;
    }
    // "t.*" has to be recognised before expr() is tried. It sets the same All flag as "*", and the
    // table name tells the two apart.
    if (StarColumnAhead()) {
        column->SetTableName(name());
        Expect(symPoint);
        Expect(symStar);
        column->SetAll(true);
    } else {
        column->SetExpr(expr());
    }
    QString alias;
    column->SetUseAs(ReadAlias(alias, EndsResultColumn));
    column->SetColumnAlias(alias);
    return column;
}

// --- FROM ------------------------------------------------------------------------------

std::unique_ptr<TJoinSource> TSQLiteBaseParser::join_clause()
{
    auto source = std::make_unique<TJoinSource>();
    source->SetSingleSource(table_or_subquery());
    // The joins form a flat list in source order: "a, b JOIN c" gives the single source a and then
    // the entries (",", b) and ("JOIN", c).
    while (StartsJoin(FCurrentInputSymbol)) {
        QString joinOp = join_op();
        std::unique_ptr<TSingleSource> single = table_or_subquery();
        std::unique_ptr<TJoinConstraint> constraint;
        // ON is read only after a join operator, never after the first item. In "INSERT INTO t
        // SELECT a FROM u ON CONFLICT DO NOTHING" it therefore stays in the input, and insert_stmt
        // takes it as the start of the upsert.
        if (FCurrentInputSymbol == symON || FCurrentInputSymbol == symUSING)
            constraint = join_constraint();
        source->Joins().AddNew(joinOp, std::move(single), std::move(constraint));
    }
    return source;
}

// Builds the operator text from its words with single spaces, whatever the spacing in the source:
// NATURAL LEFT OUTER JOIN is gathered word by word with a space after each, and the last space is
// trimmed at the end. A comma is returned as it is.
QString TSQLiteBaseParser::join_op()
{
    if (ConsumeIf(symComma))
        return QStringLiteral(",");
    QString text;
    const auto takeWord = [this, &text] {
        text += LookAheadString() + u' ';
        Get();
    };
    const bool natural = FCurrentInputSymbol == symNATURAL;
    if (natural)
        takeWord();
    switch (FCurrentInputSymbol) {
    case symCROSS: case symINNER: case symOUTER:
        takeWord();
        break;
    case symLEFT: case symRIGHT: case symFULL:
        takeWord();
        // OUTER is optional after LEFT, RIGHT and FULL, and is kept only if written, so "LEFT
        // JOIN" and "LEFT OUTER JOIN" stay distinct.
        if (FCurrentInputSymbol == symOUTER)
            takeWord();
        break;
    case symJOIN:
        break;
    default:
        if (natural)
            SynError(199);
        break;
    }
    if (FCurrentInputSymbol == symJOIN)
        takeWord();
    else
        SynError(symJOIN);
    return text.trimmed();
}

// The kind is the keyword as read, and it tells which part is filled: Expr for ON, Columns for
// USING.
std::unique_ptr<TJoinConstraint> TSQLiteBaseParser::join_constraint()
{
    auto constraint = std::make_unique<TJoinConstraint>();
    if (FCurrentInputSymbol == symON) {
        constraint->SetKind(LookAheadString());
        Get();
        constraint->SetExpr(expr());
    } else if (FCurrentInputSymbol == symUSING) {
        constraint->SetKind(LookAheadString());
        Get();
        ReadParenthesisedNames(constraint->Columns());
    } else {
        SynError(198);
    }
    return constraint;
}

// Reads one FROM item, trying the forms in turn: parentheses, then a table-valued function, then a
// plain table. It returns null when the depth limit is reached or no item can start here, and
// join_clause stores that null as the source.
std::unique_ptr<TSingleSource> TSQLiteBaseParser::table_or_subquery()
{
    const TDepthGuard depth(*this);
    if (depth.TooDeep())
        return nullptr;

    if (ConsumeIf(symOpenParen)) {
        auto select = std::make_unique<TSingleSourceSelect>();
        // A second parenthesis goes through join_clause and so comes back to this rule. "((SELECT
        // 1))" gives an outer TSingleSourceSelect holding a join source, whose single source is
        // another TSingleSourceSelect holding the query.
        if (FCurrentInputSymbol == symOpenParen) {
            select->SetJoinSource(join_clause());
        } else if (SubqueryAhead()) {
            select->SetSelectStmt(select_or_with());
        } else if (NameAhead() && !IsJoinWord(FCurrentInputSymbol)) {
            select->SetJoinSource(join_clause());
        } else {
            SynError(1);
            return nullptr;
        }
        Expect(symCloseParen);
        QString alias;
        select->SetUseAs(ReadAlias(alias, EndsSubquery));
        select->SetSelectAlias(alias);
        return select;
    }

    // Calls are tested before tables because both begin with a name. The answer is kept in a
    // variable since reading the schema name moves the input on.
    const bool call = CallAhead();
    if (call || SchemaCallAhead()) {
        auto function = std::make_unique<TSingleSourceFunction>();
        if (!call) {
            function->SetDatabaseName(name());
            Expect(symPoint);
        }
        // For "main.f(1)" the schema has been taken off by now and expr() reads just "f(1)";
        // without a schema it reads the call from its first word.
        function->SetExpr(expr());
        QString alias;
        function->SetUseAs(ReadAlias(alias, EndsTable));
        function->SetFunctionAlias(alias);
        return function;
    }

    if (!NameAhead()) {
        SynError(1);
        return nullptr;
    }
    auto table = std::make_unique<TSingleSourceTable>();
    QString databaseName;
    QString tableName;
    ReadQualifiedName(databaseName, tableName);
    table->SetDatabaseName(databaseName);
    table->SetTableName(tableName);
    QString alias;
    table->SetUseAs(ReadAlias(alias, EndsTable));
    table->SetTableAlias(alias);
    if (ConsumeIf(symINDEXED)) {
        Expect(symBY);
        table->SetIndexedBy(name());
    } else if (ConsumeIf(symNOT)) {
        Expect(symINDEXED);
        table->SetNotIndexed(true);
    }
    return table;
}

// --- INSERT ----------------------------------------------------------------------------

std::unique_ptr<TInsertStmt> TSQLiteBaseParser::insert_stmt()
{
    auto insert = std::make_unique<TInsertStmt>();
    // Taken before ConsumeIf moves past the verb. It is the start of the kind, such as "INSERT OR
    // REPLACE"; the REPLACE verb takes no OR part.
    QString kind = LookAheadString();
    if (ConsumeIf(symREPLACE)) {
        insert->SetInsertKind(kind);
    } else if (ConsumeIf(symINSERT)) {
        ReadOrConflict(kind, 223);
        insert->SetInsertKind(kind);
    } else {
        SynError(224);
    }
    Expect(symINTO);
    QString databaseName;
    QString tableName;
    ReadQualifiedName(databaseName, tableName);
    insert->SetDatabaseName(databaseName);
    insert->SetTableName(tableName);
    if (ConsumeIf(symAS))
        insert->SetAlias(name());
    // DEFAULT VALUES is looked for before a column list, so it is accepted only directly after the
    // table name or its alias.
    if (ConsumeIf(symDEFAULT)) {
        Expect(symVALUES);
        insert->SetDefaultValues(true);
    } else {
        if (FCurrentInputSymbol == symOpenParen)
            ReadParenthesisedNames(insert->Columns());
        insert->SetSelectStmt(select_or_with());
    }
    // One INSERT may carry several ON CONFLICT clauses; they are kept in source order and must all
    // come before RETURNING.
    while (FCurrentInputSymbol == symON)
        insert->UpsertClauses().Add(upsert_clause());
    if (FCurrentInputSymbol == symRETURNING)
        insert->SetReturningClause(returning_clause());
    return insert;
}

std::unique_ptr<TUpsertClause> TSQLiteBaseParser::upsert_clause()
{
    Expect(symON);
    Expect(symCONFLICT);
    auto upsert = std::make_unique<TUpsertClause>();
    if (ConsumeIf(symOpenParen)) {
        // The list is created only when a target is written, so "ON CONFLICT DO NOTHING" leaves it
        // unset. It has to exist before the loop below adds to it.
        upsert->SetIndexedColumns(std::make_unique<TIndexColumnList>());
        do {
            TIndexedColumnParts column = indexed_column();
            upsert->IndexedColumns()->AddNew(std::move(column.Expr), column.ColumnName,
                                             column.Collation, column.OrderWord);
        } while (ConsumeIf(symComma));
        Expect(symCloseParen);
        // Up to two WHERE clauses can occur. In "ON CONFLICT (a) WHERE b > 0 DO UPDATE SET c = 1
        // WHERE d < 5" the first limits the conflict target and goes to ConflictWhereExpr, while
        // the second limits the update and goes to UpdateWhereExpr. The first is read only after a
        // target in parentheses.
        if (ConsumeIf(symWHERE))
            upsert->SetConflictWhereExpr(expr());
    }
    Expect(symDO);
    if (ConsumeIf(symNOTHING)) {
        upsert->SetNothing(true);
    } else if (ConsumeIf(symUPDATE)) {
        upsert->SetNothing(false);
        Expect(symSET);
        upsert->SetUpdateList(std::make_unique<TUpdateItemList>());
        do
            upsert->UpdateList()->Add(update_item());
        while (ConsumeIf(symComma));
        if (ConsumeIf(symWHERE))
            upsert->SetUpdateWhereExpr(expr());
    } else {
        SynError(207);
    }
    return upsert;
}

// --- UPDATE and DELETE -----------------------------------------------------------------

std::unique_ptr<TUpdateItem> TSQLiteBaseParser::update_item()
{
    auto item = std::make_unique<TUpdateItem>();
    // The flag keeps "(a) = 1" apart from "a = 1", since both give a single column.
    if (FCurrentInputSymbol == symOpenParen) {
        item->SetUseColumnList(true);
        ReadParenthesisedNames(item->Columns());
    } else {
        item->Columns().append(name());
    }
    Expect(symEqual);
    // The right side is one expression even for a column list: "(a, b) = (1, 2)" gives two Columns
    // but one entry in Values, so the two lists can't be paired by index.
    item->Values().Add(expr());
    return item;
}

// Reads the clauses in the order SET, FROM, WHERE, RETURNING, then ORDER BY and LIMIT. The item
// rule update_item is shared with upsert_clause.
std::unique_ptr<TUpdateStmt> TSQLiteBaseParser::update_stmt()
{
    QString kind = LookAheadString();
    Expect(symUPDATE);
    auto update = std::make_unique<TUpdateStmt>();
    ReadOrConflict(kind, 222);
    update->SetUpdateKind(kind);
    update->SetQualifiedTableName(qualified_table_name());
    Expect(symSET);
    do
        update->UpdateList().Add(update_item());
    while (ConsumeIf(symComma));
    if (ConsumeIf(symFROM))
        update->SetJoinSource(join_clause());
    if (ConsumeIf(symWHERE))
        update->SetWhereExpression(expr());
    if (FCurrentInputSymbol == symRETURNING)
        update->SetReturningClause(returning_clause());
    ReadOrderByAndLimit(*update);
    return update;
}

std::unique_ptr<TDeleteStmt> TSQLiteBaseParser::delete_stmt()
{
    Expect(symDELETE);
    Expect(symFROM);
    auto deleteStmt = std::make_unique<TDeleteStmt>();
    deleteStmt->SetQualifiedTableName(qualified_table_name());
    if (ConsumeIf(symWHERE))
        deleteStmt->SetWhereExpression(expr());
    // RETURNING comes before ORDER BY and LIMIT, as in UPDATE, which is why EndsReturningTerm has
    // to stop an alias at those words.
    if (FCurrentInputSymbol == symRETURNING)
        deleteStmt->SetReturningClause(returning_clause());
    ReadOrderByAndLimit(*deleteStmt);
    return deleteStmt;
}

// Here an alias needs AS, and INDEXED BY and NOT INDEXED may both follow.
std::unique_ptr<TQualifiedTableName> TSQLiteBaseParser::qualified_table_name()
{
    auto table = std::make_unique<TQualifiedTableName>();
    QString databaseName;
    QString tableName;
    ReadQualifiedName(databaseName, tableName);
    table->SetDatabaseName(databaseName);
    table->SetTableName(tableName);
    if (ConsumeIf(symAS))
        table->SetAlias(name());
    if (ConsumeIf(symINDEXED)) {
        Expect(symBY);
        table->SetIndexedBy(name());
    }
    if (ConsumeIf(symNOT)) {
        Expect(symINDEXED);
        table->SetNotIndexed(true);
    }
    return table;
}

// --- RETURNING -------------------------------------------------------------------------

std::unique_ptr<TReturningClause> TSQLiteBaseParser::returning_clause()
{
    Expect(symRETURNING);
    auto returning = std::make_unique<TReturningClause>();
    do
        returning->ReturningTerms().Add(returning_term());
    while (ConsumeIf(symComma));
    return returning;
}

std::unique_ptr<TReturningTerm> TSQLiteBaseParser::returning_term()
{
    auto term = std::make_unique<TReturningTerm>();
    // As in result_column, a star stands alone and takes no alias; there is no "t.*" form here.
    if (ConsumeIf(symStar)) {
        term->SetAll(true);
        return term;
    }
    term->SetExpr(expr());
    QString alias;
    term->SetUseAs(ReadAlias(alias, EndsReturningTerm));
    term->SetColumnAlias(alias);
    return term;
}

} // namespace Jorv::SQLite3
