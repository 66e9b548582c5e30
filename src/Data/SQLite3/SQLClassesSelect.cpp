/*
 * Turns query nodes back into SQL text by having each node write itself and its children into one
 * shared builder. A statement writes its cores, a core its columns, sources and conditions, and so
 * on down to names and expressions, so the column at which a child starts depends on what its
 * parents have already written. Optional parts are recognized by a null pointer, an empty string,
 * an empty list or a flag, and then leave no trace. The setters for child nodes take ownership and
 * pass the change through ReplaceOwned.
 */
#include "Data/SQLite3/SQLClassesSelect.h"

#include "Data/SQLite3/SQLClassesLayout.h"
#include "System/UnicodeTools.h"

// The query side of the syntax tree. Clause keywords are padded to seven characters
// ("FROM   ", "WHERE  ", "HAVING "), so that clause contents line up at column 7; a
// list of several result columns puts each on a line of its own under that column:
//
//     SELECT
//            [a],
//            [b]
//     FROM   [t]
//     WHERE  [a] > 1
//
// Child texts that span several lines are indented under the place where they start.
// LIMIT and OFFSET keep the letter case they were written in: they are stored as
// written, like the comma of LIMIT's comma form, rather than as keywords.

namespace Jorv::SQLite3 {

namespace {

// Both keywords are nine characters long with their double blank, and one more blank follows,
// hence 10. A change to either spelling has to change this number too.
constexpr int ClauseListIndent = 10; // under the first term after "GROUP  BY" and "ORDER  BY"
constexpr int ValuesRowIndent = 7;   // under the first row after "VALUES "

QString Blanks(int Count)
{
    return SpaceString(Count);
}

// An empty list would give "()", which SQLite rejects after USING or a table name, so callers test
// for names first.
void AppendNameList(TSQLBuilder &Builder, const QStringList &Names)
{
    Builder.Append(QStringLiteral("("));
    for (qsizetype i = 0; i < Names.size(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        Builder.AppendIdentifier(Names[i]);
    }
    Builder.Append(QStringLiteral(")"));
}

// The alias of a source; the table's alias is a name, the others are written as stored.
void AppendSourceAlias(TSQLBuilder &Builder, const QString &Alias, bool UseAs, bool AsName)
{
    if (Alias.isEmpty())
        return;
    Builder.Append(QStringLiteral(" "));
    if (UseAs)
        Builder.AppendKeyword(QStringLiteral("AS "));
    if (AsName)
        Builder.AppendIdentifier(Alias);
    else
        Builder.Append(Alias);
}

// GROUP BY and ORDER BY: one term on the keyword's line, several on lines of their own.
template <class List>
void AppendTermList(TSQLBuilder &Builder, const List &Terms, const QString &Separator)
{
    // An empty list writes nothing here, so callers test for terms before they write the keyword;
    // otherwise GROUP BY or ORDER BY would stand alone.
    if (Terms.Count() == 1) {
        Builder.Append(QStringLiteral(" "));
        Builder.Write(Terms[0]);
        return;
    }
    for (qsizetype i = 0; i < Terms.Count(); ++i) {
        if (i > 0)
            Builder.Append(Separator);
        AppendNewLine(Builder);
        Builder.Append(Blanks(ClauseListIndent));
        Builder.Write(Terms[i]);
    }
}

} // namespace

// --- TSelectStmt -----------------------------------------------------------------------

TSelectStmt::TSelectStmt()
    : TSQLStmt(scSelect)
{}

TSelectStmt::~TSelectStmt() = default;

void TSelectStmt::SetSelectCore(std::unique_ptr<TSelectCore> Value)
{
    ReplaceOwned(FSelectCore, std::move(Value));
}

void TSelectStmt::SetLimitExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FLimitExpr, std::move(Value));
}

void TSelectStmt::SetOffsetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FOffsetExpr, std::move(Value));
}

