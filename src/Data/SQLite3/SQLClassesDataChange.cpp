/*
 * Turns INSERT, UPDATE and DELETE syntax trees back into SQL text. A statement's WriteText appends
 * its keywords and names to the TSQLBuilder it is given and hands child nodes to Builder.Write, so
 * the text grows strictly in the order of the calls. Optional clauses are tested one by one and
 * leave no line break behind when absent, because the break is written together with the clause.
 * The helpers in the unnamed namespace hold the layout that several nodes share. The setters take
 * child nodes by unique_ptr, so a caller gives up its node when it passes one in.
 */
#include "Data/SQLite3/SQLClassesDataChange.h"

#include "Data/SQLite3/SQLClassesLayout.h"
#include "Data/SQLite3/SQLClassesLayout.h"
#include "System/Platform/Exception.h"
#include <QCoreApplication>

// The nodes of INSERT, UPDATE and DELETE. Each clause starts a line of its own with its
// keyword, and what the clause holds follows on an indented line:
//
//     UPDATE
//       [t]
//     SET
//       [a] = 1,
//       [b] = 2
//     WHERE
//       [id] = 7
//     RETURNING [a],
//     [b]
//
// RETURNING comes before ORDER BY and LIMIT, the order SQLite's grammar asks for. The
// words LIMIT and OFFSET, and the comma of LIMIT's comma form, are written as they were
// stored, like the SELECT nodes do.

namespace Jorv::SQLite3 {

namespace {

// Joins the names on the current line and adds no parentheses; the caller writes those. An empty
// list appends nothing.
void AppendNames(TSQLBuilder &Builder, const QStringList &Names)
{
    for (qsizetype i = 0; i < Names.size(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        Builder.AppendIdentifier(Names[i]);
    }
}

// Each assignment on an indented line of its own, the separator ending the line before.
void AppendAssignments(TSQLBuilder &Builder, const TUpdateItemList &Items)
{
    // A line break comes before the first item too, so callers write SET without a trailing blank.
    // Two items give a break, the first assignment, a comma and blank, a break and the second
    // assignment. Used by UPDATE and by DO UPDATE SET, which keeps the two alike.
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        AppendNewIndentedLine(Builder);
        Builder.Write(Items[i]);
    }
}

void AppendReturning(TSQLBuilder &Builder, const TReturningClause *Clause)
{
    // A null clause means the statement has no RETURNING. Returning before the line break keeps an
    // empty line out of the text.
    if (!Clause)
        return;
    AppendNewLine(Builder);
    Builder.Write(Clause);
}

void AppendOrderBy(TSQLBuilder &Builder, const TOwnedList<TOrderingTerm> &Terms)
{
    if (Terms.IsEmpty())
        return;
    AppendNewLine(Builder);
    Builder.AppendKeyword(QStringLiteral("ORDER BY"));
    // A single term stays on the keyword's line, while two or more each get an indented line below
    // it. The blank is therefore added only here; in the other case the line break separates the
    // keyword from the first term.
    if (Terms.Count() == 1) {
        Builder.Append(QStringLiteral(" "));
        Builder.Write(Terms[0]);
        return;
    }
    for (qsizetype i = 0; i < Terms.Count(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        AppendNewIndentedLine(Builder);
        Builder.Write(Terms[i]);
    }
}

// The LIMIT or OFFSET word as stored, a blank and its expression.
void AppendLimitPart(TSQLBuilder &Builder, const QString &Word, const TExpr *Expression)
{
    // Word goes through Append, not AppendKeyword, since it may be the comma of the short form as
    // well as a keyword. The caller places the part on its line.
    Builder.Append(Word);
    Builder.Append(QStringLiteral(" "));
    AppendAligned(Builder, Expression);
}

} // namespace

// --- TQualifiedTableName ---------------------------------------------------------------

void TQualifiedTableName::WriteText(TSQLBuilder &Builder) const
{
    AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FTableName);
    // The order is fixed by SQLite's grammar: the alias follows the table name, and the index hint
    // follows the alias. Each keyword string carries the blanks around it, so an absent part
    // leaves no stray blank.
    if (!FAlias.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" AS "));
        Builder.AppendIdentifier(FAlias);
    }
    if (!FIndexedBy.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" INDEXED BY "));
        Builder.Append(FIndexedBy);
    }
    if (FNotIndexed)
        Builder.AppendKeyword(QStringLiteral(" NOT INDEXED "));
}

