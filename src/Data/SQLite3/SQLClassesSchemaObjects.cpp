#include "Data/SQLite3/SQLClassesSchemaObjects.h"

#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesLayout.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "System/UnicodeTools.h"

// The nodes of CREATE INDEX, CREATE VIEW, CREATE TRIGGER and CREATE VIRTUAL TABLE, and
// the indexed column that index definitions, table keys and upsert targets share.
//
// An index stays on one line while it is short and plain (one column, no WHERE);
// anything else puts ON and WHERE on lines of their own:
//
//     CREATE INDEX [ix]
//     ON [t](
//       [a],
//       [b] DESC)
//
// Texts that the design pages take from the user (an index column's expression, a
// trigger body) are parsed into nodes; a text that does not parse is kept as given and
// written back unchanged.
//
// A schema name is written on a trigger's own name, except for a temporary trigger:
// SQLite keeps those in the temp schema, refuses a qualified name for them, and takes
// the schema on the table instead. TEMP and TEMPORARY are the same word to SQLite, so
// both move it. A schema given for the table itself (SQLite stores a temporary trigger
// on a main table as CREATE TRIGGER x ... ON main.t) is written there as it is.

namespace Jorv::SQLite3 {

namespace {

int TabWidth()
{
    return SQLTabWidth.load(std::memory_order_relaxed);
}

// "TEMPORARY " or "TEMP ", as it was written.
void AppendTemporaryWord(TSQLBuilder &Builder, bool Temporary, bool Temp)
{
    if (Temporary)
        Builder.AppendKeyword(QStringLiteral("TEMPORARY "));
    else if (Temp)
        Builder.AppendKeyword(QStringLiteral("TEMP "));
}

bool HasText(const TExpr *Expression)
{
    return Expression && !Expression->GetText().trimmed().isEmpty();
}

} // namespace

// --- TIndexColumn ----------------------------------------------------------------------

TIndexColumn::TIndexColumn(std::unique_ptr<TExpr> Expr, const QString &ColumnName, const QString &Collation,
                           const QString &OrderDir)
    : FCollation(Collation)
    , FOrderDir(OrderDir)
    , FColumnName(ColumnName)
    , FExpr(std::move(Expr))
{}

TIndexColumn::TIndexColumn(const TIndexColumn &Source)
    : TSQLBase()
    , FCollation(Source.FCollation)
    , FOrderDir(Source.FOrderDir)
    , FColumnName(Source.FColumnName)
{
    if (Source.FExpr) {
        FExpr = std::make_unique<TExpr>();
        FExpr->SetText(Source.FExpr->GetText());
    }
}

TIndexColumn::~TIndexColumn() = default;

QString TIndexColumn::ExprText() const
{
    return TextOf(FExpr.get());
}

void TIndexColumn::SetExprText(const QString &Value)
{
    if (Value == ExprText())
        return;
    FExpr.reset();
    if (Value.isEmpty())
        return;
    FExpr = std::make_unique<TExpr>();
    FExpr->SetText(Value);
}

QString TIndexColumn::GetText() const
{
    TSQLBuilder builder;
    if (FExpr)
        AppendAligned(builder, FExpr->GetText());
    else
        builder.AppendIdentifier(FColumnName);
    if (!FCollation.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" COLLATE "));
        builder.AppendIdentifier(FCollation);
    }
    if (!FOrderDir.isEmpty()) {
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(FOrderDir);
    }
    return builder.ToString();
}

// --- TCreateIndexStmt ------------------------------------------------------------------

TCreateIndexStmt::TCreateIndexStmt()
    : TSQLStmt(scCreateIndex)
    , FWhere(std::make_unique<TExpr>())
{}

TCreateIndexStmt::~TCreateIndexStmt() = default;

void TCreateIndexStmt::SetWhere(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FWhere, std::move(Value));
}

QString TCreateIndexStmt::GetText() const
{
    // A condition of blanks only would leave a bare WHERE behind, so it counts as none
    // here as well as when the form is chosen.
    if (FColumns.Count() == 1 && !HasText(FWhere.get())) {
        const QString oneLine = TextInForm(true);
        if (oneLine.size() <= SQLLineWidth.load(std::memory_order_relaxed))
            return oneLine;
    }
    return TextInForm(false);
}

QString TCreateIndexStmt::TextInForm(bool OneLine) const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("CREATE "));
    if (FUnique)
        builder.AppendKeyword(QStringLiteral("UNIQUE "));
    builder.AppendKeyword(QStringLiteral("INDEX "));
    if (FIfNotExists)
        builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FIndexName);
    if (OneLine)
        builder.Append(QStringLiteral(" "));
    else
        AppendNewLine(builder);
    builder.AppendKeyword(QStringLiteral("ON "));
    builder.AppendIdentifier(FTableName);
    builder.Append(QStringLiteral("("));
    if (FColumns.Count() == 1) {
        builder.Append(FColumns[0]->GetText());
    } else {
        for (qsizetype i = 0; i < FColumns.Count(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            AppendNewIndentedLine(builder);
            builder.Append(FColumns[i]->GetText());
        }
    }
    builder.Append(QStringLiteral(")"));
    if (HasText(FWhere.get())) {
        AppendNewLine(builder);
        builder.AppendKeyword(QStringLiteral("WHERE"));
        AppendNewIndentedLine(builder);
        AppendAligned(builder, FWhere->GetText());
    }
    return builder.ToString();
}

// --- TCreateViewStmt -------------------------------------------------------------------

TCreateViewStmt::TCreateViewStmt()
    : TSQLStmt(scCreateView)
    , FSelectStmt(std::make_unique<TSelectStmt>())
{}

TCreateViewStmt::~TCreateViewStmt() = default;

