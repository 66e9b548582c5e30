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

constexpr int ClauseListIndent = 10; // under the first term after "GROUP  BY" and "ORDER  BY"
constexpr int ValuesRowIndent = 7;   // under the first row after "VALUES "

QString Blanks(int Count)
{
    return SpaceString(Count);
}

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
    if (Terms.Count() == 1) {
        Builder.Append(QStringLiteral(" "));
        Builder.Append(Terms[0]->GetText());
        return;
    }
    for (qsizetype i = 0; i < Terms.Count(); ++i) {
        if (i > 0)
            Builder.Append(Separator);
        AppendNewLine(Builder);
        Builder.Append(Blanks(ClauseListIndent));
        Builder.Append(Terms[i]->GetText());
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

QString TSelectStmt::GetText() const
{
    TSQLBuilder builder;
    builder.Append(TextOf(FSelectCore.get()));
    for (const auto &compound : FCompoundSelectCores) {
        AppendNewLine(builder);
        builder.Append(compound->GetText());
    }
    if (!FOrderingTerms.IsEmpty()) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("ORDER  BY"));
        AppendTermList(builder, FOrderingTerms, QStringLiteral(","));
    }
    if (!FLimit.isEmpty() || !FOffset.isEmpty()) {
        AppendNewLine(builder);
        if (!FLimit.isEmpty()) {
            builder.Append(FLimit);
            builder.Append(QStringLiteral(" "));
            AppendAligned(builder, TextOf(FLimitExpr.get()));
            if (!FOffset.isEmpty())
                AppendNewLine(builder);
        }
        if (!FOffset.isEmpty()) {
            builder.Append(FOffset);
            builder.Append(QStringLiteral(" "));
            AppendAligned(builder, TextOf(FOffsetExpr.get()));
        }
    }
    return builder.ToString();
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

QString TSelectCore::ValuesText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("VALUES "));
    for (qsizetype row = 0; row < FValues.Count(); ++row) {
        if (row > 0) {
            builder.Append(QStringLiteral(", "));
            AppendNewLine(builder);
            builder.Append(Blanks(ValuesRowIndent));
        }
        builder.Append(QStringLiteral("("));
        const TExprList &expressions = *FValues[row];
        for (qsizetype i = 0; i < expressions.Count(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            builder.Append(expressions[i]->GetText());
        }
        builder.Append(QStringLiteral(")"));
    }
    return builder.ToString();
}

QString TSelectCore::GetText() const
{
    if (!FValues.IsEmpty())
        return ValuesText();

    TSQLBuilder builder;
    QString head = QStringLiteral("SELECT ");
    if (FAll)
        head += QStringLiteral("ALL ");
    if (FDistinct)
        head += QStringLiteral("DISTINCT ");
    builder.AppendKeyword(head);

    if (FColumns.Count() == 1) {
        builder.Append(FColumns[0]->GetText());
    } else {
        for (qsizetype i = 0; i < FColumns.Count(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            AppendNewLine(builder);
            builder.Append(Blanks(static_cast<int>(head.size())));
            AppendAligned(builder, FColumns[i]->GetText());
        }
    }
    if (FJoinSource) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("FROM   "));
        AppendAligned(builder, FJoinSource->GetText());
    }
    if (FWhere) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("WHERE  "));
        AppendAligned(builder, FWhere->GetText());
    }
    if (!FGroupByTerms.IsEmpty()) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("GROUP  BY"));
        AppendTermList(builder, FGroupByTerms, QStringLiteral(", "));
    }
    // SQLite accepts HAVING without GROUP BY (the whole result is one group); leaving
    // it out would change what the query returns.
    if (FHaving) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("HAVING "));
        AppendAligned(builder, FHaving->GetText());
    }
    if (!FWindowDefns.IsEmpty()) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("WINDOW "));
        for (qsizetype i = 0; i < FWindowDefns.Count(); ++i) {
            if (i > 0) {
                builder.Append(QStringLiteral(", "));
                AppendNewLine(builder);
                builder.Append(Blanks(7));
            }
            // SQLite matches window names by their spelling, quotes included, and the
            // references after OVER are written as quoted names.
            builder.AppendIdentifier(FWindowDefns[i]->Name());
            builder.AppendKeyword(QStringLiteral(" AS "));
            builder.Append(FWindowDefns[i]->GetText());
        }
    }
    return builder.ToString();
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

QString TCompoundSelectCore::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(FCompoundOperator);
    AppendNewLine(builder);
    builder.Append(TextOf(FSelectCore.get()));
    return builder.ToString();
}

// --- TResultColumn ---------------------------------------------------------------------

TResultColumn::TResultColumn() = default;
TResultColumn::~TResultColumn() = default;

void TResultColumn::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

QString TResultColumn::GetText() const
{
    TSQLBuilder builder;
    if (FExpr) {
        builder.Append(IndentText(FExpr->GetText(), 0, false));
    } else {
        AppendQualifier(builder, FDatabaseName);
        AppendQualifier(builder, FTableName);
        if (FAll)
            builder.Append(QStringLiteral("*"));
        else if (!FColumnName.isEmpty())
            builder.AppendIdentifier(FColumnName);
    }
    if (!FColumnAlias.isEmpty()) {
        builder.Append(QStringLiteral(" "));
        if (FUseAs)
            builder.Append(QStringLiteral("AS "));
        builder.AppendIdentifier(FColumnAlias);
    }
    return builder.ToString();
}

// --- TOrderingTerm ---------------------------------------------------------------------

