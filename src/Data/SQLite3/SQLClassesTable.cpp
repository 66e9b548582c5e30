#include "Data/SQLite3/SQLClassesTable.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLClassesLayout.h"
#include "Data/SQLite3/SQLClassesLayout.h"

// The nodes of CREATE TABLE and ALTER TABLE. Their text is the DDL that the program
// stores in the database and shows on the DDL page, so its order is fixed whatever order
// the SQL was written in: a column's constraints in one order, and the table constraints
// by kind, the primary key first, then the foreign keys, the checks and the unique
// constraints. Each definition of a table with more than one starts a line of its own,
// and the separator ends the line before it:
//
//     CREATE TABLE [t](
//       [id] INTEGER,
//       [name] TEXT NOT NULL,
//       PRIMARY KEY([id]))
//
// (each of those lines but the last ends in ", ").
//
// Names are written through the identifier quoting, every one of them. The name that
// DROP COLUMN drops may come straight from another database's schema; written bare it
// would be read as SQL.

namespace Jorv::SQLite3 {

namespace {

// " ON CONFLICT <clause>" when a clause is set.
void AppendConflictClause(TSQLBuilder &Builder, const QString &ConflictClause)
{
    if (ConflictClause.isEmpty())
        return;
    Builder.AppendKeyword(QStringLiteral(" ON CONFLICT "));
    Builder.AppendKeyword(ConflictClause);
}

// " CONSTRAINT <name>" before a column constraint that has a name.
void AppendColumnConstraintName(TSQLBuilder &Builder, const QString &ConstraintName)
{
    if (ConstraintName.isEmpty())
        return;
    Builder.Append(QStringLiteral(" "));
    Builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
    Builder.AppendIdentifier(ConstraintName);
}

void AppendColumnNameList(TSQLBuilder &Builder, const QStringList &Names)
{
    Builder.Append(QStringLiteral("("));
    for (qsizetype i = 0; i < Names.size(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        Builder.AppendIdentifier(Names[i]);
    }
    Builder.Append(QStringLiteral(")"));
}

void AppendIndexColumns(TSQLBuilder &Builder, const TOwnedList<TIndexColumn> &Columns)
{
    Builder.Append(QStringLiteral("("));
    for (qsizetype i = 0; i < Columns.Count(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        Builder.Append(Columns[i]->GetText());
    }
}

// A default that SQLite takes bare is one token: a literal, a number or a name. A text
// of several words without operator characters, such as 5 NOT NULL as the schema
// reports the default (5 NOT NULL), is an expression all the same; written bare, its
// words after the first would become constraints of the column.
QString DefaultValueText(const QString &Text)
{
    const QString written = ParenthesizeIfNeeded(Text);
    if (written != Text)
        return written;
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty() || QStringLiteral("'\"`(").contains(trimmed.front()))
        return written;  // a quoted literal, or already in parentheses
    for (QChar c : trimmed)
        if (c.unicode() <= u' ')
            return u'(' + Text + u')';
    return written;
}

// ", " and the start of the next definition's line.
void AppendDefinitionSeparator(TSQLBuilder &Builder)
{
    Builder.Append(QStringLiteral(", "));
    AppendNewIndentedLine(Builder);
}

} // namespace

// --- TCreateTableStmt ------------------------------------------------------------------

TCreateTableStmt::TCreateTableStmt()
    : TSQLStmt(scCreateTable)
{}

TCreateTableStmt::~TCreateTableStmt() = default;

void TCreateTableStmt::SetAsSelectStmt(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FAsSelectStmt, std::move(Value));
}

QString TCreateTableStmt::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("CREATE "));
    if (FTemporary)
        builder.AppendKeyword(QStringLiteral("TEMPORARY "));
    else if (FTemp)
        builder.AppendKeyword(QStringLiteral("TEMP "));
    builder.AppendKeyword(QStringLiteral("TABLE "));
    if (FIfNotExists)
        builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTableName);

    if (FAsSelectStmt) {
        builder.AppendKeyword(QStringLiteral(" AS "));
        builder.Append(FAsSelectStmt->GetText());
        return builder.ToString();
    }

    builder.Append(QStringLiteral("("));
    if (FColumnDefs.Count() == 1) {
        builder.Append(FColumnDefs[0]->GetText());
    } else {
        for (qsizetype i = 0; i < FColumnDefs.Count(); ++i) {
            if (i > 0)
                builder.Append(QStringLiteral(", "));
            AppendNewIndentedLine(builder);
            builder.Append(FColumnDefs[i]->GetText());
        }
    }
    if (!FPrimaryKeyColumns.IsEmpty()) {
        AppendDefinitionSeparator(builder);
        if (!FPrimaryKeyConstraintName.isEmpty()) {
            builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
            builder.AppendIdentifier(FPrimaryKeyConstraintName);
            builder.Append(QStringLiteral(" "));
        }
        builder.AppendKeyword(QStringLiteral("PRIMARY KEY"));
        AppendIndexColumns(builder, FPrimaryKeyColumns);
        if (FPrimaryKeyAutoincrement)
            builder.AppendKeyword(QStringLiteral(" AUTOINCREMENT"));
        builder.Append(QStringLiteral(")"));
        AppendConflictClause(builder, FPrimaryKeyConflictClause);
    }
    for (const auto &foreignKey : FForeignKeys) {
        AppendDefinitionSeparator(builder);
        builder.Append(foreignKey->GetText());
    }
    for (const auto &check : FCheckConstraints) {
        AppendDefinitionSeparator(builder);
        builder.Append(check->GetText());
    }
    for (const auto &unique : FUniqueConstraints) {
        AppendDefinitionSeparator(builder);
        builder.Append(unique->GetText());
    }
    builder.Append(QStringLiteral(")"));
    if (FStrict)
        builder.AppendKeyword(QStringLiteral(" STRICT"));
    if (FWithoutRowid) {
        if (FStrict)
            builder.AppendKeyword(QStringLiteral(","));
        builder.AppendKeyword(QStringLiteral(" WITHOUT ROWID"));
    }
    return builder.ToString();
}

