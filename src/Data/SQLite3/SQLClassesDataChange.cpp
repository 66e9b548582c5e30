#include "Data/SQLite3/SQLClassesDataChange.h"

#include "Data/SQLite3/SQLClassesLayout.h"
#include "Data/SQLite3/SQLClassesLayout.h"
#include "System/Platform/Exception.h"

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
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        AppendNewIndentedLine(Builder);
        Builder.Append(Items[i]->GetText());
    }
}

void AppendReturning(TSQLBuilder &Builder, const TReturningClause *Clause)
{
    if (!Clause)
        return;
    AppendNewLine(Builder);
    Builder.Append(Clause->GetText());
}

void AppendOrderBy(TSQLBuilder &Builder, const TOwnedList<TOrderingTerm> &Terms)
{
    if (Terms.IsEmpty())
        return;
    AppendNewLine(Builder);
    Builder.AppendKeyword(QStringLiteral("ORDER BY"));
    if (Terms.Count() == 1) {
        Builder.Append(QStringLiteral(" "));
        Builder.Append(Terms[0]->GetText());
        return;
    }
    for (qsizetype i = 0; i < Terms.Count(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        AppendNewIndentedLine(Builder);
        Builder.Append(Terms[i]->GetText());
    }
}

// The LIMIT or OFFSET word as stored, a blank and its expression.
void AppendLimitPart(TSQLBuilder &Builder, const QString &Word, const TExpr *Expression)
{
    Builder.Append(Word);
    Builder.Append(QStringLiteral(" "));
    AppendAligned(Builder, TextOf(Expression));
}

} // namespace

// --- TQualifiedTableName ---------------------------------------------------------------

QString TQualifiedTableName::GetText() const
{
    TSQLBuilder builder;
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTableName);
    if (!FAlias.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" AS "));
        builder.AppendIdentifier(FAlias);
    }
    if (!FIndexedBy.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" INDEXED BY "));
        builder.Append(FIndexedBy);
    }
    if (FNotIndexed)
        builder.AppendKeyword(QStringLiteral(" NOT INDEXED "));
    return builder.ToString();
}

// --- TUpdateItem -----------------------------------------------------------------------

TUpdateItem::TUpdateItem() = default;
TUpdateItem::~TUpdateItem() = default;

QString TUpdateItem::GetText() const
{
    TSQLBuilder builder;
    if (FUseColumnList) {
        builder.Append(QStringLiteral("("));
        AppendNames(builder, FColumns);
        builder.Append(QStringLiteral(") = "));
        for (qsizetype i = 0; i < FValues.Count(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            builder.Append(FValues[i]->GetText());
        }
        return builder.ToString();
    }
    if (FColumns.size() != 1)
        throw System::Exception(
            QStringLiteral("An assignment without a column list needs exactly one column, not %1; "
                           "set UseColumnList for several.")
                .arg(FColumns.size()));
    builder.AppendIdentifier(FColumns[0]);
    builder.Append(QStringLiteral(" = "));
    builder.Append(FValues[0]->GetText());
    return builder.ToString();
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

QString TUpsertClause::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("ON CONFLICT"));
    if (FIndexedColumns && !FIndexedColumns->IsEmpty()) {
        AppendNewIndentedLine(builder);
        builder.Append(QStringLiteral("("));
        for (qsizetype i = 0; i < FIndexedColumns->Count(); ++i) {
            if (i > 0) {
                builder.Append(QStringLiteral(", "));
                AppendNewIndentedLine(builder);
            }
            builder.Append((*FIndexedColumns)[i]->GetText());
        }
        builder.Append(QStringLiteral(")"));
    }
    if (FConflictWhereExpr) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("WHERE "));
        AppendNewIndentedLine(builder);
        AppendAligned(builder, FConflictWhereExpr->GetText());
    }
    AppendNewLine(builder);
    builder.AppendKeyword(QStringLiteral("DO"));
    if (FNothing) {
        builder.AppendKeyword(QStringLiteral(" NOTHING"));
    } else {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("UPDATE SET"));
        if (FUpdateList)
            AppendAssignments(builder, *FUpdateList);
    }
    if (FUpdateWhereExpr) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("WHERE"));
        AppendNewIndentedLine(builder);
        AppendAligned(builder, FUpdateWhereExpr->GetText());
    }
    return builder.ToString();
}

// --- RETURNING -------------------------------------------------------------------------

TReturningTerm::TReturningTerm() = default;
TReturningTerm::~TReturningTerm() = default;

