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

void TIndexColumn::WriteText(TSQLBuilder &Builder) const
{
    if (FExpr)
        AppendAligned(Builder, FExpr.get());
    else
        Builder.AppendIdentifier(FColumnName);
    if (!FCollation.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" COLLATE "));
        Builder.AppendIdentifier(FCollation);
    }
    if (!FOrderDir.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(FOrderDir);
    }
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

void TCreateIndexStmt::WriteText(TSQLBuilder &Builder) const
{
    // A condition of blanks only would leave a bare WHERE behind, so it counts as none
    // here as well as when the form is chosen.
    if (FColumns.Count() == 1 && !HasNonBlankText(FWhere.get())) {
        TSQLBuilder oneLine(TSQLTextLimit{SQLLineWidth.load(std::memory_order_relaxed) + 1});
        WriteInForm(oneLine, true);
        if (!oneLine.LimitReached()) {
            Builder.Append(oneLine.ToString());
            return;
        }
    }
    WriteInForm(Builder, false);
}

void TCreateIndexStmt::WriteInForm(TSQLBuilder &Builder, bool OneLine) const
{
    Builder.AppendKeyword(QStringLiteral("CREATE "));
    if (FUnique)
        Builder.AppendKeyword(QStringLiteral("UNIQUE "));
    Builder.AppendKeyword(QStringLiteral("INDEX "));
    if (FIfNotExists)
        Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FIndexName);
    if (OneLine)
        Builder.Append(QStringLiteral(" "));
    else
        AppendNewLine(Builder);
    Builder.AppendKeyword(QStringLiteral("ON "));
    Builder.AppendIdentifier(FTableName);
    Builder.Append(QStringLiteral("("));
    if (FColumns.Count() == 1) {
        Builder.Write(FColumns[0]);
    } else {
        for (qsizetype i = 0; i < FColumns.Count(); ++i) {
            if (i > 0)
                Builder.Append(QStringLiteral(", "));
            AppendNewIndentedLine(Builder);
            Builder.Write(FColumns[i]);
        }
    }
    Builder.Append(QStringLiteral(")"));
    if (HasNonBlankText(FWhere.get())) {
        AppendNewLine(Builder);
        Builder.AppendKeyword(QStringLiteral("WHERE"));
        AppendNewIndentedLine(Builder);
        AppendAligned(Builder, FWhere.get());
    }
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

void TCreateViewStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("CREATE "));
    AppendTemporaryWord(Builder, FTemporary, FTemp);
    Builder.AppendKeyword(QStringLiteral("VIEW "));
    if (FIfNotExists)
        Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    AppendCreatedObjectQualifier(Builder, FDatabaseName, FTemporary || FTemp);
    Builder.AppendIdentifier(FViewName);
    if (!FColumns.isEmpty()) {
        Builder.Append(QStringLiteral("("));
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
    AppendNewLine(Builder);
    Builder.AppendKeyword(QStringLiteral("AS"));
    AppendNewLine(Builder);
    if (FSelectStmt) {
        Builder.Write(FSelectStmt.get());
    } else {
        Builder.Append(FSelectSQL);
        // A raw text may end in a line comment, which would swallow whatever follows
        // it on its line, such as the ";" of a script.
        AppendNewIndentedLine(Builder);
    }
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
    WriteBody(builder);
    return builder.ToString();
}

// A raw body ends with a line break, so that a line comment at its end cannot take
// END with it; one that has its own gets no second, or every round trip through
// TriggerBody would add an empty line.
void TCreateTriggerStmt::WriteBody(TSQLBuilder &Builder) const
{
    if (!FStatements.IsEmpty()) {
        FStatements.WriteText(Builder);
        return;
    }
    Builder.Append(FTriggerBody);
    if (!FTriggerBody.endsWith(u'\n') && !FTriggerBody.endsWith(u'\r'))
        AppendNewLine(Builder);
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

void TCreateTriggerStmt::WriteText(TSQLBuilder &Builder) const
{
    const bool temporary = FTemporary || FTemp;
    Builder.AppendKeyword(QStringLiteral("CREATE "));
    AppendTemporaryWord(Builder, FTemporary, FTemp);
    Builder.AppendKeyword(QStringLiteral("TRIGGER "));
    if (FIfNotExists)
        Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    if (!temporary)
        AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FTriggerName);
    Builder.Append(QStringLiteral(" "));
    if (!FWhenClause.isEmpty()) {
        Builder.AppendKeyword(FWhenClause);
        Builder.Append(QStringLiteral(" "));
    }
    Builder.AppendKeyword(FDatabaseEvent);
    if (System::SameTextFast(FDatabaseEvent, QStringLiteral("UPDATE OF"))) {
        Builder.Append(QStringLiteral(" "));
        for (qsizetype i = 0; i < FColumns.size(); ++i) {
            if (i > 0)
                Builder.Append(QStringLiteral(", "));
            Builder.AppendIdentifier(FColumns[i]);
        }
    }
    Builder.AppendKeyword(QStringLiteral(" ON "));
    if (!FTableDatabaseName.isEmpty())
        AppendQualifier(Builder, FTableDatabaseName);
    else if (temporary)
        AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FTableName);
    if (!FTriggerAction.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(FTriggerAction);
    }
    if (HasNonBlankText(FWhenExpression.get())) {
        Builder.AppendKeyword(QStringLiteral(" WHEN "));
        AppendAligned(Builder, FWhenExpression.get());
    }
    Builder.AppendKeyword(QStringLiteral("\r\nBEGIN\r\n"));
    {
        const TSQLBuilder::TIndentedPart body(Builder, TabWidth(), true);
        WriteBody(Builder);
    }
    AppendNewLine(Builder);
    Builder.AppendKeyword(QStringLiteral("END"));
}

// --- TCreateVirtualTableStmt -----------------------------------------------------------

TCreateVirtualTableStmt::TCreateVirtualTableStmt()
    : TSQLStmt(scCreateVirtualTable)
{}

void TCreateVirtualTableStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("CREATE VIRTUAL TABLE "));
    if (FIfNotExists)
        Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FTableName);
    Builder.AppendKeyword(QStringLiteral(" USING "));
    Builder.AppendIdentifier(FModuleName);
    if (FArguments.isEmpty())
        return;
    Builder.Append(QStringLiteral("("));
    if (FArguments.size() == 1) {
        Builder.Append(FArguments[0]);
    } else {
        for (qsizetype i = 0; i < FArguments.size(); ++i) {
            if (i > 0)
                Builder.Append(QStringLiteral(", "));
            AppendNewLine(Builder);
            Builder.Append(SpaceString(TabWidth()));
            Builder.Append(FArguments[i]);
        }
    }
    Builder.Append(QStringLiteral(")"));
}

} // namespace Jorv::SQLite3
