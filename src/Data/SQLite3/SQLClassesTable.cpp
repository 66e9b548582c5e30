/*
 * Turns the tree of a CREATE TABLE or ALTER TABLE statement into SQL text in a single pass. A
 * statement's WriteText appends its keywords and names to the TSQLBuilder and hands each child
 * node, such as a column, a constraint or a REFERENCES clause, to the builder's Write at the place
 * where its text belongs. The nodes are only read on the way, so all progress is in the builder.
 * Blanks follow a convention that the pieces rely on: clauses inside a column bring their own
 * leading blank, while constraint nodes start without one and leave it to whoever writes them.
 */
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
    // The clause holds only what follows ON CONFLICT: REPLACE gives " ON CONFLICT REPLACE". The
    // leading blank lets it follow a keyword or a closing parenthesis alike.
    if (ConflictClause.isEmpty())
        return;
    Builder.AppendKeyword(QStringLiteral(" ON CONFLICT "));
    Builder.AppendKeyword(ConflictClause);
}

// " CONSTRAINT <name>" before a column constraint that has a name.
void AppendColumnConstraintName(TSQLBuilder &Builder, const QString &ConstraintName)
{
    // Ends without a blank, so the caller has to put one before its keyword. With the name pk and
    // a primary key the pieces are " CONSTRAINT [pk]", " " and "PRIMARY KEY".
    if (ConstraintName.isEmpty())
        return;
    Builder.Append(QStringLiteral(" "));
    Builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
    Builder.AppendIdentifier(ConstraintName);
}

// Writes both parentheses, unlike AppendIndexColumns. Callers test for an empty list first, since
// "()" is not valid SQL here.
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