void TReturningTerm::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

QString TReturningTerm::GetText() const
{
    if (FAll)
        return QStringLiteral("*");
    if (!FExpr)
        return QString();
    TSQLBuilder builder;
    AppendAligned(builder, FExpr->GetText());
    if (!FColumnAlias.isEmpty()) {
        builder.Append(QStringLiteral(" "));
        if (FUseAs)
            builder.AppendKeyword(QStringLiteral("AS "));
        builder.AppendIdentifier(FColumnAlias);
    }
    return builder.ToString();
}

TReturningClause::TReturningClause() = default;
TReturningClause::~TReturningClause() = default;

QString TReturningClause::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("RETURNING "));
    for (qsizetype i = 0; i < FReturningTerms.Count(); ++i) {
        if (i > 0) {
            builder.Append(QStringLiteral(", "));
            AppendNewLine(builder);
        }
        builder.Append(FReturningTerms[i]->GetText());
    }
    return builder.ToString();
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

QString TInsertStmt::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(FInsertKind);
    builder.Append(QStringLiteral(" "));
    builder.AppendKeyword(QStringLiteral("INTO "));
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTableName);
    if (!FAlias.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" AS "));
        builder.AppendIdentifier(FAlias);
    }
    if (FDefaultValues) {
        AppendNewIndentedLine(builder);
        builder.AppendKeyword(QStringLiteral("DEFAULT VALUES"));
    } else {
        if (!FColumns.isEmpty()) {
            AppendNewIndentedLine(builder);
            builder.Append(QStringLiteral("("));
            if (FColumns.size() == 1) {
                builder.AppendIdentifier(FColumns[0]);
            } else {
                for (qsizetype i = 0; i < FColumns.size(); ++i) {
                    if (i > 0)
                        builder.Append(QStringLiteral(", "));
                    AppendNewIndentedLine(builder);
                    builder.AppendIdentifier(FColumns[i]);
                }
            }
            builder.Append(QStringLiteral(")"));
        }
        AppendNewIndentedLine(builder);
        builder.Append(TextOf(FSelectStmt.get()));
    }
    for (const auto &upsert : FUpsertClauses) {
        AppendNewLine(builder);
        builder.Append(upsert->GetText());
    }
    AppendReturning(builder, FReturningClause.get());
    return builder.ToString();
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

QString TUpdateStmt::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(FUpdateKind);
    AppendNewIndentedLine(builder);
    builder.Append(TextOf(FQualifiedTableName.get()));
    AppendNewLine(builder);
    builder.AppendKeyword(QStringLiteral("SET"));
    AppendAssignments(builder, FUpdateList);
    if (FJoinSource) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("FROM"));
        AppendNewIndentedLine(builder);
        builder.Append(FJoinSource->GetText());
    }
    if (FWhereExpression) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("WHERE"));
        AppendNewIndentedLine(builder);
        builder.Append(FWhereExpression->GetText());
    }
    AppendReturning(builder, FReturningClause.get());
    AppendOrderBy(builder, FOrderingTerms);
    if (!FLimit.isEmpty() || !FOffset.isEmpty()) {
        AppendNewLine(builder);
        if (!FLimit.isEmpty()) {
            AppendLimitPart(builder, FLimit, FLimitExpr.get());
            if (!FOffset.isEmpty())
                AppendNewLine(builder);
        }
        if (!FOffset.isEmpty())
            AppendLimitPart(builder, FOffset, FOffsetExpr.get());
    }
    return builder.ToString();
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

QString TDeleteStmt::GetText() const
{
    const QString indent = SpaceString(SQLTabWidth.load(std::memory_order_relaxed));
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("DELETE FROM\r\n") + indent);
    builder.Append(TextOf(FQualifiedTableName.get()));
    if (FWhereExpression) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("WHERE\r\n") + indent);
        builder.Append(FWhereExpression->GetText());
    }
    AppendReturning(builder, FReturningClause.get());
    AppendOrderBy(builder, FOrderingTerms);
    if (!FLimit.isEmpty() || !FOffset.isEmpty()) {
        AppendNewLine(builder);
        if (!FLimit.isEmpty())
            AppendLimitPart(builder, FLimit, FLimitExpr.get());
        if (!FOffset.isEmpty()) {
            builder.Append(QStringLiteral(" "));
            AppendLimitPart(builder, FOffset, FOffsetExpr.get());
        }
    }
    return builder.ToString();
}

} // namespace Jorv::SQLite3