// ORDER BY and LIMIT apply to the whole compound in SQLite, not to its last SELECT, so they are
// kept in the statement and written after all the cores.
void TSelectStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.Write(FSelectCore.get());
    for (const auto &compound : FCompoundSelectCores) {
        AppendNewLine(Builder);
        Builder.Write(*compound);
    }
    if (!FOrderingTerms.IsEmpty()) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("ORDER  BY"));
        AppendTermList(Builder, FOrderingTerms, QStringLiteral(","));
    }
    // The stored words decide, not the expressions: a limit expression whose FLimit is empty is
    // not written.
    if (!FLimit.isEmpty() || !FOffset.isEmpty()) {
        AppendNewLine(Builder);
        if (!FLimit.isEmpty()) {
            Builder.Append(FLimit);
            Builder.Append(QStringLiteral(" "));
            AppendAligned(Builder, FLimitExpr.get());
            // The break belongs between the two parts only. With OFFSET alone, the line was
            // already started above.
            if (!FOffset.isEmpty())
                AppendNewLine(Builder);
        }
        // In the comma form FOffset holds the comma. LIMIT with 5, then a comma with 10, is read
        // by SQLite as skipping five rows and returning ten, so FLimitExpr then holds the number
        // to skip.
        if (!FOffset.isEmpty()) {
            Builder.Append(FOffset);
            Builder.Append(QStringLiteral(" "));
            AppendAligned(Builder, FOffsetExpr.get());
        }
    }
}

// --- TSelectCore -----------------------------------------------------------------------

TSelectCore::TSelectCore() = default;
TSelectCore::~TSelectCore() = default;

void TSelectCore::SetJoinSource(std::unique_ptr<TJoinSource> Value)
{
    ReplaceOwned(FJoinSource, std::move(Value));
}

void TSelectCore::SetWhere(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FWhere, std::move(Value));
}

void TSelectCore::SetHaving(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FHaving, std::move(Value));
}

void TSelectCore::WriteValues(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("VALUES "));
    for (qsizetype row = 0; row < FValues.Count(); ++row) {
        // Later rows start under the first one: (1, 2) and (3, 4) give "VALUES (1, 2), " and, on
        // the next line, seven blanks and "(3, 4)".
        if (row > 0) {
            Builder.Append(QStringLiteral(", "));
            AppendNewLine(Builder);
            Builder.Append(Blanks(ValuesRowIndent));
        }
        Builder.Append(QStringLiteral("("));
        const TExprList &expressions = *FValues[row];
        for (qsizetype i = 0; i < expressions.Count(); ++i) {
            if (i > 0)
                Builder.Append(QStringLiteral(", "));
            Builder.Write(expressions[i]);
        }
        Builder.Append(QStringLiteral(")"));
    }
}

void TSelectCore::WriteText(TSQLBuilder &Builder) const
{
    // A core with value rows is a VALUES clause and nothing else; columns, sources and conditions
    // stored beside them are not written.
    if (!FValues.IsEmpty()) {
        WriteValues(Builder);
        return;
    }

    // The length of this text is also the indent of a column list: 7 for a plain SELECT, 11 with
    // ALL, 16 with DISTINCT. The words must therefore be complete before the columns are written.
    QString head = QStringLiteral("SELECT ");
    if (FAll)
        head += QStringLiteral("ALL ");
    if (FDistinct)
        head += QStringLiteral("DISTINCT ");
    Builder.AppendKeyword(head);

    if (FColumns.Count() == 1) {
        Builder.Write(FColumns[0]);
    } else {
        for (qsizetype i = 0; i < FColumns.Count(); ++i) {
            if (i > 0)
                Builder.Append(QStringLiteral(", "));
            AppendNewLine(Builder);
            Builder.Append(Blanks(static_cast<int>(head.size())));
            AppendAligned(Builder, FColumns[i]);
        }
    }
    if (FJoinSource) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("FROM   "));
        AppendAligned(Builder, FJoinSource.get());
    }
    // The pointer alone decides, without a look at the text, so a query without a condition needs
    // null here and not an empty node. The same holds for HAVING.
    if (FWhere) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("WHERE  "));
        AppendAligned(Builder, FWhere.get());
    }
    if (!FGroupByTerms.IsEmpty()) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("GROUP  BY"));
        AppendTermList(Builder, FGroupByTerms, QStringLiteral(", "));
    }
    // SQLite accepts HAVING without GROUP BY (the whole result is one group); leaving
    // it out would change what the query returns.
    if (FHaving) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("HAVING "));
        AppendAligned(Builder, FHaving.get());
    }
    // SQLite's grammar wants WINDOW after HAVING and before ORDER BY, which TSelectStmt writes
    // once the cores are done.
    if (!FWindowDefns.IsEmpty()) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("WINDOW "));
        for (qsizetype i = 0; i < FWindowDefns.Count(); ++i) {
            if (i > 0) {
                Builder.Append(QStringLiteral(", "));
                AppendNewLine(Builder);
                // Seven is the length of "WINDOW ", so later definitions line up under the first.
                Builder.Append(Blanks(7));
            }
            // SQLite matches window names by their spelling, quotes included, and the
            // references after OVER are written as quoted names.
            Builder.AppendIdentifier(FWindowDefns[i]->Name());
            Builder.AppendKeyword(QStringLiteral(" AS "));
            Builder.Write(FWindowDefns[i]);
        }
    }
}