// --- TUpdateItem -----------------------------------------------------------------------

TUpdateItem::TUpdateItem() = default;
TUpdateItem::~TUpdateItem() = default;

void TUpdateItem::WriteText(TSQLBuilder &Builder) const
{
    // FUseColumnList decides the form, not the number of columns: a single column with the flag
    // set is still written as ([a]) = and its value. With the flag set the column count isn't
    // checked.
    if (FUseColumnList) {
        Builder.Append(QStringLiteral("("));
        AppendNames(Builder, FColumns);
        Builder.Append(QStringLiteral(") = "));
        for (qsizetype i = 0; i < FValues.Count(); ++i) {
            if (i > 0)
                Builder.Append(QStringLiteral(", "));
            Builder.Write(FValues[i]);
        }
        return;
    }
    // Without parentheses only one column can stand left of the equals sign, so zero or several
    // columns raise an exception instead of being dropped silently. The check also guards
    // FColumns[0] below. By then the enclosing statement has already written its opening, so the
    // text in Builder is incomplete when this throws.
    if (FColumns.size() != 1)
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "An assignment without a column list needs exactly one column, not %1; "
                           "set UseColumnList for several.")
                .arg(FColumns.size()));
    Builder.AppendIdentifier(FColumns[0]);
    Builder.Append(QStringLiteral(" = "));
    Builder.Write(FValues[0]);
}

// --- TUpsertClause ---------------------------------------------------------------------

TUpsertClause::TUpsertClause() = default;
TUpsertClause::~TUpsertClause() = default;

void TUpsertClause::SetIndexedColumns(std::unique_ptr<TIndexColumnList> Value)
{
    ReplaceOwned(FIndexedColumns, std::move(Value));
}

void TUpsertClause::SetConflictWhereExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FConflictWhereExpr, std::move(Value));
}

void TUpsertClause::SetUpdateList(std::unique_ptr<TUpdateItemList> Value)
{
    ReplaceOwned(FUpdateList, std::move(Value));
}

void TUpsertClause::SetUpdateWhereExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FUpdateWhereExpr, std::move(Value));
}

void TUpsertClause::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("ON CONFLICT"));
    // A null list and an empty one are treated alike: no parentheses are written, and the clause
    // then applies to any uniqueness conflict. Otherwise the opening parenthesis shares a line
    // with the first column, and the closing one follows the last column directly.
    if (FIndexedColumns && !FIndexedColumns->IsEmpty()) {
        AppendNewIndentedLine(Builder);
        Builder.Append(QStringLiteral("("));
        for (qsizetype i = 0; i < FIndexedColumns->Count(); ++i) {
            if (i > 0) {
                Builder.Append(QStringLiteral(", "));
                AppendNewIndentedLine(Builder);
            }
            Builder.Write((*FIndexedColumns)[i]);
        }
        Builder.Append(QStringLiteral(")"));
    }
    // This condition belongs to the conflict target, where it lets the target match a partial
    // unique index. It has to come before DO; the WHERE written at the end decides which
    // conflicting rows get updated.
    if (FConflictWhereExpr) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("WHERE "));
        AppendNewIndentedLine(Builder);
        AppendAligned(Builder, FConflictWhereExpr.get());
    }
    AppendNewLine(Builder);
    Builder.AppendKeyword(QStringLiteral("DO"));
    // NOTHING stays on the line of DO, whereas UPDATE SET starts a new one. FUpdateList is read
    // only in the second case, so a list left over from earlier doesn't show while FNothing is
    // set.
    if (FNothing) {
        Builder.AppendKeyword(QStringLiteral(" NOTHING"));
    } else {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("UPDATE SET"));
        if (FUpdateList)
            AppendAssignments(Builder, *FUpdateList);
    }
    if (FUpdateWhereExpr) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("WHERE"));
        AppendNewIndentedLine(Builder);
        AppendAligned(Builder, FUpdateWhereExpr.get());
    }
}

// --- RETURNING -------------------------------------------------------------------------

TReturningTerm::TReturningTerm() = default;
TReturningTerm::~TReturningTerm() = default;

void TReturningTerm::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