// Leaves the parenthesis open on purpose, and the caller must close it. A table's primary key has
// to put AUTOINCREMENT inside the parentheses, after the last column.
void AppendIndexColumns(TSQLBuilder &Builder, const TOwnedList<TIndexColumn> &Columns)
{
    Builder.Append(QStringLiteral("("));
    for (qsizetype i = 0; i < Columns.Count(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(", "));
        Builder.Write(Columns[i]);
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
    // Only the inside of the text counts: the blanks around " 5 " must not make it look like
    // several words.
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty() || QStringLiteral("'\"`(").contains(trimmed.front()))
        return written;  // a quoted literal, or already in parentheses
    // Any blank, tab or line break inside means more than one word. For 5 NOT NULL the digit
    // passes and the blank after it returns (5 NOT NULL); a single word such as CURRENT_TIMESTAMP
    // runs through to the end and stays bare.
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

// Defined here because the header only declares the column and constraint classes ahead of
// TCreateTableStmt, and the owned lists can delete their items only where those classes are
// complete.
TCreateTableStmt::~TCreateTableStmt() = default;

// Takes over the statement. Once one is set, WriteText writes the AS form and no longer looks at
// the columns and constraints.
void TCreateTableStmt::SetAsSelectStmt(std::unique_ptr<TSQLStmt> Value)
{
    ReplaceOwned(FAsSelectStmt, std::move(Value));
}

void TCreateTableStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("CREATE "));
    // TEMPORARY wins if both flags are set, so the keyword is written once.
    if (FTemporary)
        Builder.AppendKeyword(QStringLiteral("TEMPORARY "));
    else if (FTemp)
        Builder.AppendKeyword(QStringLiteral("TEMP "));
    Builder.AppendKeyword(QStringLiteral("TABLE "));
    if (FIfNotExists)
        Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
    // The helper is told whether the table is temporary, in either spelling, because SQLite
    // rejects a temporary table qualified with a database other than temp.
    AppendCreatedObjectQualifier(Builder, FDatabaseName, FTemporary || FTemp);
    Builder.AppendIdentifier(FTableName);

    if (FAsSelectStmt) {
        Builder.AppendKeyword(QStringLiteral(" AS "));
        Builder.Write(FAsSelectStmt.get());
        // SQLite's CREATE TABLE ... AS takes no column list, constraints or table options, so
        // everything below is skipped even if the node has some.
        return;
    }

    Builder.Append(QStringLiteral("("));
    // A single column stays on the opening line, as in CREATE TABLE [t]([id] INTEGER). With two or
    // more, the first one also moves to a line of its own.
    if (FColumnDefs.Count() == 1) {
        Builder.Write(FColumnDefs[0]);
    } else {
        for (qsizetype i = 0; i < FColumnDefs.Count(); ++i) {
            if (i > 0)
                Builder.Append(QStringLiteral(", "));
            AppendNewIndentedLine(Builder);
            Builder.Write(FColumnDefs[i]);
        }
    }
    if (!FPrimaryKeyColumns.IsEmpty()) {
        // The separator comes before each table constraint, which relies on at least one column
        // having been written above.
        AppendDefinitionSeparator(Builder);
        if (!FPrimaryKeyConstraintName.isEmpty()) {
            // The name is written by hand here because AppendColumnConstraintName would add a
            // leading blank, and this text starts a new line.
            Builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
            Builder.AppendIdentifier(FPrimaryKeyConstraintName);
            Builder.Append(QStringLiteral(" "));
        }
        Builder.AppendKeyword(QStringLiteral("PRIMARY KEY"));
        AppendIndexColumns(Builder, FPrimaryKeyColumns);
        if (FPrimaryKeyAutoincrement)
            Builder.AppendKeyword(QStringLiteral(" AUTOINCREMENT"));
        // Closes what AppendIndexColumns opened. The conflict clause belongs after the
        // parenthesis: PRIMARY KEY([id] AUTOINCREMENT) ON CONFLICT ABORT.
        Builder.Append(QStringLiteral(")"));
        AppendConflictClause(Builder, FPrimaryKeyConflictClause);
    }
    for (const auto &foreignKey : FForeignKeys) {
        AppendDefinitionSeparator(Builder);
        Builder.Write(*foreignKey);
    }
    for (const auto &check : FCheckConstraints) {
        AppendDefinitionSeparator(Builder);
        Builder.Write(*check);
    }
    for (const auto &unique : FUniqueConstraints) {
        AppendDefinitionSeparator(Builder);
        Builder.Write(*unique);
    }
    Builder.Append(QStringLiteral(")"));
    if (FStrict)
        Builder.AppendKeyword(QStringLiteral(" STRICT"));
    // SQLite separates table options with commas. Both flags together give " STRICT, WITHOUT
    // ROWID", and WITHOUT ROWID alone gets no comma.
    if (FWithoutRowid) {
        if (FStrict)
            Builder.AppendKeyword(QStringLiteral(","));
        Builder.AppendKeyword(QStringLiteral(" WITHOUT ROWID"));
    }
}

// --- TTypeName -------------------------------------------------------------------------

TTypeName::TTypeName() = default;

// The trim makes a list of nothing but empty words count as no name: two empty words join to one
// blank, which becomes an empty string. TColumnDef relies on this to leave the type out.
QString TTypeName::Name() const
{
    return FNames.join(u' ').trimmed();
}

void TTypeName::WriteText(TSQLBuilder &Builder) const
{
    // Each word is judged for quoting by itself. Quoting the joined name would turn a type such as
    // UNSIGNED BIG INT into one quoted word.
    for (qsizetype i = 0; i < FNames.size(); ++i) {
        if (i > 0)
            Builder.Append(QStringLiteral(" "));
        Builder.Append(Data::QuoteIdentifierIfNeeded(FNames[i]));
    }
    // The scale is written only together with a size: DECIMAL with 10 and 2 gives DECIMAL(10, 2),
    // and with 10 alone DECIMAL(10).
    if (!FSize.isEmpty()) {
        Builder.Append(QStringLiteral("("));
        Builder.Append(FSize);
        if (!FScale.isEmpty()) {
            Builder.Append(QStringLiteral(", "));
            Builder.Append(FScale);
        }
        Builder.Append(QStringLiteral(")"));
    }
}