// --- TTypeName -------------------------------------------------------------------------

TTypeName::TTypeName() = default;

QString TTypeName::Name() const
{
    return FNames.join(u' ').trimmed();
}

QString TTypeName::GetText() const
{
    TSQLBuilder builder;
    for (qsizetype i = 0; i < FNames.size(); ++i) {
        if (i > 0)
            builder.Append(QStringLiteral(" "));
        builder.Append(Data::QuoteIdentifierIfNeeded(FNames[i]));
    }
    if (!FSize.isEmpty()) {
        builder.Append(QStringLiteral("("));
        builder.Append(FSize);
        if (!FScale.isEmpty()) {
            builder.Append(QStringLiteral(", "));
            builder.Append(FScale);
        }
        builder.Append(QStringLiteral(")"));
    }
    return builder.ToString();
}

// --- TColumnDef ------------------------------------------------------------------------

TColumnDef::TColumnDef() = default;
TColumnDef::~TColumnDef() = default;

QString TColumnDef::GetText() const
{
    TSQLBuilder builder;
    builder.AppendIdentifier(FColumnName);
    if (!FTypeName.Name().isEmpty()) {
        builder.Append(QStringLiteral(" "));
        builder.Append(FTypeName.GetText());
    }
    if (FPrimaryKey) {
        AppendColumnConstraintName(builder, FPrimaryKeyConstraintName);
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(QStringLiteral("PRIMARY KEY"));
        if (!FPrimaryKeyOrderDir.isEmpty()) {
            builder.Append(QStringLiteral(" "));
            builder.Append(FPrimaryKeyOrderDir);
        }
        AppendConflictClause(builder, FPrimaryKeyConflictClause);
        if (FPrimaryKeyAutoincrement)
            builder.AppendKeyword(QStringLiteral(" AUTOINCREMENT"));
    }
    if (FNull || FNotNull) {
        AppendColumnConstraintName(builder, FNotNullConstraintName);
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(FNull ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
        AppendConflictClause(builder, FNotNullConflictClause);
    }
    if (FUnique) {
        AppendColumnConstraintName(builder, FUniqueConstraintName);
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(QStringLiteral("UNIQUE"));
        AppendConflictClause(builder, FUniqueConflictClause);
    }
    if (FDefaultValue.isValid() && !FDefaultValue.toString().isEmpty()) {
        AppendColumnConstraintName(builder, FDefaultConstraintName);
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(QStringLiteral("DEFAULT"));
        builder.Append(QStringLiteral(" "));
        if (FDefaultValue.typeId() == QMetaType::Bool)
            builder.AppendKeyword(FDefaultValue.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        else
            builder.Append(DefaultValueText(FDefaultValue.toString()));
    }
    if (!FCollateValue.isEmpty()) {
        AppendColumnConstraintName(builder, FCollateConstraintName);
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(QStringLiteral("COLLATE "));
        builder.Append(FCollateValue);
    }
    if (!FGeneratedExpr.isEmpty()) {
        AppendColumnConstraintName(builder, FGeneratedConstraintName);
        builder.AppendKeyword(QStringLiteral(" GENERATED ALWAYS AS ("));
        builder.Append(FGeneratedExpr);
        builder.Append(QStringLiteral(")"));
        if (!FGeneratedStorage.isEmpty()) {
            builder.Append(QStringLiteral(" "));
            builder.AppendKeyword(FGeneratedStorage);
        }
    }
    for (const auto &foreignKey : FForeignKeys) {
        builder.Append(QStringLiteral(" "));
        builder.Append(foreignKey->GetText());
    }
    for (const auto &check : FCheckConstraints) {
        builder.Append(QStringLiteral(" "));
        builder.Append(check->GetText());
    }
    return builder.ToString();
}

// --- Constraints -----------------------------------------------------------------------

TConstraint::TConstraint(const QString &ConstraintName)
    : FConstraintName(ConstraintName)
{}

void TConstraint::AppendNamePart(TSQLBuilder &Builder) const
{
    if (FConstraintName.isEmpty())
        return;
    Builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
    Builder.AppendIdentifier(FConstraintName);
    Builder.Append(QStringLiteral(" "));
}

QString TConstraint::GetText() const
{
    if (FConstraintName.isEmpty())
        return QString();
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
    builder.AppendIdentifier(FConstraintName);
    return builder.ToString();
}

TCheckConstraint::~TCheckConstraint() = default;

void TCheckConstraint::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

QString TCheckConstraint::GetText() const
{
    TSQLBuilder builder;
    AppendNamePart(builder);
    builder.AppendKeyword(QStringLiteral("CHECK("));
    if (FExpr)
        AppendAligned(builder, FExpr->GetText());
    else
        builder.Append(FExprText.trimmed());
    builder.Append(QStringLiteral(")"));
    AppendConflictClause(builder, FConflictClause);
    return builder.ToString();
}

TForeignKeyConstraint::~TForeignKeyConstraint() = default;

void TForeignKeyConstraint::SetForeignKeyClause(std::unique_ptr<TForeignKeyClause> Value)
{
    ReplaceOwned(FForeignKeyClause, std::move(Value));
}

QString TForeignKeyColumnConstraint::GetText() const
{
    TSQLBuilder builder;
    AppendNamePart(builder);
    builder.Append(TextOf(ForeignKeyClause()));
    return builder.ToString();
}

TUniqueTableConstraint::~TUniqueTableConstraint() = default;

QString TUniqueTableConstraint::GetText() const
{
    TSQLBuilder builder;
    AppendNamePart(builder);
    builder.AppendKeyword(QStringLiteral("UNIQUE"));
    if (!FColumns.IsEmpty()) {
        AppendIndexColumns(builder, FColumns);
        builder.Append(QStringLiteral(")"));
    }
    AppendConflictClause(builder, FConflictClause);
    return builder.ToString();
}

QString TForeignKeyTableConstraint::GetText() const
{
    TSQLBuilder builder;
    AppendNamePart(builder);
    builder.AppendKeyword(QStringLiteral("FOREIGN KEY"));
    if (!FColumns.isEmpty())
        AppendColumnNameList(builder, FColumns);
    builder.Append(QStringLiteral(" "));
    builder.Append(TextOf(ForeignKeyClause()));
    return builder.ToString();
}

// --- TForeignKeyClause -----------------------------------------------------------------

TForeignKeyClause::TForeignKeyClause() = default;

void TForeignKeyClause::ProcessRule(const TForeignKeyRule &Rule)
{
    if (Rule.When == fkwOnDelete)
        FOnDeleteAction = Rule.Action;
    else if (Rule.When == fkwOnUpdate)
        FOnUpdateAction = Rule.Action;
    if (!Rule.MatchIdentifier.isEmpty())
        FMatchIdentifier = Rule.MatchIdentifier;
}

QString TForeignKeyClause::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("REFERENCES "));
    builder.AppendIdentifier(FParentTable);
    if (!FParentColumns.isEmpty())
        AppendColumnNameList(builder, FParentColumns);
    if (!FOnDeleteAction.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" ON DELETE "));
        builder.AppendKeyword(FOnDeleteAction);
    }
    if (!FOnUpdateAction.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" ON UPDATE "));
        builder.AppendKeyword(FOnUpdateAction);
    }
    if (!FMatchIdentifier.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" MATCH "));
        builder.AppendKeyword(FMatchIdentifier);
    }
    if (!FDeferrable.isEmpty()) {
        builder.Append(QStringLiteral(" "));
        builder.AppendKeyword(FDeferrable);
    }
    if (!FInitially.isEmpty()) {
        builder.AppendKeyword(QStringLiteral(" INITIALLY "));
        builder.AppendKeyword(FInitially);
    }
    return builder.ToString();
}