// --- TCompoundSelectCore ---------------------------------------------------------------

TCompoundSelectCore::TCompoundSelectCore(const QString &CompoundOperator,
                                         std::unique_ptr<TSelectCore> SelectCore)
    : FCompoundOperator(CompoundOperator)
    , FSelectCore(std::move(SelectCore))
{}

TCompoundSelectCore::~TCompoundSelectCore() = default;

void TCompoundSelectCore::SetSelectCore(std::unique_ptr<TSelectCore> Value)
{
    ReplaceOwned(FSelectCore, std::move(Value));
}

void TCompoundSelectCore::WriteText(TSQLBuilder &Builder) const
{
    // Holds all the words of the operator, such as UNION ALL. The line break before it comes from
    // TSelectStmt.
    Builder.AppendKeyword(FCompoundOperator);
    AppendNewLine(Builder);
    Builder.Write(FSelectCore.get());
}

// --- TResultColumn ---------------------------------------------------------------------

TResultColumn::TResultColumn() = default;
TResultColumn::~TResultColumn() = default;

void TResultColumn::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

void TResultColumn::WriteText(TSQLBuilder &Builder) const
{
    // An expression takes precedence, and the stored schema, table and column names are then
    // ignored. Without one the column is a name or a star, each after its qualifiers.
    if (FExpr) {
        AppendLines(Builder, FExpr.get());
    } else {
        AppendQualifier(Builder, FDatabaseName);
        AppendQualifier(Builder, FTableName);
        // The star wins over a column name that is also set.
        if (FAll)
            Builder.Append(QStringLiteral("*"));
        else if (!FColumnName.isEmpty())
            Builder.AppendIdentifier(FColumnName);
    }
    if (!FColumnAlias.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        if (FUseAs)
            Builder.Append(QStringLiteral("AS "));
        Builder.AppendIdentifier(FColumnAlias);
    }
}

// --- TOrderingTerm ---------------------------------------------------------------------

TOrderingTerm::TOrderingTerm() = default;
TOrderingTerm::~TOrderingTerm() = default;

void TOrderingTerm::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

// The order COLLATE, direction, NULLS is fixed by SQLite's grammar. FNullsOrder holds only FIRST
// or LAST, as the word NULLS is added here: a COLLATE NOCASE DESC NULLS LAST.
void TOrderingTerm::WriteText(TSQLBuilder &Builder) const
{
    Builder.Write(FExpr.get());
    if (!FCollate.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" COLLATE "));
        Builder.AppendIdentifier(FCollate);
    }
    if (!FOrderDir.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.Append(FOrderDir);
    }
    if (!FNullsOrder.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" NULLS "));
        Builder.AppendKeyword(FNullsOrder);
    }
}

// --- FROM clause -----------------------------------------------------------------------

TJoinSource::TJoinSource() = default;
TJoinSource::~TJoinSource() = default;

