// The statements built from the schema items. The items hold raw names (table and
// view names quoted only where needed, with their schema outside main); every name
// goes into the nodes through QuoteIdentifierAlways, so that a column literally named
// [b] is not taken for b.

#include "Data/SQLite3/SQLGen.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"
#include "Data/SQLite3/SQLClassesTable.h"
#include "System/Platform/Exception.h"
#include "System/UnicodeTools.h"
#include <QCoreApplication>

namespace Jorv::SQLite3 {

using Data::QuoteIdentifierAlways;

TColumnMapping::TColumnMapping(const QString &SourceField, const QString &DestField, bool IsRowID)
    : FIsRowID(IsRowID)
    , FSourceField(SourceField)
    , FDestField(DestField)
{}

namespace {

const QString SQLGenTempSchema = QStringLiteral("temp");

// An empty name stays empty instead of being quoted, so that a node can tell an absent constraint
// name, collation or schema from a given one.
QString QuotedOrEmpty(const QString &Name)
{
    return Name.isEmpty() ? QString() : QuoteIdentifierAlways(Name);
}

// Order and count are kept, because the child and parent columns of a foreign key pair up by
// position.
QStringList QuotedEach(const QStringList &Names)
{
    QStringList quoted;
    quoted.reserve(Names.size());
    for (const QString &name : Names)
        quoted.append(QuoteIdentifierAlways(name));
    return quoted;
}

// Schema and name part of an item's name.
struct TSQLGenName
{
    QString Schema;
    QString Name;
};

// The schema comes back as the name gives it. Callers that need a definite one pass it through
// SchemaOrMain or use SchemaOf, which also looks at the temporary flag.
TSQLGenName SplitItemName(const QString &FullName)
{
    TSQLGenName parts;
    Data::SplitQualifiedName(FullName, parts.Schema, parts.Name);
    return parts;
}

// The schema that holds a table or view: a temporary one lives in temp whatever its
// name says, since SQLite creates it there.
QString SchemaOf(const QString &FullName, bool Temporary)
{
    // The flag wins over the name: a temporary item called main.t gives temp. Without the flag,
    // aux.t gives aux and a plain t gives main.
    return Temporary ? SQLGenTempSchema : Data::SchemaOrMain(SplitItemName(FullName).Schema);
}

QString SchemaOf(const TSQLiteTableInfo &Table)
{
    return SchemaOf(Table.TableName(), Table.IsTemporary());
}

// Replaces the schema that FullName may carry: temp with main.t gives temp.t. Each part is quoted
// on its own, so the dot between them stays a separator and is not taken into a name.
QString QualifiedIn(const QString &Schema, const QString &FullName)
{
    return QuoteIdentifierAlways(Schema) + u'.' + QuoteIdentifierAlways(SplitItemName(FullName).Name);
}

// The item class of an SQLite list, whatever the base list hands out.
template <class T, class U>
const T &SQLiteItem(const U *Item)
{
    // The cast gives null both for a null item and for one of another class, so both end in the
    // exception; the message then says none for the null item. The reference returned still
    // belongs to the list's owner.
    const T *item = qobject_cast<const T *>(Item);
    if (!item)
        throw System::Exception(QCoreApplication::translate("Stelvane", "SQL generation needs an item of class %1, not %2; "
                                               "create the item through its SQLite owner")
                                    .arg(QString::fromUtf8(T::staticMetaObject.className()),
                                         Item ? QString::fromUtf8(Item->metaObject()->className())
                                              : QCoreApplication::translate("Stelvane", "none")));
    return *item;
}

// Blank text still gives a node, merely one without text, so the WHERE and WHEN setters get an
// object and not a null pointer.
std::unique_ptr<TExpr> ExprOf(const QString &Text)
{
    auto expr = std::make_unique<TExpr>();
    if (!Text.trimmed().isEmpty())
        expr->SetText(Text);
    return expr;
}

std::unique_ptr<TIndexColumn> IndexColumnOf(const TSQLiteIndexFieldInfo &Field)
{
    auto column = std::make_unique<TIndexColumn>(nullptr, QuotedOrEmpty(Field.FieldName()),
                                                 QuotedOrEmpty(Field.Collate()), Field.SortOrder());
    // An expression takes the place of the column. The name set above is cleared so that the node
    // does not hold both: a field with the expression lower(a) ends with no column name and
    // lower(a) as its text. The expression is not quoted, since quoting would turn it into a name.
    if (!Field.Expression().isEmpty()) {
        column->SetColumnName(QString());
        column->SetExprText(Field.Expression());
    }
    return column;
}

// Shared by column and table constraints, which differ only in how they name the child columns. An
// empty ParentKey leaves the column list empty, which SQLite reads as the primary key of the
// parent table.
std::unique_ptr<TForeignKeyClause> ForeignKeyClauseOf(const TSQLiteForeignKeyInfo &Key)
{
    auto clause = std::make_unique<TForeignKeyClause>();
    // The parent is a table name without a schema, because SQLite looks for it in the schema of
    // the child table.
    clause->SetParentTable(QuoteIdentifierAlways(Key.ParentTableName()));
    clause->ParentColumns() = QuotedEach(Key.ParentKey());
    clause->SetOnDeleteAction(Key.OnDeleteAction());
    clause->SetOnUpdateAction(Key.OnUpdateAction());
    clause->SetMatchIdentifier(Key.MatchIdentifier());
    clause->SetDeferrable(Key.Deferrable());
    clause->SetInitially(Key.Initially());
    return clause;
}

// SQLite's grammar accepts ON CONFLICT after a CHECK of the table but not after one of a column,
// so the caller says which place the constraint is for.
std::unique_ptr<TCheckConstraint> CheckOf(const TSQLiteCheckConstraintInfo &Check, bool WithConflictClause)
{
    auto check = std::make_unique<TCheckConstraint>(QuotedOrEmpty(Check.ConstraintName()));
    check->SetExprText(Check.Expression());
    if (WithConflictClause)
        check->SetConflictClause(Check.ConflictClause());
    return check;
}

// Raw names compared as SQLite compares them: letter case ignored, quote characters
// part of the name.
bool SameRawName(const QString &A, const QString &B)
{
    return System::SameTextFast(A, B);
}

// Writes the constraints that stand after the columns; CreateColumnDef writes those that belong to
// a column. The IsTableConstraint flags of the primary key and of each foreign key decide between
// the two, so both functions must read them in opposite senses, or a constraint would appear twice
// or not at all.
void AddTableConstraints(const TSQLiteTableInfo &Table, TCreateTableStmt &Statement)
{
    const TSQLitePrimaryKeyFieldInfoList &keyColumns = *Table.PrimaryKeyColumns();
    if (keyColumns.Count() > 0 && Table.PrimaryKeyIsTableConstraint()) {
        Statement.SetPrimaryKeyConstraintName(QuotedOrEmpty(Table.PrimaryKeyConstraintName()));
        Statement.SetPrimaryKeyConflictClause(Table.PrimaryKeyConflictClause());
        // AUTOINCREMENT is valid only for a key of one column. With two key columns the result is
        // false even if the first one has the flag set. The count is tested before the flag is
        // read.
        Statement.SetPrimaryKeyAutoincrement(keyColumns.Count() == 1 && keyColumns[0]->Autoincrement());
        for (qsizetype i = 0; i < keyColumns.Count(); ++i)
            Statement.PrimaryKeyColumns().Add(IndexColumnOf(*keyColumns[i]));
    }
    const TSQLiteCheckConstraintInfoList &checks = *Table.CheckConstraints();
    for (qsizetype i = 0; i < checks.Count(); ++i)
        Statement.CheckConstraints().Add(CheckOf(*checks[i], true));
    const TSQLiteUniqueConstraintInfoList &uniques = *Table.UniqueConstraints();
    for (qsizetype i = 0; i < uniques.Count(); ++i) {
        const TSQLiteUniqueConstraintInfo &unique = *uniques[i];
        auto constraint = std::make_unique<TUniqueTableConstraint>(QuotedOrEmpty(unique.ConstraintName()));
        constraint->SetConflictClause(unique.ConflictClause());
        const TSQLiteIndexFieldInfoList &fields = *unique.Fields();
        for (qsizetype j = 0; j < fields.Count(); ++j)
            constraint->Columns().Add(IndexColumnOf(*fields[j]));
        Statement.UniqueConstraints().Add(std::move(constraint));
    }
    const TSQLiteForeignKeyInfoList &keys = *Table.ForeignKeys();
    for (qsizetype i = 0; i < keys.Count(); ++i) {
        const TSQLiteForeignKeyInfo &key = *keys[i];
        // A foreign key declared on its column is written there by CreateColumnDef.
        if (!key.IsTableConstraint())
            continue;
        auto constraint = std::make_unique<TForeignKeyTableConstraint>(QuotedOrEmpty(key.ConstraintName()));
        constraint->Columns() = QuotedEach(key.ChildKey());
        constraint->SetForeignKeyClause(ForeignKeyClauseOf(key));
        Statement.ForeignKeys().Add(std::move(constraint));
    }
}

// Gives the common start of the ALTER TABLE statements below: schema and table are set, the action
// is not. The caller must set the flag of one action, and the names or the definition it needs,
// before asking for the text.
std::unique_ptr<TAlterTableStmt> AlterOf(const TSQLiteTableInfo &Table)
{
    auto statement = std::make_unique<TAlterTableStmt>();
    statement->SetDatabaseName(QuoteIdentifierAlways(SchemaOf(Table)));
    statement->SetTableName(QuoteIdentifierAlways(SplitItemName(Table.TableName()).Name));
    return statement;
}

} // namespace

// --- CREATE ------------------------------------------------------------------------------

std::unique_ptr<TColumnDef> CreateColumnDef(const TSQLiteTableInfo &Table, const TSQLiteFieldInfo &Field, bool Bare)
{
    // Name and type come first and are all that a bare column has. The constraints after them are
    // drawn partly from Field and partly from the key lists of Table, so Table must be the one
    // that owns the field.
    auto column = std::make_unique<TColumnDef>();
    column->SetColumnName(QuoteIdentifierAlways(Field.FieldName()));
    // A type of several words becomes a list of names: UNSIGNED BIG INT gives three. Repeated
    // spaces add no empty names, and an empty type gives an empty list, as SQLite lets a column go
    // without a type.
    column->TypeName().Names() = Field.SQLType().split(u' ', Qt::SkipEmptyParts);
    column->TypeName().SetSize(Field.Size());
    column->TypeName().SetPrecision(Field.Precision());
    column->TypeName().SetScale(Field.Scale());
    if (Bare)
        return column;

    // The key is written on the column only when it is a column constraint, has exactly one column
    // and that column is this field. The comparison ignores letter case, so a key on ID matches
    // the field id.
    const TSQLitePrimaryKeyFieldInfoList &keyColumns = *Table.PrimaryKeyColumns();
    if (!Table.PrimaryKeyIsTableConstraint() && keyColumns.Count() == 1
        && SameRawName(keyColumns[0]->FieldName(), Field.FieldName())) {
        const TSQLitePrimaryKeyFieldInfo &key = *keyColumns[0];
        column->SetPrimaryKey(true);
        column->SetPrimaryKeyConstraintName(QuotedOrEmpty(Table.PrimaryKeyConstraintName()));
        column->SetPrimaryKeyOrderDir(key.SortOrder());
        column->SetPrimaryKeyConflictClause(Table.PrimaryKeyConflictClause());
        // AUTOINCREMENT is SQLite's only on an INTEGER PRIMARY KEY; on INT it is an error.
        column->SetPrimaryKeyAutoincrement(key.Autoincrement()
                                           && System::SameTextFast(Field.SQLType(), QStringLiteral("INTEGER")));
    }

    column->SetNotNull(Field.NotNull());
    column->SetNotNullConstraintName(QuotedOrEmpty(Field.NotNullConstraintName()));
    column->SetNotNullConflictClause(Field.NotNullConflictClause());
    column->SetUnique(Field.Unique());
    column->SetUniqueConstraintName(QuotedOrEmpty(Field.UniqueConstraintName()));
    column->SetUniqueConflictClause(Field.UniqueConflictClause());
    column->SetCollateConstraintName(QuotedOrEmpty(Field.CollateConstraintName()));
    column->SetCollateValue(Field.CollateValue());
    column->SetDefaultConstraintName(QuotedOrEmpty(Field.DefaultConstraintName()));
    // An empty text leaves the default unset; it does not set an empty one.
    if (!Field.DefaultValue().isEmpty())
        column->SetDefaultValue(Field.DefaultValue());
    column->SetGeneratedConstraintName(QuotedOrEmpty(Field.GeneratedConstraintName()));
    column->SetGeneratedExpr(Field.GeneratedExpr());
    column->SetGeneratedStorage(Field.GeneratedStorage());

    // A column may carry several foreign keys, so the loop goes on after a match.
    const TSQLiteForeignKeyInfoList &keys = *Table.ForeignKeys();
    for (qsizetype i = 0; i < keys.Count(); ++i) {
        const TSQLiteForeignKeyInfo &key = *keys[i];
        // A column constraint has a single child column, so comparing the first is enough. The
        // test for an empty key must come before it, as first() needs a list with an element.
        if (key.IsTableConstraint() || key.ChildKey().isEmpty() || !SameRawName(key.ChildKey().first(), Field.FieldName()))
            continue;
        auto constraint = std::make_unique<TForeignKeyColumnConstraint>(QuotedOrEmpty(key.ConstraintName()));
        constraint->SetForeignKeyClause(ForeignKeyClauseOf(key));
        column->ForeignKeys().Add(std::move(constraint));
    }
    const TSQLiteCheckConstraintInfoList &checks = *Field.CheckConstraints();
    // False leaves out the conflict clause, which SQLite does not accept after a column's CHECK.
    for (qsizetype i = 0; i < checks.Count(); ++i)
        column->CheckConstraints().Add(CheckOf(*checks[i], false));
    return column;
}

QString GetColumnDefSQL(const TSQLiteTableInfo &Table, const TSQLiteFieldInfo &Field)
{
    // The full definition, with the column's constraints. Those of the table are not part of it,
    // so a key or foreign key held at table level does not show here.
    return CreateColumnDef(Table, Field, false)->GetText();
}

QString GetCreateTableSQL(const TSQLiteTableInfo &Table, bool ColumnsOnly)
{
    const TSQLGenName name = SplitItemName(Table.TableName());
    TCreateTableStmt statement;
    statement.SetTemporary(Table.IsTemporary());
    statement.SetWithoutRowid(Table.WithoutRowID());
    statement.SetStrict(Table.Strict());
    // The node writes no schema but temp on a temporary table.
    statement.SetDatabaseName(
        QuotedOrEmpty(Table.IsTemporary() ? name.Schema : Data::SchemaOrMain(name.Schema)));
    statement.SetTableName(QuoteIdentifierAlways(name.Name));
    // The order of the fields is the order of the columns in the new table. An item that is not of
    // the SQLite class ends the work with an exception, not with a column left out.
    const DbCommon::TBaseFieldInfoList &fields = *Table.Fields();
    for (qsizetype i = 0; i < fields.Count(); ++i)
        statement.ColumnDefs().Add(CreateColumnDef(Table, SQLiteItem<TSQLiteFieldInfo>(fields[i]), ColumnsOnly));
    // The same flag has already made each column bare, so skipping this step leaves a statement
    // with names and types but no constraints from either level.
    if (!ColumnsOnly)
        AddTableConstraints(Table, statement);
    return statement.GetText();
}

QString GetCreateIndexSQL(const TSQLiteTableInfo &Table, const TSQLiteIndexInfo &Index)
{
    TCreateIndexStmt statement;
    statement.SetIndexName(QuoteIdentifierAlways(Index.IndexName()));
    statement.SetUnique(Index.Options().testFlag(System::ixUnique));
    // An index without a condition hands over a node without text, not a null pointer.
    statement.SetWhere(ExprOf(Index.Where()));
    // SQLite keeps an index in the schema of its table, so the schema is taken from the table: an
    // index on a temporary table goes to temp.
    statement.SetDatabaseName(QuoteIdentifierAlways(SchemaOf(Table)));
    statement.SetTableName(QuoteIdentifierAlways(SplitItemName(Table.TableName()).Name));
    const DbCommon::TBaseIndexFieldInfoList &fields = *Index.IndexFields();
    for (qsizetype i = 0; i < fields.Count(); ++i)
        statement.Columns().Add(IndexColumnOf(SQLiteItem<TSQLiteIndexFieldInfo>(fields[i])));
    return statement.GetText();
}

// Serves tables and views alike, since a trigger needs only the name of the object it is on.
// ObjectName may carry a schema; one without it counts as in main.
QString GetCreateTriggerSQLFor(const QString &ObjectName, const TSQLiteTriggerInfo &Trigger)
{
    const TSQLGenName name = SplitItemName(ObjectName);
    TCreateTriggerStmt statement;
    // A temporary trigger names no schema of its own; the node writes this one after ON.
    statement.SetTemporary(Trigger.IsTemporary());
    statement.SetTriggerName(QuoteIdentifierAlways(Trigger.TriggerName()));
    statement.SetDatabaseName(QuoteIdentifierAlways(Data::SchemaOrMain(name.Schema)));
    statement.SetTableName(QuoteIdentifierAlways(name.Name));
    // These are the columns of an UPDATE OF event. They are raw names and need quoting, whereas
    // the WHEN expression and the body below are SQL already and go in as they are.
    statement.Columns() = QuotedEach(Trigger.Columns());
    statement.SetWhenClause(Trigger.WhenClause());
    statement.SetDatabaseEvent(Trigger.DatabaseEvent());
    statement.SetTriggerAction(Trigger.TriggerAction());
    statement.SetWhenExpression(ExprOf(Trigger.WhenExpression()));
    statement.SetTriggerBody(Trigger.TriggerBody());
    return statement.GetText();
}

QString GetCreateTriggerSQL(const TSQLiteTableInfo &Table, const TSQLiteTriggerInfo &Trigger)
{
    // The name is rebuilt with the schema the table really lives in. For a temporary table called
    // t the trigger is put on temp.t; the plain name would be resolved to main.
    return GetCreateTriggerSQLFor(QualifiedIn(SchemaOf(Table), Table.TableName()), Trigger);
}

QString GetCreateViewTriggerSQL(const TSQLiteViewInfo &View, const TSQLiteTriggerInfo &Trigger)
{
    // As for tables, a temporary view is named through temp, whatever schema its own name carries.
    return GetCreateTriggerSQLFor(QualifiedIn(SchemaOf(View.ViewName(), View.IsTemporary()), View.ViewName()),
                                  Trigger);
}

QString GetCreateViewSQL(const TSQLiteViewInfo &View)
{
    const TSQLGenName name = SplitItemName(View.ViewName());
    TCreateViewStmt statement;
    statement.SetTemporary(View.IsTemporary());
    // A temporary view passes on just the schema its name has, which may be none; any other view
    // gets main when its name has none.
    statement.SetDatabaseName(QuotedOrEmpty(View.IsTemporary() ? name.Schema : Data::SchemaOrMain(name.Schema)));
    statement.SetViewName(QuoteIdentifierAlways(name.Name));
    statement.SetColumns(QuotedEach(View.Columns()));
    // A clause that parses as a SELECT or WITH goes in as a node. Anything else, including text
    // the parser cannot read, is kept as written, so a view is scripted even if its query is
    // beyond the parser.
    std::unique_ptr<TSQLStmt> select = TryParseStatement(View.AsClause());
    if (select && (select->SQLCommand() == scSelect || select->SQLCommand() == scWith))
        statement.SetSelectStmt(std::move(select));
    else
        statement.SetSelectSQL(View.AsClause());
    return statement.GetText();
}

QString GetCreateVirtualTableSQL(const TSQLiteVirtualTableInfo &Table)
{
    const TSQLGenName name = SplitItemName(Table.TableName());
    TCreateVirtualTableStmt statement;
    statement.SetDatabaseName(QuoteIdentifierAlways(Data::SchemaOrMain(name.Schema)));
    statement.SetTableName(QuoteIdentifierAlways(name.Name));
    statement.SetModuleName(QuoteIdentifierAlways(Table.ModuleName()));
    // The item holds one module argument per line. The loop variable is a copy because the
    // carriage return is cut from it.
    for (QString argument : Table.ModuleArguments().split(u'\n')) {
        if (argument.endsWith(u'\r'))
            argument.chop(1);
        // Blank lines are dropped, while spaces around an argument with content are kept. The text
        // "a\r\n\r\nb" splits into three lines and gives the two arguments a and b.
        if (!argument.trimmed().isEmpty())
            statement.Arguments().append(argument);
    }
    return statement.GetText();
}

// The table comes first because its indexes and triggers can be created only once it exists. The
// semicolons are added here, as the single statements are also used on their own.
QString GetTableScript(const TSQLiteTableInfo &Table)
{
    QString script = GetCreateTableSQL(Table, false) + u';';
    const DbCommon::TBaseIndexInfoList &indexes = *Table.Indexes();
    for (qsizetype i = 0; i < indexes.Count(); ++i)
        script += QStringLiteral("\r\n\r\n") + GetCreateIndexSQL(Table, SQLiteItem<TSQLiteIndexInfo>(indexes[i]))
                  + u';';
    const DbCommon::TBaseTriggerInfoList &triggers = *Table.Triggers();
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        script += QStringLiteral("\r\n\r\n")
                  + GetCreateTriggerSQL(Table, SQLiteItem<TSQLiteTriggerInfo>(triggers[i])) + u';';
    return script;
}

QString GetViewScript(const TSQLiteViewInfo &View)
{
    // The view must exist before its triggers, so it heads the script. The list already holds
    // SQLite triggers, so no class check is needed as it is for a table.
    QString script = GetCreateViewSQL(View) + u';';
    const TSQLiteTriggerInfoList &triggers = *View.Triggers();
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        script += QStringLiteral("\r\n\r\n") + GetCreateViewTriggerSQL(View, *triggers[i]) + u';';
    return script;
}

// --- DELETE, DROP, rename --------------------------------------------------------------

QString GetDeleteTableRowsSQL(const TSQLiteTableInfo &Table)
{
    // The schema is worked out from the temporary flag, so rows are deleted from the temporary
    // table and not from one of the same name in main. Both parts go on unquoted.
    return GetDeleteFromSQL(SchemaOf(Table), SplitItemName(Table.TableName()).Name);
}

QString GetDeleteVirtualTableRowsSQL(const TSQLiteVirtualTableInfo &Table)
{
    // A virtual table has no temporary flag consulted here: the schema goes on as split from the
    // name and is empty when the name has none, unlike that of an ordinary table.
    const TSQLGenName name = SplitItemName(Table.TableName());
    return GetDeleteFromSQL(name.Schema, name.Name);
}

QString GetDropTableSQL(const TSQLiteTableInfo &Table)
{
    return GetDropTableSQLByName(SchemaOf(Table), SplitItemName(Table.TableName()).Name);
}

QString GetDropVirtualTableSQL(const TSQLiteVirtualTableInfo &Table)
{
    // SQLite drops a virtual table with the ordinary DROP TABLE, so the same helper serves both.
    // The schema may be empty here too.
    const TSQLGenName name = SplitItemName(Table.TableName());
    return GetDropTableSQLByName(name.Schema, name.Name);
}

QString GetDropIndexSQL(const TSQLiteTableInfo &Table, const TSQLiteIndexInfo &Index)
{
    TDropIndexStmt statement;
    // An index is found through the schema of its table, the same one GetCreateIndexSQL puts it
    // in; the two must stay in step.
    statement.SetDatabaseName(QuoteIdentifierAlways(SchemaOf(Table)));
    statement.SetIndexName(QuoteIdentifierAlways(Index.IndexName()));
    return statement.GetText();
}

// Schema is that of the table or view and counts only for an ordinary trigger. A temporary trigger
// lives in temp even when its table does not: one on main.t is dropped from temp. An ordinary
// trigger with an empty Schema is looked for in main.
QString GetDropTriggerSQLIn(const QString &Schema, const TSQLiteTriggerInfo &Trigger)
{
    TDropTriggerStmt statement;
    statement.SetDatabaseName(
        QuoteIdentifierAlways(Trigger.IsTemporary() ? SQLGenTempSchema : Data::SchemaOrMain(Schema)));
    statement.SetTriggerName(QuoteIdentifierAlways(Trigger.TriggerName()));
    return statement.GetText();
}

QString GetDropTriggerSQL(const TSQLiteTableInfo &Table, const TSQLiteTriggerInfo &Trigger)
{
    return GetDropTriggerSQLIn(SchemaOf(Table), Trigger);
}

QString GetDropViewSQL(const TSQLiteViewInfo &View)
{
    TDropViewStmt statement;
    // Dropping a view that is already gone is then no error. The index and trigger drops above do
    // not set this.
    statement.SetIfExists(true);
    statement.SetDatabaseName(QuoteIdentifierAlways(SchemaOf(View.ViewName(), View.IsTemporary())));
    statement.SetViewName(QuoteIdentifierAlways(SplitItemName(View.ViewName()).Name));
    return statement.GetText();
}

QString GetRenameTableSQL(const TSQLiteTableInfo &Table, const QString &NewName)
{
    // The old name is qualified so that a temporary table and one of the same name in main are not
    // confused. NewName is a name without a schema, since a rename cannot move a table to another
    // one.
    return GetRenameTableSQLByName(QualifiedIn(SchemaOf(Table), Table.TableName()), NewName);
}

QString GetRenameVirtualTableSQL(const TSQLiteVirtualTableInfo &Table, const QString &NewName)
{
    // The item's own name is passed whole, with whatever schema it carries; nothing is filled in.
    return GetRenameTableSQLByName(Table.TableName(), NewName);
}

// --- ALTER TABLE -----------------------------------------------------------------------

QString GetAddColumnSQL(const TSQLiteTableInfo &Table, const TSQLiteFieldInfo &Field)
{
    std::unique_ptr<TAlterTableStmt> statement = AlterOf(Table);
    statement->SetIsAddColumn(true);
    statement->SetUseColumn(true);
    // The full definition is used, so a primary key or UNIQUE on the field would be written as
    // well. SQLite refuses both in ADD COLUMN, so the field must come without them.
    statement->SetColumnDef(CreateColumnDef(Table, Field, false));
    return statement->GetText();
}

// Gives the start of a statement for callers that write the action themselves: it stops after the
// table name. The builder is used because a node would need an action.
QString GetAlterTablePrefix(const TSQLiteTableInfo &Table)
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("ALTER TABLE "));
    builder.Append(QualifiedIn(SchemaOf(Table), Table.TableName()));
    return builder.ToString();
}