// --- TAlterTableStmt -------------------------------------------------------------------

TAlterTableStmt::TAlterTableStmt()
    : TSQLStmt(scAlterTable)
{}

TAlterTableStmt::~TAlterTableStmt() = default;

void TAlterTableStmt::SetColumnDef(std::unique_ptr<TColumnDef> Value)
{
    ReplaceOwned(FColumnDef, std::move(Value));
}

void TAlterTableStmt::SetAddCheckConstraint(std::unique_ptr<TCheckConstraint> Value)
{
    ReplaceOwned(FAddCheckConstraint, std::move(Value));
}

// " ALTER [COLUMN] <name>", the start of SET NOT NULL and DROP NOT NULL.
void TAlterTableStmt::AppendAlterColumn(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral(" ALTER "));
    if (FUseColumn)
        Builder.AppendKeyword(QStringLiteral("COLUMN "));
    Builder.AppendIdentifier(FColumnName);
}

QString TAlterTableStmt::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("ALTER TABLE "));
    AppendQualifier(builder, FDatabaseName);
    builder.AppendIdentifier(FTableName);
    if (FIsRename) {
        if (!FNewTableName.isEmpty()) {
            builder.AppendKeyword(QStringLiteral(" RENAME TO "));
            builder.AppendIdentifier(FNewTableName);
        } else {
            builder.AppendKeyword(QStringLiteral(" RENAME "));
            if (FUseColumn)
                builder.AppendKeyword(QStringLiteral("COLUMN "));
            builder.AppendIdentifier(FOldColumnName);
            builder.AppendKeyword(QStringLiteral(" TO "));
            builder.AppendIdentifier(FNewColumnName);
        }
    } else if (FIsAddColumn) {
        if (FColumnDef) {
            builder.AppendKeyword(QStringLiteral(" ADD "));
            if (FUseColumn)
                builder.AppendKeyword(QStringLiteral("COLUMN "));
            builder.Append(FColumnDef->GetText());
        }
    } else if (FIsDropColumn) {
        builder.AppendKeyword(QStringLiteral(" DROP "));
        if (FUseColumn)
            builder.AppendKeyword(QStringLiteral("COLUMN "));
        builder.AppendIdentifier(FColumnName);
    } else if (FIsAddConstraint) {
        builder.AppendKeyword(QStringLiteral(" ADD "));
        builder.Append(TextOf(FAddCheckConstraint.get()));
    } else if (FIsDropConstraint) {
        builder.AppendKeyword(QStringLiteral(" DROP CONSTRAINT "));
        builder.AppendIdentifier(FConstraintName);
    } else if (FIsSetNotNull) {
        AppendAlterColumn(builder);
        builder.AppendKeyword(QStringLiteral(" SET NOT NULL"));
        AppendConflictClause(builder, FNotNullConflictClause);
    } else if (FIsDropNotNull) {
        AppendAlterColumn(builder);
        builder.AppendKeyword(QStringLiteral(" DROP NOT NULL"));
    }
    return builder.ToString();
}

} // namespace Jorv::SQLite3