// --- TColumnDef ------------------------------------------------------------------------

TColumnDef::TColumnDef() = default;
TColumnDef::~TColumnDef() = default;

void TColumnDef::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendIdentifier(FColumnName);
    // Without any type word the whole type is skipped, its size included; SQLite allows a column
    // without a type.
    if (!FTypeName.Name().isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.Write(FTypeName);
    }
    if (FPrimaryKey) {
        AppendColumnConstraintName(Builder, FPrimaryKeyConstraintName);
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(QStringLiteral("PRIMARY KEY"));
        if (!FPrimaryKeyOrderDir.isEmpty()) {
            Builder.Append(QStringLiteral(" "));
            Builder.Append(FPrimaryKeyOrderDir);
        }
        AppendConflictClause(Builder, FPrimaryKeyConflictClause);
        // SQLite's grammar wants AUTOINCREMENT after the conflict clause in a column, as in
        // PRIMARY KEY ON CONFLICT ABORT AUTOINCREMENT. In the table constraint the order is the
        // other way round.
        if (FPrimaryKeyAutoincrement)
            Builder.AppendKeyword(QStringLiteral(" AUTOINCREMENT"));
    }
    // One block serves both forms, with the same name and conflict clause. If both flags are set,
    // NULL is written.
    if (FNull || FNotNull) {
        AppendColumnConstraintName(Builder, FNotNullConstraintName);
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(FNull ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
        AppendConflictClause(Builder, FNotNullConflictClause);
    }
    if (FUnique) {
        AppendColumnConstraintName(Builder, FUniqueConstraintName);
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(QStringLiteral("UNIQUE"));
        AppendConflictClause(Builder, FUniqueConflictClause);
    }
    // A bool passes this test whatever its value, because false converts to the text "false". A
    // valid but empty text counts as no default.
    if (FDefaultValue.isValid() && !FDefaultValue.toString().isEmpty()) {
        AppendColumnConstraintName(Builder, FDefaultConstraintName);
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(QStringLiteral("DEFAULT"));
        Builder.Append(QStringLiteral(" "));
        // Only a real bool takes this path. The text of a default, even the word false, goes
        // through DefaultValueText.
        if (FDefaultValue.typeId() == QMetaType::Bool)
            Builder.AppendKeyword(FDefaultValue.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        else
            Builder.Append(DefaultValueText(FDefaultValue.toString()));
    }
    if (!FCollateValue.isEmpty()) {
        AppendColumnConstraintName(Builder, FCollateConstraintName);
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(QStringLiteral("COLLATE "));
        Builder.Append(FCollateValue);
    }
    // The parentheses are added here, so an expression stored with its own would end up with two
    // pairs.
    if (!FGeneratedExpr.isEmpty()) {
        AppendColumnConstraintName(Builder, FGeneratedConstraintName);
        Builder.AppendKeyword(QStringLiteral(" GENERATED ALWAYS AS ("));
        Builder.Append(FGeneratedExpr);
        Builder.Append(QStringLiteral(")"));
        if (!FGeneratedStorage.isEmpty()) {
            Builder.Append(QStringLiteral(" "));
            Builder.AppendKeyword(FGeneratedStorage);
        }
    }
    // Foreign keys and checks are nodes that write their own name with the blank after it, so only
    // the blank before them is needed.
    for (const auto &foreignKey : FForeignKeys) {
        Builder.Append(QStringLiteral(" "));
        Builder.Write(*foreignKey);
    }
    for (const auto &check : FCheckConstraints) {
        Builder.Append(QStringLiteral(" "));
        Builder.Write(*check);
    }
}

// --- Constraints -----------------------------------------------------------------------

TConstraint::TConstraint(const QString &ConstraintName)
    : FConstraintName(ConstraintName)
{}

// The blank comes last, the reverse of AppendColumnConstraintName, since a constraint node may
// start a line.
void TConstraint::AppendNamePart(TSQLBuilder &Builder) const
{
    if (FConstraintName.isEmpty())
        return;
    Builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
    Builder.AppendIdentifier(FConstraintName);
    Builder.Append(QStringLiteral(" "));
}

// Writes the name alone and without a trailing blank. The concrete constraints override this and
// begin with AppendNamePart instead.
void TConstraint::WriteText(TSQLBuilder &Builder) const
{
    if (FConstraintName.isEmpty())
        return;
    Builder.AppendKeyword(QStringLiteral("CONSTRAINT "));
    Builder.AppendIdentifier(FConstraintName);
}

TCheckConstraint::~TCheckConstraint() = default;

void TCheckConstraint::SetExpr(std::unique_ptr<TExpr> Value)
{
    ReplaceOwned(FExpr, std::move(Value));
}

void TCheckConstraint::WriteText(TSQLBuilder &Builder) const
{
    AppendNamePart(Builder);
    Builder.AppendKeyword(QStringLiteral("CHECK("));
    // A parsed expression wins over the text, which is the fallback.
    if (FExpr)
        AppendAligned(Builder, FExpr.get());
    else
        Builder.Append(FExprText.trimmed());
    Builder.Append(QStringLiteral(")"));
    AppendConflictClause(Builder, FConflictClause);
}

// The header only declares TForeignKeyClause ahead of this class, and unique_ptr needs the
// complete type to delete it.
TForeignKeyConstraint::~TForeignKeyConstraint() = default;

void TForeignKeyConstraint::SetForeignKeyClause(std::unique_ptr<TForeignKeyClause> Value)
{
    ReplaceOwned(FForeignKeyClause, std::move(Value));
}

void TForeignKeyColumnConstraint::WriteText(TSQLBuilder &Builder) const
{
    AppendNamePart(Builder);
    Builder.Write(ForeignKeyClause());
}

TUniqueTableConstraint::~TUniqueTableConstraint() = default;

void TUniqueTableConstraint::WriteText(TSQLBuilder &Builder) const
{
    AppendNamePart(Builder);
    Builder.AppendKeyword(QStringLiteral("UNIQUE"));
    // Closes the parenthesis that AppendIndexColumns left open. Without columns, neither one is
    // written.
    if (!FColumns.IsEmpty()) {
        AppendIndexColumns(Builder, FColumns);
        Builder.Append(QStringLiteral(")"));
    }
    AppendConflictClause(Builder, FConflictClause);
}

void TForeignKeyTableConstraint::WriteText(TSQLBuilder &Builder) const
{
    AppendNamePart(Builder);
    Builder.AppendKeyword(QStringLiteral("FOREIGN KEY"));
    // With columns a and b and a parent p this gives FOREIGN KEY([a], [b]) REFERENCES [p].
    if (!FColumns.isEmpty())
        AppendColumnNameList(Builder, FColumns);
    Builder.Append(QStringLiteral(" "));
    Builder.Write(ForeignKeyClause());
}

// --- TForeignKeyClause -----------------------------------------------------------------

TForeignKeyClause::TForeignKeyClause() = default;

void TForeignKeyClause::ProcessRule(const TForeignKeyRule &Rule)
{
    // The action is taken over even when it is empty, so such a rule clears an earlier one. A rule
    // of unknown kind leaves both actions alone.
    if (Rule.When == fkwOnDelete)
        FOnDeleteAction = Rule.Action;
    else if (Rule.When == fkwOnUpdate)
        FOnUpdateAction = Rule.Action;
    // Tested apart from the kind, so one rule may bring both an action and a MATCH name. An empty
    // name keeps the earlier one.
    if (!Rule.MatchIdentifier.isEmpty())
        FMatchIdentifier = Rule.MatchIdentifier;
}

void TForeignKeyClause::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("REFERENCES "));
    Builder.AppendIdentifier(FParentTable);
    if (!FParentColumns.isEmpty())
        AppendColumnNameList(Builder, FParentColumns);
    if (!FOnDeleteAction.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" ON DELETE "));
        Builder.AppendKeyword(FOnDeleteAction);
    }
    if (!FOnUpdateAction.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" ON UPDATE "));
        Builder.AppendKeyword(FOnUpdateAction);
    }
    if (!FMatchIdentifier.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" MATCH "));
        Builder.AppendKeyword(FMatchIdentifier);
    }
    if (!FDeferrable.isEmpty()) {
        Builder.Append(QStringLiteral(" "));
        Builder.AppendKeyword(FDeferrable);
    }
    // Has to come after the DEFERRABLE part, because SQLite's grammar takes INITIALLY only as its
    // continuation.
    if (!FInitially.isEmpty()) {
        Builder.AppendKeyword(QStringLiteral(" INITIALLY "));
        Builder.AppendKeyword(FInitially);
    }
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
    // For a column c with UseColumn set this gives " ALTER COLUMN [c]", to which the caller adds "
    // SET NOT NULL" or " DROP NOT NULL".
    Builder.AppendKeyword(QStringLiteral(" ALTER "));
    if (FUseColumn)
        Builder.AppendKeyword(QStringLiteral("COLUMN "));
    Builder.AppendIdentifier(FColumnName);
}