void TReturningTerm::WriteText(TSQLBuilder &Builder) const
{
    // The star wins over everything else: an expression or alias that is also set is ignored.
    // Without star and expression the term writes nothing at all, not even its alias.
    if (FAll) {
        Builder.Append(QStringLiteral("*"));
        return;
    }
    if (!FExpr)
        return;
    AppendAligned(Builder, FExpr.get());
    // The blank is written once for both forms, and AS brings only its trailing one. With the
    // alias b the expression is followed by AS [b] if FUseAs is set, else by [b] alone.
    if (!FColumnAlias.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        if (FUseAs)
            Builder.AppendKeyword(QStringLiteral("AS "));
        Builder.AppendIdentifier(FColumnAlias);
    }
}

TReturningClause::TReturningClause() = default;
TReturningClause::~TReturningClause() = default;

void TReturningClause::WriteText(TSQLBuilder &Builder) const
{
    // The keyword is written even when the list is empty, so a statement without RETURNING must
    // hold no clause rather than an empty one. Further terms start at the line's beginning, not
    // indented.
    Builder.AppendKeyword(QStringLiteral("RETURNING "));
    for (qsizetype i = 0; i < FReturningTerms.Count(); ++i) {
        if (i > 0) {
            Builder.Append(QStringLiteral(", "));
            AppendNewLine(Builder);
        }
        Builder.Write(FReturningTerms[i]);
    }
}

// --- TInsertStmt -----------------------------------------------------------------------

TInsertStmt::TInsertStmt()
    : TSQLStmt(scInsert)
    , FInsertKind(QStringLiteral("INSERT"))
{}

TInsertStmt::~TInsertStmt() = default;

void TInsertStmt::SetSelectStmt(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FSelectStmt, std::move(Value));
}

void TInsertStmt::SetReturningClause(std::unique_ptr<TReturningClause> Value)
{
    ReplaceOwned(FReturningClause, std::move(Value));
}

void TInsertStmt::WriteText(TSQLBuilder &Builder) const
{
    // INTO is added here, so FInsertKind must not contain it: INSERT OR IGNORE becomes INSERT OR
    // IGNORE INTO.
    Builder.AppendKeyword(FInsertKind);
    Builder.Append(QStringLiteral(" "));
    Builder.AppendKeyword(QStringLiteral("INTO "));
    AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FTableName);
    if (!FAlias.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" AS "));
        Builder.AppendIdentifier(FAlias);
    }
    // DEFAULT VALUES takes the place of both the column list and the row source. FColumns and
    // FSelectStmt are left out of the text while the flag is set, even if they are filled.
    if (FDefaultValues) {
        AppendNewIndentedLine(Builder);
        Builder.AppendKeyword(QStringLiteral("DEFAULT VALUES"));
    } else {
        if (!FColumns.isEmpty()) {
            AppendNewIndentedLine(Builder);
            Builder.Append(QStringLiteral("("));
            // One column is written inline as ([a]). With more, the opening parenthesis ends its
            // line and each name follows on an indented line of its own.
            if (FColumns.size() == 1) {
                Builder.AppendIdentifier(FColumns[0]);
            } else {
                for (qsizetype i = 0; i < FColumns.size(); ++i) {
                    if (i > 0)
                        Builder.Append(QStringLiteral(", "));
                    AppendNewIndentedLine(Builder);
                    Builder.AppendIdentifier(FColumns[i]);
                }
            }
            Builder.Append(QStringLiteral(")"));
        }
        AppendNewIndentedLine(Builder);
        Builder.Write(FSelectStmt.get());
    }
    // The clauses keep their list order, which matters because SQLite tries them in turn and uses
    // the first whose target matches. They have to precede RETURNING, which closes the statement.
    for (const auto &upsert : FUpsertClauses) {
        AppendNewLine(Builder);
        Builder.Write(*upsert);
    }
    AppendReturning(Builder, FReturningClause.get());
}

// --- TUpdateStmt -----------------------------------------------------------------------

TUpdateStmt::TUpdateStmt()
    : TSQLStmt(scUpdate)
    , FUpdateKind(QStringLiteral("UPDATE"))
{}

TUpdateStmt::~TUpdateStmt() = default;

void TUpdateStmt::SetJoinSource(std::unique_ptr<TJoinSource> Value)
{
    ReplaceOwned(FJoinSource, std::move(Value));
}