void TCreateViewStmt::SetSelectStmt(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FSelectStmt, std::move(Value));
    FSelectSQL.clear();
}

void TCreateViewStmt::SetSelectSQL(const QString &Value)
{
    FSelectSQL = Value;
    FSelectStmt.reset();
}

QString TCreateViewStmt::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("CREATE "));
    AppendTemporaryWord(builder, FTemporary, FTemp);
    builder.AppendKeyword(QStringLiteral("VIEW "));
    if (FIfNotExists)
        builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FViewName);
    if (!FColumns.isEmpty()) {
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
    AppendNewLine(builder);
    builder.AppendKeyword(QStringLiteral("AS"));
    AppendNewLine(builder);
    if (FSelectStmt) {
        builder.Append(FSelectStmt->GetText());
    } else {
        builder.Append(FSelectSQL);
        // A raw text may end in a line comment, which would swallow whatever follows
        // it on its line, such as the ";" of a script.
        AppendNewIndentedLine(builder);
    }
    return builder.ToString();
}

// --- TCreateTriggerStmt ----------------------------------------------------------------

TTriggerStatementList::TTriggerStatementList(std::function<void()> OnChanged)
    : FOnChanged(std::move(OnChanged))
{}

void TTriggerStatementList::Insert(qsizetype Index, std::unique_ptr<TSQLStmt> Item)
{
    TSQLStmtList::Insert(Index, std::move(Item));
    FOnChanged();
}

std::unique_ptr<TSQLStmt> TTriggerStatementList::Extract(qsizetype Index)
{
    std::unique_ptr<TSQLStmt> item = TSQLStmtList::Extract(Index);
    FOnChanged();
    return item;
}

void TTriggerStatementList::Delete(qsizetype Index)
{
    Extract(Index);
}

void TTriggerStatementList::Clear()
{
    TSQLStmtList::Clear();
    FOnChanged();
}

TCreateTriggerStmt::TCreateTriggerStmt()
    : TSQLStmt(scCreateTrigger)
    , FWhenExpression(std::make_unique<TExpr>())
    , FStatements([this] { FTriggerBody.clear(); })
{}

TCreateTriggerStmt::~TCreateTriggerStmt() = default;

void TCreateTriggerStmt::SetWhenExpression(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FWhenExpression, std::move(Value));
}

QString TCreateTriggerStmt::TriggerBody() const
{
    TSQLBuilder builder;
    if (FStatements.IsEmpty()) {
        builder.Append(FTriggerBody);
        AppendNewLine(builder);
        return builder.ToString();
    }
    for (const auto &statement : FStatements) {
        builder.Append(statement->GetText());
        builder.Append(QStringLiteral(";"));
        AppendNewLine(builder);
    }
    return builder.ToString();
}

void TCreateTriggerStmt::SetTriggerBody(const QString &Value)
{
    FStatements.Clear();
    TSQLiteHelperParser parser;
    parser.SetSQL(Value);
    if (!parser.Successful()) {
        FTriggerBody = Value;
        return;
    }
    while (!parser.SQLList().IsEmpty())
        FStatements.Add(parser.SQLList().Extract(0));
    FTriggerBody.clear();
}

QString TCreateTriggerStmt::GetText() const
{
    const bool temporary = FTemporary || FTemp;
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("CREATE "));
    AppendTemporaryWord(builder, FTemporary, FTemp);
    builder.AppendKeyword(QStringLiteral("TRIGGER "));
    if (FIfNotExists)
        builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    if (!temporary)
        AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTriggerName);
    builder.Append(QStringLiteral(" "));
    if (!FWhenClause.isEmpty()) {
        builder.AppendKeyword(FWhenClause);
        builder.Append(QStringLiteral(" "));
    }
    builder.AppendKeyword(FDatabaseEvent);
    if (System::SameTextFast(FDatabaseEvent, QStringLiteral("UPDATE OF"))) {
        builder.Append(QStringLiteral(" "));
        for (qsizetype i = 0; i < FColumns.size(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            builder.AppendIdentifier(FColumns[i]);
        }
    }
    builder.AppendKeyword(QStringLiteral(" ON "));
    if (!FTableDatabaseName.isEmpty())
        AppendQualifier(builder, FTableDatabaseName);
    else if (temporary)
        AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTableName);
    if (!FTriggerAction.isEmpty()) {
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(FTriggerAction);
    }
    if (HasText(FWhenExpression.get())) {
        builder.AppendKeyword(QStringLiteral(" WHEN "));
        AppendAligned(builder, FWhenExpression->GetText());
    }
    builder.AppendKeyword(QStringLiteral("\r\nBEGIN\r\n"));
    builder.Append(IndentText(TriggerBody(), TabWidth(), true));
    AppendNewLine(builder);
    builder.AppendKeyword(QStringLiteral("END"));
    return builder.ToString();
}

// --- TCreateVirtualTableStmt -----------------------------------------------------------

TCreateVirtualTableStmt::TCreateVirtualTableStmt()
    : TSQLStmt(scCreateVirtualTable)
{}

QString TCreateVirtualTableStmt::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("CREATE VIRTUAL TABLE "));
    if (FIfNotExists)
        builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTableName);
    builder.AppendKeyword(QStringLiteral(" USING "));
    builder.AppendIdentifier(FModuleName);
    if (FArguments.isEmpty())
        return builder.ToString();
    builder.Append(QStringLiteral("("));
    if (FArguments.size() == 1) {
        builder.Append(FArguments[0]);
    } else {
        for (qsizetype i = 0; i < FArguments.size(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            AppendNewLine(builder);
            builder.Append(SpaceString(TabWidth()));
            builder.Append(FArguments[i]);
        }
    }
    builder.Append(QStringLiteral(")"));
    return builder.ToString();
}

} // namespace Jorv::SQLite3