// Writes the table and then a single action. The flags are tested in a fixed order and the first
// one set wins; with none set, the text ends after the table name.
void TAlterTableStmt::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("ALTER TABLE "));
    AppendQualifier(Builder, FDatabaseName);
    Builder.AppendIdentifier(FTableName);
    if (FIsRename) {
        // The new table name decides which rename this is. If it is empty, the old and new column
        // names are used.
        if (!FNewTableName.isEmpty()) {
            Builder.AppendKeyword(QStringLiteral(" RENAME TO "));
            Builder.AppendIdentifier(FNewTableName);
        } else {
            Builder.AppendKeyword(QStringLiteral(" RENAME "));
            if (FUseColumn)
                Builder.AppendKeyword(QStringLiteral("COLUMN "));
            Builder.AppendIdentifier(FOldColumnName);
            Builder.AppendKeyword(QStringLiteral(" TO "));
            Builder.AppendIdentifier(FNewColumnName);
        }
    } else if (FIsAddColumn) {
        // Without a column definition the keyword ADD is left out too.
        if (FColumnDef) {
            Builder.AppendKeyword(QStringLiteral(" ADD "));
            if (FUseColumn)
                Builder.AppendKeyword(QStringLiteral("COLUMN "));
            Builder.Write(FColumnDef.get());
        }
    } else if (FIsDropColumn) {
        Builder.AppendKeyword(QStringLiteral(" DROP "));
        if (FUseColumn)
            Builder.AppendKeyword(QStringLiteral("COLUMN "));
        Builder.AppendIdentifier(FColumnName);
    } else if (FIsAddConstraint) {
        Builder.AppendKeyword(QStringLiteral(" ADD "));
        // A name for the new constraint comes from the check node itself, not from
        // FConstraintName.
        Builder.Write(FAddCheckConstraint.get());
    } else if (FIsDropConstraint) {
        Builder.AppendKeyword(QStringLiteral(" DROP CONSTRAINT "));
        Builder.AppendIdentifier(FConstraintName);
    } else if (FIsSetNotNull) {
        AppendAlterColumn(Builder);
        Builder.AppendKeyword(QStringLiteral(" SET NOT NULL"));
        AppendConflictClause(Builder, FNotNullConflictClause);
    } else if (FIsDropNotNull) {
        AppendAlterColumn(Builder);
        Builder.AppendKeyword(QStringLiteral(" DROP NOT NULL"));
    }
}

} // namespace Jorv::SQLite3