void TUpdateStmt::SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value)
{
    ReplaceOwned(FQualifiedTableName, std::move(Value));
}

void TUpdateStmt::SetWhereExpression(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FWhereExpression, std::move(Value));
}

void TUpdateStmt::SetOffsetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FOffsetExpr, std::move(Value));
}

void TUpdateStmt::SetLimitExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FLimitExpr, std::move(Value));
}

void TUpdateStmt::SetReturningClause(std::unique_ptr<TReturningClause> Value)
{
    ReplaceOwned(FReturningClause, std::move(Value));
}

void TUpdateStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(FUpdateKind);
    AppendNewIndentedLine(Builder);
    Builder.Write(FQualifiedTableName.get());
    AppendNewLine(Builder);
    Builder.AppendKeyword(QStringLiteral("SET"));
    AppendAssignments(Builder, FUpdateList);
    // FROM stands between SET and WHERE, so the condition can refer to the joined tables.
    if (FJoinSource) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("FROM"));
        AppendNewIndentedLine(Builder);
        Builder.Write(FJoinSource.get());
    }
    if (FWhereExpression) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("WHERE"));
        AppendNewIndentedLine(Builder);
        Builder.Write(FWhereExpression.get());
    }
    AppendReturning(Builder, FReturningClause.get());
    AppendOrderBy(Builder, FOrderingTerms);
    // The stored words decide what is written, not the expressions: FLimitExpr without a word in
    // FLimit doesn't appear. The break before the group is written once. With both parts, LIMIT 5
    // and OFFSET 10 go on two lines, and the inner break is added only in that case; OFFSET alone
    // starts directly on the first line.
    if (!FLimit.isEmpty() || !FOffset.isEmpty()) {
        AppendNewLine(Builder);
        if (!FLimit.isEmpty()) {
            AppendLimitPart(Builder, FLimit, FLimitExpr.get());
            if (!FOffset.isEmpty())
                AppendNewLine(Builder);
        }
        if (!FOffset.isEmpty())
            AppendLimitPart(Builder, FOffset, FOffsetExpr.get());
    }
}

// --- TDeleteStmt -----------------------------------------------------------------------

TDeleteStmt::TDeleteStmt()
    : TSQLStmt(scDelete)
{}

TDeleteStmt::~TDeleteStmt() = default;

void TDeleteStmt::SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value)
{
    ReplaceOwned(FQualifiedTableName, std::move(Value));
}

void TDeleteStmt::SetWhereExpression(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FWhereExpression, std::move(Value));
}

void TDeleteStmt::SetOffsetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FOffsetExpr, std::move(Value));
}

void TDeleteStmt::SetLimitExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FLimitExpr, std::move(Value));
}

void TDeleteStmt::SetReturningClause(std::unique_ptr<TReturningClause> Value)
{
    ReplaceOwned(FReturningClause, std::move(Value));
}

void TDeleteStmt::WriteText(TSQLBuilder &Builder) const
{
    // The width is read once, so both indents below agree even if another thread changes the
    // setting meanwhile. Relaxed order is enough, as only the number itself is needed and no other
    // data depends on it.
    const QString indent = SpaceString(SQLTabWidth.load(std::memory_order_relaxed));
    Builder.AppendKeyword(QStringLiteral("DELETE FROM\r\n") + indent);
    Builder.Write(FQualifiedTableName.get());
    if (FWhereExpression) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("WHERE\r\n") + indent);
        Builder.Write(FWhereExpression.get());
    }
    AppendReturning(Builder, FReturningClause.get());
    AppendOrderBy(Builder, FOrderingTerms);
    if (!FLimit.isEmpty() || !FOffset.isEmpty()) {
        AppendNewLine(Builder);
        if (!FLimit.isEmpty())
            AppendLimitPart(Builder, FLimit, FLimitExpr.get());
        // Unlike in UPDATE, the second part stays on the line of LIMIT, giving LIMIT 5 OFFSET 10.
        // The blank separates the word from the limit expression before it.
        if (!FOffset.isEmpty()) {
            Builder.Append(QStringLiteral(" "));
            AppendLimitPart(Builder, FOffset, FOffsetExpr.get());
        }
    }
}

} // namespace Jorv::SQLite3