TOrderingTerm::TOrderingTerm() = default;
TOrderingTerm::~TOrderingTerm() = default;

void TOrderingTerm::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

QString TOrderingTerm::GetText() const
{
    TSQLBuilder builder;
    builder.Append(TextOf(FExpr.get()));
    if (!FCollate.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" COLLATE "));
        builder.AppendIdentifier(FCollate);
    }
    if (!FOrderDir.isEmpty()) {
        builder.Append(QStringLiteral(" "));
        builder.Append(FOrderDir);
    }
    if (!FNullsOrder.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" NULLS "));
        builder.AppendKeyword(FNullsOrder);
    }
    return builder.ToString();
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
QString TJoinSource::GetText() const
{
    TSQLBuilder builder;
    builder.Append(TextOf(FSingleSource.get()));
    for (const auto &join : FJoins)
        builder.Append(join->GetText());
    return builder.ToString();
}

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

QString TJoinItem::GetText() const
{
    TSQLBuilder builder;
    if (FJoinOp == u",") {
        builder.AppendKeyword(FJoinOp);
        AppendNewLine(builder);
    } else {
        AppendNewLine(builder);
        builder.AppendKeyword(FJoinOp);
        builder.Append(QStringLiteral(" "));
    }
    builder.Append(TextOf(FSingleSource.get()));
    if (FJoinConstraint) {
        builder.Append(QStringLiteral(" "));
        builder.Append(FJoinConstraint->GetText());
    }
    return builder.ToString();
}

TJoinConstraint::TJoinConstraint() = default;
TJoinConstraint::~TJoinConstraint() = default;

void TJoinConstraint::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

QString TJoinConstraint::GetText() const
{
    TSQLBuilder builder;
    if (System::SameTextFast(FKind, QStringLiteral("ON"))) {
        builder.AppendKeyword(QStringLiteral("ON "));
        AppendAligned(builder, TextOf(FExpr.get()));
    } else {
        builder.AppendKeyword(QStringLiteral("USING"));
        if (!FColumns.isEmpty())
            AppendNameList(builder, FColumns);
    }
    return builder.ToString();
}

QString TSingleSourceTable::GetText() const
{
    TSQLBuilder builder;
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTableName);
    AppendSourceAlias(builder, FTableAlias, FUseAs, true);
    if (!FIndexedBy.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" INDEXED BY "));
        builder.Append(FIndexedBy);
    }
    if (FNotIndexed)
        builder.AppendKeyword(QStringLiteral(" NOT INDEXED "));
    return builder.ToString();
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

QString TSingleSourceSelect::GetText() const
{
    TSQLBuilder builder;
    builder.Append(QStringLiteral("("));
    if (FJoinSource)
        AppendOneBlankIndented(builder, FJoinSource->GetText());
    else if (FSelectStmt)
        AppendOneBlankIndented(builder, FSelectStmt->GetText());
    builder.Append(QStringLiteral(")"));
    AppendSourceAlias(builder, FSelectAlias, FUseAs, false);
    return builder.ToString();
}

TSingleSourceJoin::TSingleSourceJoin() = default;
TSingleSourceJoin::~TSingleSourceJoin() = default;

void TSingleSourceJoin::SetJoinSource(std::unique_ptr<TJoinSource> Value)
{
    ReplaceOwned(FJoinSource, std::move(Value));
}

QString TSingleSourceJoin::GetText() const
{
    return QStringLiteral("(") + TextOf(FJoinSource.get()) + QStringLiteral(")");
}

TSingleSourceFunction::TSingleSourceFunction() = default;
TSingleSourceFunction::~TSingleSourceFunction() = default;

void TSingleSourceFunction::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

QString TSingleSourceFunction::GetText() const
{
    TSQLBuilder builder;
    AppendQualifier(builder, FDatabaseName);
    if (FExpr)
        AppendAligned(builder, FExpr->GetText());
    AppendSourceAlias(builder, FFunctionAlias, FUseAs, false);
    return builder.ToString();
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

QString TWithStmt::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("WITH"));
    if (FRecursive)
        builder.AppendKeyword(QStringLiteral(" RECURSIVE"));
    AppendNewLine(builder);
    for (qsizetype i = 0; i < FCtes.Count(); ++i) {
        if (i > 0) {
            builder.Append(QStringLiteral(","));
            AppendNewLine(builder);
        }
        AppendBlockIndented(builder, FCtes[i]->GetText());
    }
    AppendNewLine(builder);
    builder.Append(TextOf(FMainStmt.get()));
    return builder.ToString();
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

QString TCte::GetText() const
{
    TSQLBuilder builder;
    builder.Append(TextOf(FCteTableName.get()));
    builder.AppendKeyword(QStringLiteral(" AS"));
    if (FMaterialized)
        builder.AppendKeyword(QStringLiteral(" MATERIALIZED"));
    if (FNotMaterialized)
        builder.AppendKeyword(QStringLiteral(" NOT MATERIALIZED"));
    builder.Append(QStringLiteral("("));
    AppendNewLine(builder);
    AppendBlockIndented(builder, TextOf(FSelectStmt.get()));
    AppendNewLine(builder);
    builder.Append(QStringLiteral(")"));
    return builder.ToString();
}

QString TCteTableName::GetText() const
{
    TSQLBuilder builder;
    builder.AppendIdentifier(FTableName);
    if (!FColumns.isEmpty())
        AppendNameList(builder, FColumns);
    return builder.ToString();
}

} // namespace Jorv::SQLite3