QString GetDropColumnSQL(const TSQLiteTableInfo &Table, const QString &ColumnName)
{
    std::unique_ptr<TAlterTableStmt> statement = AlterOf(Table);
    statement->SetIsDropColumn(true);
    statement->SetUseColumn(true);
    // The name is taken raw and quoted whole, so a caller must not quote it first, or the quotes
    // would become part of the name looked for.
    statement->SetColumnName(QuoteIdentifierAlways(ColumnName));
    return statement->GetText();
}

QString GetRenameColumnSQL(const TSQLiteTableInfo &Table, const QString &OldName, const QString &NewName)
{
    std::unique_ptr<TAlterTableStmt> statement = AlterOf(Table);
    // This action needs the old and the new name, so it fills two fields of the node in place of
    // the single column name the other column actions use.
    statement->SetIsRename(true);
    statement->SetUseColumn(true);
    statement->SetOldColumnName(QuoteIdentifierAlways(OldName));
    statement->SetNewColumnName(QuoteIdentifierAlways(NewName));
    return statement->GetText();
}

QString GetAlterColumnNotNullSQL(const TSQLiteTableInfo &Table, const QString &ColumnName, bool NotNull,
                                 const QString &ConflictClause)
{
    std::unique_ptr<TAlterTableStmt> statement = AlterOf(Table);
    statement->SetUseColumn(true);
    statement->SetColumnName(QuoteIdentifierAlways(ColumnName));
    // Exactly one of the two actions is flagged. ConflictClause matters only when NOT NULL is
    // being set; when it is dropped the argument is ignored.
    if (NotNull) {
        statement->SetIsSetNotNull(true);
        statement->SetNotNullConflictClause(ConflictClause);
    } else {
        statement->SetIsDropNotNull(true);
    }
    return statement->GetText();
}

QString GetAddCheckConstraintSQL(const TSQLiteTableInfo &Table, const TSQLiteCheckConstraintInfo &Check)
{
    std::unique_ptr<TAlterTableStmt> statement = AlterOf(Table);
    statement->SetIsAddConstraint(true);
    // The conflict clause of Check, if it has one, is left out here, in contrast to the same
    // constraint written by CREATE TABLE. An unnamed constraint is passed with an empty name.
    statement->SetAddCheckConstraint(CheckOf(Check, false));
    return statement->GetText();
}

// A constraint is dropped by its name alone, so ConstraintName must not be empty; it is quoted
// without a test for that.
QString GetDropConstraintSQL(const TSQLiteTableInfo &Table, const QString &ConstraintName)
{
    std::unique_ptr<TAlterTableStmt> statement = AlterOf(Table);
    statement->SetIsDropConstraint(true);
    statement->SetConstraintName(QuoteIdentifierAlways(ConstraintName));
    return statement->GetText();
}

} // namespace Jorv::SQLite3
