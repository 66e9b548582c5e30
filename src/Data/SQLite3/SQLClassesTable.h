/*
 * Declares the tree that describes a table: the CREATE TABLE and ALTER TABLE statements at the
 * top, columns and constraints below them, and type names and REFERENCES clauses below those. Code
 * fills a node through setters, or through the non-const list accessors, and WriteText then writes
 * it and its children to a TSQLBuilder. Parents own their children, and accessors that return a
 * pointer only lend it. Optional parts share one pattern: a flag, a non-empty string or a
 * non-empty list switches the part on, and fields that merely add to a part that is off are not
 * written.
 */
#pragma once

#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"

#include <QStringList>
#include <QVariant>

namespace Jorv::SQLite3 {

// TCreateTableStmt and TColumnDef hold lists of these classes before the classes are defined
// further down, so the names have to be known here.
class TColumnDef;
class TCheckConstraint;
class TUniqueTableConstraint;
class TForeignKeyTableConstraint;
class TForeignKeyColumnConstraint;

// Describes one of two shapes. With an AsSelectStmt the text is the table's name and that
// statement; without one it is the column list, the table constraints and the options.
class TCreateTableStmt : public TSQLStmt
{
public:
    TCreateTableStmt();
    ~TCreateTableStmt() override;

    // Two flags for one meaning, so that the node can keep the spelling TEMP or TEMPORARY. If both
    // are set, TEMPORARY is written.
    bool Temp() const { return FTemp; }
    void SetTemp(bool Value) { FTemp = Value; }
    bool Temporary() const { return FTemporary; }
    void SetTemporary(bool Value) { FTemporary = Value; }
    bool IfNotExists() const { return FIfNotExists; }
    void SetIfNotExists(bool Value) { FIfNotExists = Value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    // Null for a table defined by its columns. The pointer belongs to this node.
    TSQLStmt *AsSelectStmt() const { return FAsSelectStmt.get(); }
    void SetAsSelectStmt(std::unique_ptr<TSQLStmt> Value);
    // The lists have no setters; items are added, removed or changed through this non-const
    // reference.
    TOwnedList<TColumnDef> &ColumnDefs() { return FColumnDefs; }
    const TOwnedList<TColumnDef> &ColumnDefs() const { return FColumnDefs; }
    TOwnedList<TCheckConstraint> &CheckConstraints() { return FCheckConstraints; }
    const TOwnedList<TCheckConstraint> &CheckConstraints() const { return FCheckConstraints; }
    TOwnedList<TUniqueTableConstraint> &UniqueConstraints() { return FUniqueConstraints; }
    const TOwnedList<TUniqueTableConstraint> &UniqueConstraints() const { return FUniqueConstraints; }
    TOwnedList<TForeignKeyTableConstraint> &ForeignKeys() { return FForeignKeys; }
    const TOwnedList<TForeignKeyTableConstraint> &ForeignKeys() const { return FForeignKeys; }
    // Only the word after ON CONFLICT, such as ABORT. It is written only when PrimaryKeyColumns
    // has items.
    const QString &PrimaryKeyConflictClause() const { return FPrimaryKeyConflictClause; }
    void SetPrimaryKeyConflictClause(const QString &Value) { FPrimaryKeyConflictClause = Value; }
    const QString &PrimaryKeyConstraintName() const { return FPrimaryKeyConstraintName; }
    void SetPrimaryKeyConstraintName(const QString &Value) { FPrimaryKeyConstraintName = Value; }
    // The columns of a PRIMARY KEY written as a table constraint. A key declared on a column
    // itself lives in that TColumnDef instead. While this list is empty the constraint is not
    // written, and its name, conflict clause and AUTOINCREMENT have no effect.
    TOwnedList<TIndexColumn> &PrimaryKeyColumns() { return FPrimaryKeyColumns; }
    const TOwnedList<TIndexColumn> &PrimaryKeyColumns() const { return FPrimaryKeyColumns; }
    bool PrimaryKeyAutoincrement() const { return FPrimaryKeyAutoincrement; }
    void SetPrimaryKeyAutoincrement(bool Value) { FPrimaryKeyAutoincrement = Value; }
    // Table options, written after the closing parenthesis and only for a table with a column
    // list.
    bool WithoutRowid() const { return FWithoutRowid; }
    void SetWithoutRowid(bool Value) { FWithoutRowid = Value; }
    bool Strict() const { return FStrict; }
    void SetStrict(bool Value) { FStrict = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    bool FTemp = false;
    bool FTemporary = false;
    bool FIfNotExists = false;
    QString FTableName;
    QString FDatabaseName;
    std::unique_ptr<TSQLStmt> FAsSelectStmt;
    TOwnedList<TColumnDef> FColumnDefs;
    TOwnedList<TCheckConstraint> FCheckConstraints;
    TOwnedList<TUniqueTableConstraint> FUniqueConstraints;
    TOwnedList<TForeignKeyTableConstraint> FForeignKeys;
    QString FPrimaryKeyConflictClause;
    QString FPrimaryKeyConstraintName;
    TOwnedList<TIndexColumn> FPrimaryKeyColumns;
    bool FPrimaryKeyAutoincrement = false;
    bool FWithoutRowid = false;
    bool FStrict = false;
};

// A declared type: its words, and the numbers in parentheses after them.
class TTypeName : public TSQLBase
{
public:
    TTypeName();

    // One entry for each word, so UNSIGNED BIG INT is three entries. WriteText quotes entry by
    // entry, and a single entry holding the whole name would be judged as one identifier.
    QStringList &Names() { return FNames; }
    const QStringList &Names() const { return FNames; }
    // Kept as text and written unchanged, without being read as a number. The scale appears only
    // when a size is set.
    const QString &Size() const { return FSize; }
    void SetSize(const QString &Value) { FSize = Value; }
    const QString &Precision() const { return FPrecision; }
    void SetPrecision(const QString &Value) { FPrecision = Value; }
    const QString &Scale() const { return FScale; }
    void SetScale(const QString &Value) { FScale = Value; }
    // The words joined by single blanks.
    QString Name() const;

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QStringList FNames;
    QString FSize;
    QString FPrecision;
    QString FScale;
};

// One column: its name, its type and the constraints written after them. Each constraint has a
// group of fields, where one field switches it on and the others add a name, a conflict clause or
// the like. The constraints come out in the fixed order of WriteText, whatever the order of the
// setter calls.
class TColumnDef : public TSQLBase
{
public:
    TColumnDef();
    ~TColumnDef() override;

    const QString &ColumnName() const { return FColumnName; }
    void SetColumnName(const QString &Value) { FColumnName = Value; }
    TTypeName &TypeName() { return FTypeName; }
    const TTypeName &TypeName() const { return FTypeName; }
    // Switches the group on. The name, direction, conflict clause and AUTOINCREMENT of the key are
    // written only when this is true.
    bool PrimaryKey() const { return FPrimaryKey; }
    void SetPrimaryKey(bool Value) { FPrimaryKey = Value; }
    const QString &PrimaryKeyConflictClause() const { return FPrimaryKeyConflictClause; }
    void SetPrimaryKeyConflictClause(const QString &Value) { FPrimaryKeyConflictClause = Value; }
    const QString &PrimaryKeyConstraintName() const { return FPrimaryKeyConstraintName; }
    void SetPrimaryKeyConstraintName(const QString &Value) { FPrimaryKeyConstraintName = Value; }
    bool PrimaryKeyAutoincrement() const { return FPrimaryKeyAutoincrement; }
    void SetPrimaryKeyAutoincrement(bool Value) { FPrimaryKeyAutoincrement = Value; }
    // ASC or DESC as text, empty when no direction is given.
    const QString &PrimaryKeyOrderDir() const { return FPrimaryKeyOrderDir; }
    void SetPrimaryKeyOrderDir(const QString &Value) { FPrimaryKeyOrderDir = Value; }
    // Together with NotNull this gives three states: neither constraint, an explicit NULL, or NOT
    // NULL. Null wins if both are set. The name and conflict clause below serve either form.
    bool Null() const { return FNull; }
    void SetNull(bool Value) { FNull = Value; }
    bool NotNull() const { return FNotNull; }
    void SetNotNull(bool Value) { FNotNull = Value; }
    const QString &NotNullConflictClause() const { return FNotNullConflictClause; }
    void SetNotNullConflictClause(const QString &Value) { FNotNullConflictClause = Value; }
    const QString &NotNullConstraintName() const { return FNotNullConstraintName; }
    void SetNotNullConstraintName(const QString &Value) { FNotNullConstraintName = Value; }
    bool Unique() const { return FUnique; }
    void SetUnique(bool Value) { FUnique = Value; }
    const QString &UniqueConflictClause() const { return FUniqueConflictClause; }
    void SetUniqueConflictClause(const QString &Value) { FUniqueConflictClause = Value; }
    const QString &UniqueConstraintName() const { return FUniqueConstraintName; }
    void SetUniqueConstraintName(const QString &Value) { FUniqueConstraintName = Value; }
    // A non-empty collation is itself the switch; there is no separate flag.
    const QString &CollateValue() const { return FCollateValue; }
    void SetCollateValue(const QString &Value) { FCollateValue = Value; }
    const QString &CollateConstraintName() const { return FCollateConstraintName; }
    void SetCollateConstraintName(const QString &Value) { FCollateConstraintName = Value; }
    // Invalid when there is no DEFAULT; a bool for TRUE and FALSE; else the SQL text.
    const QVariant &DefaultValue() const { return FDefaultValue; }
    // The variant's type matters. A bool false is written as DEFAULT False, while a QString is
    // treated as SQL text, so a string default must include its quotes: 'abc' and not abc. A valid
    // variant whose text is empty writes no DEFAULT.
    void SetDefaultValue(const QVariant &Value) { FDefaultValue = Value; }
    const QString &DefaultConstraintName() const { return FDefaultConstraintName; }
    void SetDefaultConstraintName(const QString &Value) { FDefaultConstraintName = Value; }
    // The REFERENCES constraints written on the column itself. Those with a FOREIGN KEY column
    // list belong to the table statement.
    TOwnedList<TForeignKeyColumnConstraint> &ForeignKeys() { return FForeignKeys; }
    const TOwnedList<TForeignKeyColumnConstraint> &ForeignKeys() const { return FForeignKeys; }
    TOwnedList<TCheckConstraint> &CheckConstraints() { return FCheckConstraints; }
    const TOwnedList<TCheckConstraint> &CheckConstraints() const { return FCheckConstraints; }
    const QString &GeneratedConstraintName() const { return FGeneratedConstraintName; }
    void SetGeneratedConstraintName(const QString &Value) { FGeneratedConstraintName = Value; }
    // STORED or VIRTUAL. When it is empty nothing is written, and SQLite then takes the column as
    // VIRTUAL.
    const QString &GeneratedStorage() const { return FGeneratedStorage; }
    void SetGeneratedStorage(const QString &Value) { FGeneratedStorage = Value; }
    // The expression of GENERATED ALWAYS AS, without its parentheses.
    const QString &GeneratedExpr() const { return FGeneratedExpr; }
    // Also the switch of the group: with an empty expression, neither the name nor the storage is
    // written.
    void SetGeneratedExpr(const QString &Value) { FGeneratedExpr = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FColumnName;
    TTypeName FTypeName;
    bool FPrimaryKey = false;
    QString FPrimaryKeyConflictClause;
    QString FPrimaryKeyConstraintName;
    bool FPrimaryKeyAutoincrement = false;
    QString FPrimaryKeyOrderDir;
    bool FNull = false;
    bool FNotNull = false;
    QString FNotNullConflictClause;
    QString FNotNullConstraintName;
    bool FUnique = false;
    QString FUniqueConflictClause;
    QString FUniqueConstraintName;
    QString FCollateValue;
    QString FCollateConstraintName;
    QVariant FDefaultValue;
    QString FDefaultConstraintName;
    TOwnedList<TForeignKeyColumnConstraint> FForeignKeys;
    TOwnedList<TCheckConstraint> FCheckConstraints;
    QString FGeneratedConstraintName;
    QString FGeneratedStorage;
    QString FGeneratedExpr;
};

// Base of the constraints that are nodes of their own. It keeps the optional name, and each
// derived class that writes SQL starts its WriteText with AppendNamePart. The text starts without
// a blank, so the same node can stand at the start of a line or after a blank that its parent
// wrote.
class TConstraint : public TSQLBase
{
public:
    // The derived classes inherit this constructor, so each of them can be made with or without a
    // name.
    explicit TConstraint(const QString &ConstraintName = {});

    const QString &ConstraintName() const { return FConstraintName; }
    void SetConstraintName(const QString &Value) { FConstraintName = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

protected:
    // "CONSTRAINT <name> " when the constraint has a name.
    void AppendNamePart(TSQLBuilder &Builder) const;

private:
    QString FConstraintName;
};

// One class for three places: the checks of a table, the checks of a column, and ALTER TABLE ...
// ADD. The parent writes what goes before it.
class TCheckConstraint : public TConstraint
{
public:
    using TConstraint::TConstraint;
    ~TCheckConstraint() override;

    TExpr *Expr() const { return FExpr.get(); }
    // Takes ownership. Once an expression is set, ExprText is ignored.
    void SetExpr(std::unique_ptr<TExpr> Value);
    // The condition as text, written when there is no Expr.
    const QString &ExprText() const { return FExprText; }
    // Without the surrounding parentheses, which WriteText adds; blanks at its ends are trimmed.
    void SetExprText(const QString &Value) { FExprText = Value; }
    const QString &ConflictClause() const { return FConflictClause; }
    void SetConflictClause(const QString &Value) { FConflictClause = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    std::unique_ptr<TExpr> FExpr;
    QString FExprText;
    QString FConflictClause;
};

// The REFERENCES clause of a foreign key.
class TForeignKeyClause;

enum TForeignKeyWhen : quint8 {
    // The default of a new rule. ProcessRule then touches neither action, which suits a rule that
    // brings only a MATCH name.
    fkwUnknown,
    fkwOnDelete,
    fkwOnUpdate,
};

// One ON DELETE, ON UPDATE or MATCH rule as the parser reads it.
struct TForeignKeyRule
{
    TForeignKeyWhen When = fkwUnknown;
    // Only the words after ON DELETE or ON UPDATE, such as SET NULL.
    QString Action;
    QString MatchIdentifier;
};

// Shares the ownership of the REFERENCES clause between the column form and the table form. It
// does not override WriteText, so a node made directly from this class would write only its name.
class TForeignKeyConstraint : public TConstraint
{
public:
    using TConstraint::TConstraint;
    ~TForeignKeyConstraint() override;

    // Must be set before the text is read.
    TForeignKeyClause *ForeignKeyClause() const { return FForeignKeyClause.get(); }
    void SetForeignKeyClause(std::unique_ptr<TForeignKeyClause> Value);

private:
    std::unique_ptr<TForeignKeyClause> FForeignKeyClause;
};

// Has no column list, because the constrained column is the TColumnDef that holds it. Its text is
// the optional name and then the REFERENCES clause.
class TForeignKeyColumnConstraint : public TForeignKeyConstraint
{
public:
    using TForeignKeyConstraint::TForeignKeyConstraint;

    void WriteText(TSQLBuilder &Builder) const override;
};

class TUniqueTableConstraint : public TConstraint
{
public:
    using TConstraint::TConstraint;
    ~TUniqueTableConstraint() override;

    // Items of the same type as in the table's primary key, whereas foreign keys list plain names.
    // An empty list writes UNIQUE without parentheses.
    TOwnedList<TIndexColumn> &Columns() { return FColumns; }
    const TOwnedList<TIndexColumn> &Columns() const { return FColumns; }
    const QString &ConflictClause() const { return FConflictClause; }
    void SetConflictClause(const QString &Value) { FConflictClause = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    TOwnedList<TIndexColumn> FColumns;
    QString FConflictClause;
};

class TForeignKeyTableConstraint : public TForeignKeyConstraint
{
public:
    using TForeignKeyConstraint::TForeignKeyConstraint;

    // The child columns.
    QStringList &Columns() { return FColumns; }
    // SQLite pairs these with the parent columns by position, so the order must match
    // TForeignKeyClause::ParentColumns and, when that list is not empty, the counts must be equal.
    const QStringList &Columns() const { return FColumns; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QStringList FColumns;
};

// What follows a foreign key's columns: the parent table, then the optional parts. Each optional
// string or list that is empty is left out.
class TForeignKeyClause : public TSQLBase
{
public:
    TForeignKeyClause();

    // When this is empty the text names only the parent table, and SQLite then refers to that
    // table's primary key.
    QStringList &ParentColumns() { return FParentColumns; }
    const QStringList &ParentColumns() const { return FParentColumns; }
    const QString &ParentTable() const { return FParentTable; }
    void SetParentTable(const QString &Value) { FParentTable = Value; }
    // The whole phrase, DEFERRABLE or NOT DEFERRABLE, because no keyword is added to it. Initially
    // is different: it holds only the word after INITIALLY, such as DEFERRED.
    const QString &Deferrable() const { return FDeferrable; }
    void SetDeferrable(const QString &Value) { FDeferrable = Value; }
    const QString &Initially() const { return FInitially; }
    void SetInitially(const QString &Value) { FInitially = Value; }
    const QString &MatchIdentifier() const { return FMatchIdentifier; }
    void SetMatchIdentifier(const QString &Value) { FMatchIdentifier = Value; }
    const QString &OnUpdateAction() const { return FOnUpdateAction; }
    void SetOnUpdateAction(const QString &Value) { FOnUpdateAction = Value; }
    const QString &OnDeleteAction() const { return FOnDeleteAction; }
    void SetOnDeleteAction(const QString &Value) { FOnDeleteAction = Value; }

    // A later rule of the same kind replaces an earlier one.
    void ProcessRule(const TForeignKeyRule &Rule);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QStringList FParentColumns;
    QString FParentTable;
    QString FDeferrable;
    QString FInitially;
    QString FMatchIdentifier;
    QString FOnUpdateAction;
    QString FOnDeleteAction;
};

// One ALTER TABLE action. The Is... flags choose it and the other fields supply its parts. The
// setters do not clear each other's flags, so a node that is reused needs the old flag reset;
// otherwise the one that WriteText tests first wins.
class TAlterTableStmt : public TSQLStmt
{
public:
    TAlterTableStmt();
    ~TAlterTableStmt() override;

    // The new column of ADD COLUMN, owned by this node. Set it together with IsAddColumn, since
    // the flag alone adds nothing to the text.
    TColumnDef *ColumnDef() const { return FColumnDef.get(); }
    void SetColumnDef(std::unique_ptr<TColumnDef> Value);
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    // For a rename, a non-empty value here means that the table is renamed. It must stay empty
    // when a column is renamed, or the two column names are ignored.
    const QString &NewTableName() const { return FNewTableName; }
    void SetNewTableName(const QString &Value) { FNewTableName = Value; }
    const QString &OldColumnName() const { return FOldColumnName; }
    void SetOldColumnName(const QString &Value) { FOldColumnName = Value; }
    const QString &NewColumnName() const { return FNewColumnName; }
    void SetNewColumnName(const QString &Value) { FNewColumnName = Value; }
    // Whether the optional word COLUMN is written. It applies to renaming, adding, dropping and
    // altering a column, and SQLite reads the statement the same way without it.
    bool UseColumn() const { return FUseColumn; }
    void SetUseColumn(bool Value) { FUseColumn = Value; }
    bool IsRename() const { return FIsRename; }
    void SetIsRename(bool Value) { FIsRename = Value; }
    bool IsDropColumn() const { return FIsDropColumn; }
    void SetIsDropColumn(bool Value) { FIsDropColumn = Value; }
    bool IsAddColumn() const { return FIsAddColumn; }
    void SetIsAddColumn(bool Value) { FIsAddColumn = Value; }
    bool IsAddConstraint() const { return FIsAddConstraint; }
    void SetIsAddConstraint(bool Value) { FIsAddConstraint = Value; }
    // The check that IsAddConstraint writes. It carries its own name and must be set along with
    // the flag.
    TCheckConstraint *AddCheckConstraint() const { return FAddCheckConstraint.get(); }
    void SetAddCheckConstraint(std::unique_ptr<TCheckConstraint> Value);
    // The column of DROP COLUMN and of ALTER COLUMN.
    const QString &ColumnName() const { return FColumnName; }
    void SetColumnName(const QString &Value) { FColumnName = Value; }
    bool IsDropConstraint() const { return FIsDropConstraint; }
    void SetIsDropConstraint(bool Value) { FIsDropConstraint = Value; }
    // The name used by DROP CONSTRAINT only.
    const QString &ConstraintName() const { return FConstraintName; }
    void SetConstraintName(const QString &Value) { FConstraintName = Value; }
    bool IsSetNotNull() const { return FIsSetNotNull; }
    void SetIsSetNotNull(bool Value) { FIsSetNotNull = Value; }
    bool IsDropNotNull() const { return FIsDropNotNull; }
    void SetIsDropNotNull(bool Value) { FIsDropNotNull = Value; }
    // Written only for SET NOT NULL; DROP NOT NULL ignores it.
    const QString &NotNullConflictClause() const { return FNotNullConflictClause; }
    void SetNotNullConflictClause(const QString &Value) { FNotNullConflictClause = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    void AppendAlterColumn(TSQLBuilder &Builder) const;

    std::unique_ptr<TColumnDef> FColumnDef;
    QString FTableName;
    QString FDatabaseName;
    QString FNewTableName;
    QString FOldColumnName;
    QString FNewColumnName;
    bool FUseColumn = false;
    bool FIsRename = false;
    bool FIsDropColumn = false;
    bool FIsAddColumn = false;
    bool FIsAddConstraint = false;
    std::unique_ptr<TCheckConstraint> FAddCheckConstraint;
    QString FColumnName;
    bool FIsDropConstraint = false;
    QString FConstraintName;
    bool FIsSetNotNull = false;
    bool FIsDropNotNull = false;
    QString FNotNullConflictClause;
};

} // namespace Jorv::SQLite3