void TJoinSource::SetSingleSource(std::unique_ptr<TSingleSource> Value)
{
    ReplaceOwned(FSingleSource, std::move(Value));
}

// Each join item brings its own separator: a comma join ends the line with the comma,
// any other join starts a new line with its join words.
void TJoinSource::WriteText(TSQLBuilder &Builder) const
{
    Builder.Write(FSingleSource.get());
    // The order of the joins carries meaning: each one joins its source to the result of
    // everything on its left.
    for (const auto &join : FJoins)
        Builder.Write(*join);
}

// Takes ownership of both nodes. A null JoinConstraint stands for a join without ON or USING.
TJoinItem::TJoinItem(const QString &JoinOp, std::unique_ptr<TSingleSource> SingleSource,
                     std::unique_ptr<TJoinConstraint> JoinConstraint)
    : FJoinOp(JoinOp)
    , FJoinConstraint(std::move(JoinConstraint))
    , FSingleSource(std::move(SingleSource))
{}

TJoinItem::~TJoinItem() = default;

void TJoinItem::SetJoinConstraint(std::unique_ptr<TJoinConstraint> Value)
{
    ReplaceOwned(FJoinConstraint, std::move(Value));
}

void TJoinItem::SetSingleSource(std::unique_ptr<TSingleSource> Value)
{
    ReplaceOwned(FSingleSource, std::move(Value));
}

void TJoinItem::WriteText(TSQLBuilder &Builder) const
{
    // Only the exact text "," counts as a comma join. With it the line ends in "t1," and t2
    // follows below; with LEFT JOIN, t1 stands alone and the next line reads "LEFT JOIN t2".
    if (FJoinOp == u",") {
        Builder.AppendKeyword(FJoinOp);
        AppendNewLine(Builder);
    } else {
        AppendNewLine(Builder);
        Builder.AppendKeyword(FJoinOp);
        Builder.Append(QStringLiteral(" "));
    }
    Builder.Write(FSingleSource.get());
    if (FJoinConstraint) {
        Builder.Append(QStringLiteral(" "));
        Builder.Write(FJoinConstraint.get());
    }
}

TJoinConstraint::TJoinConstraint() = default;
TJoinConstraint::~TJoinConstraint() = default;

void TJoinConstraint::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

void TJoinConstraint::WriteText(TSQLBuilder &Builder) const
{
    // Any kind other than ON is written as USING, an empty one included. A join without a
    // constraint must therefore have no constraint node at all.
    if (System::SameTextFast(FKind, QStringLiteral("ON"))) {
        Builder.AppendKeyword(QStringLiteral("ON "));
        AppendAligned(Builder, FExpr.get());
    } else {
        Builder.AppendKeyword(QStringLiteral("USING"));
        if (!FColumns.isEmpty())
            AppendNameList(Builder, FColumns);
    }
}

void TSingleSourceTable::WriteText(TSQLBuilder &Builder) const
{
    AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FTableName);
    AppendSourceAlias(Builder, FTableAlias, FUseAs, true);
    if (!FIndexedBy.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" INDEXED BY "));
        // Written as stored, without the quoting that AppendIdentifier gives the table name, so
        // the text must already carry any quotes the index name needs.
        Builder.Append(FIndexedBy);
    }
    // SQLite allows either INDEXED BY or NOT INDEXED on a table. The two are tested separately
    // here, so whoever fills the node sets only one.
    if (FNotIndexed)
        Builder.AppendKeyword(QStringLiteral(" NOT INDEXED "));
}

TSingleSourceSelect::TSingleSourceSelect() = default;
TSingleSourceSelect::~TSingleSourceSelect() = default;

void TSingleSourceSelect::SetJoinSource(std::unique_ptr<TJoinSource> Value)
{
    ReplaceOwned(FJoinSource, std::move(Value));
}

void TSingleSourceSelect::SetSelectStmt(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FSelectStmt, std::move(Value));
}

void TSingleSourceSelect::WriteText(TSQLBuilder &Builder) const
{
    Builder.Append(QStringLiteral("("));
    // The join source wins if both children are set; the SELECT is written only when there is
    // none.
    if (FJoinSource)
        AppendOneBlankIndented(Builder, FJoinSource.get());
    else if (FSelectStmt)
        AppendOneBlankIndented(Builder, FSelectStmt.get());
    Builder.Append(QStringLiteral(")"));
    AppendSourceAlias(Builder, FSelectAlias, FUseAs, false);
}

TSingleSourceJoin::TSingleSourceJoin() = default;
TSingleSourceJoin::~TSingleSourceJoin() = default;

void TSingleSourceJoin::SetJoinSource(std::unique_ptr<TJoinSource> Value)
{
    ReplaceOwned(FJoinSource, std::move(Value));
}

// Unlike the other sources, a join in parentheses has no alias to write.
void TSingleSourceJoin::WriteText(TSQLBuilder &Builder) const
{
    Builder.Append(QStringLiteral("("));
    Builder.Write(FJoinSource.get());
    Builder.Append(QStringLiteral(")"));
}

TSingleSourceFunction::TSingleSourceFunction() = default;
TSingleSourceFunction::~TSingleSourceFunction() = default;

void TSingleSourceFunction::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

void TSingleSourceFunction::WriteText(TSQLBuilder &Builder) const
{
    AppendQualifier(Builder, FDatabaseName);
    // The expression is the whole call, name and arguments included; this node adds only the
    // schema before it and the alias after it, as in json_each(x) AS j.
    if (FExpr)
        AppendAligned(Builder, FExpr.get());
    AppendSourceAlias(Builder, FFunctionAlias, FUseAs, false);
}

// --- WITH ------------------------------------------------------------------------------

TWithStmt::TWithStmt()
    : TSQLStmt(scWith)
{}

TWithStmt::~TWithStmt() = default;

void TWithStmt::SetMainStmt(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FMainStmt, std::move(Value));
}

void TWithStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("WITH"));
    // RECURSIVE is said once for the whole list in SQL, so the flag is kept here and not in the
    // single TCte.
    if (FRecursive)
        Builder.AppendKeyword(QStringLiteral(" RECURSIVE"));
    AppendNewLine(Builder);
    for (qsizetype i = 0; i < FCtes.Count(); ++i) {
        if (i > 0) {
            Builder.Append(QStringLiteral(","));
            AppendNewLine(Builder);
        }
        AppendBlockIndented(Builder, FCtes[i]);
    }
    AppendNewLine(Builder);
    // The main statement follows the last definition without a comma and is not block-indented as
    // the definitions are.
    Builder.Write(FMainStmt.get());
}

TCte::TCte() = default;
TCte::~TCte() = default;

void TCte::SetSelectStmt(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FSelectStmt, std::move(Value));
}

void TCte::SetCteTableName(std::unique_ptr<TCteTableName> Value)
{
    ReplaceOwned(FCteTableName, std::move(Value));
}

void TCte::WriteText(TSQLBuilder &Builder) const
{
    Builder.Write(FCteTableName.get());
    Builder.AppendKeyword(QStringLiteral(" AS"));
    // SQLite takes one hint at most. Both flags would be written if both were set, so they must
    // exclude each other; with neither, SQLite decides for itself.
    if (FMaterialized)
        Builder.AppendKeyword(QStringLiteral(" MATERIALIZED"));
    if (FNotMaterialized)
        Builder.AppendKeyword(QStringLiteral(" NOT MATERIALIZED"));
    Builder.Append(QStringLiteral("("));
    AppendNewLine(Builder);
    AppendBlockIndented(Builder, FSelectStmt.get());
    // The closing parenthesis gets a line of its own, so a line comment at the end of the SELECT
    // cannot swallow it.
    AppendNewLine(Builder);
    Builder.Append(QStringLiteral(")"));
}

void TCteTableName::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendIdentifier(FTableName);
    // Without column names the parentheses are left out, and the columns take their names from the
    // SELECT.
    if (!FColumns.isEmpty())
        AppendNameList(Builder, FColumns);
}

} // namespace Jorv::SQLite3
