#include "SQLGenCorpusLoader.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesTable.h"
#include "System/Platform/Exception.h"
#include "System/UnicodeTools.h"

namespace SQLGenCorpus {

using namespace Jorv::SQLite3;
using Jorv::Data::DequoteIdentifier;
using SQLClassesTest::Value;

namespace {

template <class T>
std::unique_ptr<T> ParseAs(const QString &SQL, const char *What)
{
    std::unique_ptr<TSQLStmt> statement = ParseStatementOrRaise(SQL);
    if (!dynamic_cast<T *>(statement.get()))
        throw Jorv::System::Exception(QStringLiteral("Not a %1 statement: %2").arg(QString::fromUtf8(What), SQL));
    return std::unique_ptr<T>(static_cast<T *>(statement.release()));
}

QStringList DequotedEach(const QStringList &Names)
{
    QStringList names;
    for (const QString &name : Names)
        names << DequoteIdentifier(name);
    return names;
}

QString ExprText(const TExpr *Expr)
{
    return TextOf(Expr).trimmed();
}

QString CheckText(const TCheckConstraint &Check)
{
    return Check.Expr() ? ExprText(Check.Expr()) : Check.ExprText().trimmed();
}

TSQLiteCheckConstraintInfo *NewCheck(const TCheckConstraint &Check)
{
    auto *check = new TSQLiteCheckConstraintInfo;
    check->SetConstraintName(DequoteIdentifier(Check.ConstraintName()));
    check->SetExpression(CheckText(Check));
    check->SetConflictClause(Check.ConflictClause());
    return check;
}

void FillIndexField(TSQLiteIndexFieldInfo &Field, const TIndexColumn &Column)
{
    Field.SetExpression(Column.ExprText());
    Field.SetFieldName(DequoteIdentifier(Column.ColumnName()));
    Field.SetCollate(DequoteIdentifier(Column.Collation()));
    Field.SetSortOrder(Column.OrderDir());
}

void AddForeignKey(TSQLiteTableInfo &Table, const TForeignKeyConstraint &Constraint, const QStringList &ChildKey,
                   bool OnTable)
{
    const TForeignKeyClause &clause = *Constraint.ForeignKeyClause();
    auto *key = new TSQLiteForeignKeyInfo;
    key->SetConstraintName(DequoteIdentifier(Constraint.ConstraintName()));
    key->SetChildKey(DequotedEach(ChildKey));
    key->SetParentTableName(DequoteIdentifier(clause.ParentTable()));
    key->SetParentKey(DequotedEach(clause.ParentColumns()));
    key->SetOnDeleteAction(clause.OnDeleteAction());
    key->SetOnUpdateAction(clause.OnUpdateAction());
    key->SetMatchIdentifier(clause.MatchIdentifier());
    key->SetDeferrable(clause.Deferrable());
    key->SetInitially(clause.Initially());
    key->SetOnTable(OnTable);
    Table.ForeignKeys()->Add(key);
}

QString DefaultText(const QVariant &Default)
{
    if (!Default.isValid())
        return {};
    if (Default.typeId() == QMetaType::Bool)
        return Default.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return Default.toString();
}

void ParseTableDDL(TSQLiteTableInfo &Table)
{
    Table.SetPrimaryKeyOnTable(false);
    Table.SetPrimaryKeyConflictClause(QString());
    Table.SetPrimaryKeyConstraintName(QString());
    Table.PrimaryKeyColumns()->Clear();
    Table.CheckConstraints()->Clear();
    Table.UniqueConstraints()->Clear();
    Table.ForeignKeys()->Clear();

    const auto statement = ParseAs<TCreateTableStmt>(Table.SQL(), "CREATE TABLE");
    Table.SetWithoutRowID(statement->WithoutRowid());
    Table.SetStrict(statement->Strict());
    if (statement->AsSelectStmt())
        throw Jorv::System::Exception(QStringLiteral("Could not extract column information"));

    Table.Fields()->Clear();
    for (const auto &definition : statement->ColumnDefs()) {
        auto *field = new TSQLiteFieldInfo;
        const QString name = DequoteIdentifier(definition->ColumnName());
        field->SetFieldName(name);
        field->SetSQLType(definition->TypeName().Name());
        field->SetSize(definition->TypeName().Size());
        field->SetPrecision(definition->TypeName().Precision());
        field->SetScale(definition->TypeName().Scale());
        field->SetPKDisplay(definition->PrimaryKey());
        if (definition->PrimaryKey()) {
            auto *key = new TSQLitePrimaryKeyFieldInfo;
            key->SetFieldName(name);
            key->SetSortOrder(definition->PrimaryKeyOrderDir());
            key->SetAutoincrement(definition->PrimaryKeyAutoincrement());
            Table.PrimaryKeyColumns()->Add(key);
            Table.SetPrimaryKeyConflictClause(definition->PrimaryKeyConflictClause());
            Table.SetPrimaryKeyConstraintName(DequoteIdentifier(definition->PrimaryKeyConstraintName()));
        }
        field->SetNotNull(definition->NotNull());
        field->SetNotNullConstraintName(DequoteIdentifier(definition->NotNullConstraintName()));
        field->SetNotNullConflictClause(definition->NotNullConflictClause());
        field->SetUnique(definition->Unique());
        field->SetUniqueConstraintName(DequoteIdentifier(definition->UniqueConstraintName()));
        field->SetUniqueConflictClause(definition->UniqueConflictClause());
        field->SetCollateConstraintName(DequoteIdentifier(definition->CollateConstraintName()));
        field->SetCollateValue(definition->CollateValue());
        field->SetDefaultConstraintName(DequoteIdentifier(definition->DefaultConstraintName()));
        field->SetDefaultValue(DefaultText(definition->DefaultValue()));
        field->SetGeneratedConstraintName(DequoteIdentifier(definition->GeneratedConstraintName()));
        field->SetGeneratedExpr(definition->GeneratedExpr());
        field->SetGeneratedStorage(definition->GeneratedStorage());
        for (const auto &key : definition->ForeignKeys())
            AddForeignKey(Table, *key, QStringList{definition->ColumnName()}, false);
        for (const auto &check : definition->CheckConstraints())
            field->CheckConstraints()->Add(NewCheck(*check));
        Table.Fields()->Add(field);
    }

    if (!statement->PrimaryKeyColumns().IsEmpty()) {
        Table.SetPrimaryKeyOnTable(true);
        Table.SetPrimaryKeyConstraintName(DequoteIdentifier(statement->PrimaryKeyConstraintName()));
        Table.SetPrimaryKeyConflictClause(statement->PrimaryKeyConflictClause());
        for (const auto &column : statement->PrimaryKeyColumns()) {
            auto *key = new TSQLitePrimaryKeyFieldInfo;
            FillIndexField(*key, *column);
            key->SetAutoincrement(statement->PrimaryKeyAutoincrement());
            Table.PrimaryKeyColumns()->Add(key);
            auto *field = key->FieldName().isEmpty() ? nullptr : Table.FieldByName(key->FieldName());
            if (field)
                field->SetPKDisplay(true);
        }
    }
    for (const auto &key : statement->ForeignKeys())
        AddForeignKey(Table, *key, key->Columns(), true);
    for (const auto &check : statement->CheckConstraints())
        Table.CheckConstraints()->Add(NewCheck(*check));
    for (const auto &unique : statement->UniqueConstraints()) {
        auto *constraint = new TSQLiteUniqueConstraintInfo;
        constraint->SetConstraintName(DequoteIdentifier(unique->ConstraintName()));
        constraint->SetConflictClause(unique->ConflictClause());
        for (const auto &column : unique->Columns()) {
            auto *field = new TSQLiteIndexFieldInfo;
            FillIndexField(*field, *column);
            constraint->Fields()->Add(field);
        }
        Table.UniqueConstraints()->Add(constraint);
    }

    const TSQLiteForeignKeyInfoList &keys = *Table.ForeignKeys();
    for (qsizetype i = 0; i < keys.Count(); ++i) {
        const TSQLiteForeignKeyInfo &key = *keys[i];
        if (key.ChildKey().size() != key.ParentKey().size())
            continue;
        for (qsizetype j = 0; j < key.ChildKey().size(); ++j) {
            auto *field = qobject_cast<TSQLiteFieldInfo *>(Table.FieldByName(key.ChildKey()[j]));
            if (!field)
                continue;
            QString display = field->FKDisplay();
            if (!display.isEmpty())
                display += QStringLiteral(", ");
            field->SetFKDisplay(display + Jorv::Data::QuoteQualifiedNameIfNeeded(key.ParentTableName(), key.ParentKey()[j]));
        }
    }
}

void LoadIndexes(TSQLiteTableInfo &Table, const TObjectItem &Item)
{
    Table.Indexes()->Clear();
    for (const TDDLItem &indexItem : Item.Indexes) {
        if (indexItem.SQL.isEmpty())
            continue;
        auto *index = new TSQLiteIndexInfo;
        index->SetIndexName(indexItem.Name);
        index->SetSQL(indexItem.SQL);
        const auto statement = ParseAs<TCreateIndexStmt>(indexItem.SQL, "CREATE INDEX");
        if (statement->Unique())
            index->SetOptions(Jorv::System::ixUnique);
        index->SetWhere(ExprText(statement->Where()));
        for (const auto &column : statement->Columns()) {
            auto *field = new TSQLiteIndexFieldInfo;
            FillIndexField(*field, *column);
            index->IndexFields()->Add(field);
        }
        Table.Indexes()->Add(index);
    }
}

TSQLiteTriggerInfo *NewTrigger(const TDDLItem &Item)
{
    auto *trigger = new TSQLiteTriggerInfo;
    // Triggers and indexes carry their raw name; their schema is their table's.
    trigger->SetTriggerName(Item.Name);
    // A trigger lives in temp when it was created TEMP, whatever its table's schema.
    trigger->SetIsTemporary(Jorv::Data::SameIdentifier(Item.Schema, QStringLiteral("temp")));
    trigger->SetSQL(Item.SQL);
    if (Item.SQL.isEmpty())
        return trigger;
    const auto statement = ParseAs<TCreateTriggerStmt>(Item.SQL, "CREATE TRIGGER");
    trigger->SetColumns(DequotedEach(statement->Columns()));
    trigger->SetTriggerBody(statement->TriggerBody());
    trigger->SetWhenClause(statement->WhenClause());
    trigger->SetDatabaseEvent(statement->DatabaseEvent());
    trigger->SetTriggerAction(statement->TriggerAction());
    trigger->SetWhenExpression(ExprText(statement->WhenExpression()));
    return trigger;
}

QString ErrorFor(const char *Kind, const QString &Name, const std::exception &Error)
{
    const auto *own = dynamic_cast<const Jorv::System::Exception *>(&Error);
    return QStringLiteral("Error refreshing schema for %1 \"%2\": %3")
        .arg(QString::fromUtf8(Kind), Name, own ? own->Message() : QString::fromUtf8(Error.what()));
}

void ReadColumns(const SQLClassesTest::TTestDatabase &Db, const TDDLItem &Item, Jorv::DbCommon::TBaseFieldInfoList &List)
{
    List.Clear();
    const QString pragma = QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('%1', '%2')")
                               .arg(QString(Item.Name).replace(u'\'', QStringLiteral("''")), Item.Schema);
    for (const auto &row : Db.Rows(pragma)) {
        auto *field = new Jorv::DbCommon::TBaseFieldInfo;
        field->SetFieldName(Value(row[0]));
        field->SetSQLType(Value(row[1]));
        field->SetNotNull(Value(row[2]) == QStringLiteral("1"));
        field->SetDefaultValue(Value(row[3]));
        List.Add(field);
    }
}

} // namespace

void LoadTableInfo(TSQLiteTableInfo &Table, const TObjectItem &Item)
{
    Table.BeginUpdate();
    try {
        Table.SetTableName(Item.ShortName);
        Table.SetOriginalName(Item.ShortName);
        Table.SetSQL(Item.SQL);
        Table.SetIsShadow(Item.IsShadow);
        Table.SetIsTemporary(Jorv::Data::SameIdentifier(Item.Schema, QStringLiteral("temp")));
        ParseTableDDL(Table);
        LoadIndexes(Table, Item);
        Table.Triggers()->Clear();
        for (const TDDLItem &triggerItem : Item.Triggers)
            Table.Triggers()->Add(NewTrigger(triggerItem));
        Table.RefreshDDL();
    } catch (const std::exception &error) {
        Table.EndUpdate();
        throw Jorv::System::Exception(ErrorFor("table", Table.TableName(), error));
    }
    Table.EndUpdate();
}

void LoadViewInfo(const SQLClassesTest::TTestDatabase &Db, TSQLiteViewInfo &View, const TObjectItem &Item)
{
    View.BeginUpdate();
    try {
        View.SetViewName(Item.ShortName);
        View.SetSQL(Item.SQL);
        View.SetIsTemporary(Jorv::Data::SameIdentifier(Item.Schema, QStringLiteral("temp")));
        try {
            ReadColumns(Db, Item, *View.Fields());
        } catch (const std::exception &) {
        }
        View.Triggers()->Clear();
        for (const TDDLItem &triggerItem : Item.Triggers)
            View.Triggers()->Add(NewTrigger(triggerItem));
        const auto statement = ParseAs<TCreateViewStmt>(Item.SQL, "CREATE VIEW");
        View.SetAsClause(statement->SelectStmt() ? statement->SelectStmt()->GetText() : statement->SelectSQL());
        View.SetColumns(DequotedEach(statement->Columns()));
        View.RefreshDDL();
    } catch (const std::exception &error) {
        View.EndUpdate();
        throw Jorv::System::Exception(ErrorFor("view", View.ViewName(), error));
    }
    View.EndUpdate();
}

void LoadVirtualTableInfo(const SQLClassesTest::TTestDatabase &Db, TSQLiteVirtualTableInfo &Table, const TDDLItem &Item)
{
    Table.BeginUpdate();
    try {
        Table.SetTableName(Item.ShortName);
        Table.SetSQL(Item.SQL);
        Table.RefreshDDL();
        const auto statement = ParseAs<TCreateVirtualTableStmt>(Item.SQL, "CREATE VIRTUAL TABLE");
        Table.SetModuleName(DequoteIdentifier(statement->ModuleName()));
        Table.SetModuleArguments(statement->Arguments().join(u'\n'));
        ReadColumns(Db, Item, *Table.Fields());
    } catch (const std::exception &error) {
        Table.EndUpdate();
        throw Jorv::System::Exception(ErrorFor("table", Table.TableName(), error));
    }
    Table.EndUpdate();
}

TSchema LoadSchema(const SQLClassesTest::TTestDatabase &Db)
{
    // The schema tables in the cache's terms: objects by schema, with the indexes and
    // triggers of each table or view. A temporary trigger on a main object names it in
    // tbl_name without a schema; it belongs to temp's object of that name when there
    // is one.
    std::vector<TObjectItem> objects;
    std::vector<TDDLItem> indexes;
    std::vector<std::pair<QString, TDDLItem>> triggers;
    QSet<QString> shadows;
    for (const auto &row : Db.Rows(QStringLiteral("SELECT schema, name FROM pragma_table_list WHERE type = 'shadow'")))
        shadows.insert(Value(row[0]) + u'.' + Value(row[1]).toLower());
    for (const QString &schema : {QStringLiteral("main"), QStringLiteral("temp")}) {
        const auto rows = Db.Rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM %1.sqlite_master ORDER BY rowid")
                                      .arg(schema));
        for (const auto &row : rows) {
            TDDLItem item;
            item.Schema = schema;
            item.Name = Value(row[1]);
            item.ShortName = schema == QStringLiteral("main")
                                 ? Jorv::Data::QuoteIdentifierIfNeeded(item.Name)
                                 : Jorv::Data::QuoteQualifiedNameIfNeeded(schema, item.Name);
            item.SQL = row[3].startsWith(QStringLiteral("5:")) ? QString() : Value(row[3]);
            item.IsShadow = shadows.contains(schema + u'.' + item.Name.toLower());
            const QString type = Value(row[0]);
            item.Type = type;
            if (type == QStringLiteral("index"))
                indexes.push_back(item);
            else if (type == QStringLiteral("trigger"))
                triggers.emplace_back(Value(row[2]), item);
            else if (!item.Name.startsWith(QStringLiteral("sqlite_")))
                objects.push_back({item, {}, {}});
        }
    }
    auto find = [&objects](const QString &Schema, const QString &Name) -> TObjectItem * {
        for (TObjectItem &object : objects)
            if (object.Schema == Schema && Jorv::System::SameTextFast(object.Name, Name))
                return &object;
        return nullptr;
    };
    // An index lives in its table's schema.
    for (const TDDLItem &index : indexes) {
        const auto rows = Db.Rows(QStringLiteral("SELECT tbl_name FROM %1.sqlite_master WHERE name = '%2'")
                                      .arg(index.Schema, QString(index.Name).replace(u'\'', QStringLiteral("''"))));
        if (TObjectItem *table = find(index.Schema, Value(rows.at(0).at(0))))
            table->Indexes.push_back(index);
    }
    for (const auto &[tableName, trigger] : triggers) {
        TObjectItem *object = find(trigger.Schema, tableName);
        if (!object)
            object = find(QStringLiteral("main"), tableName);
        if (object)
            object->Triggers.push_back(trigger);
    }

    TSchema schema;
    for (const TObjectItem &object : objects) {
        if (object.IsShadow)
            continue;
        if (object.Type == QStringLiteral("view")) {
            schema.Views.push_back(std::make_unique<TSQLiteViewInfo>());
            LoadViewInfo(Db, *schema.Views.back(), object);
        } else if (object.SQL.startsWith(QStringLiteral("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive)) {
            schema.VirtualTables.push_back(std::make_unique<TSQLiteVirtualTableInfo>());
            LoadVirtualTableInfo(Db, *schema.VirtualTables.back(), object);
        } else {
            schema.Tables.push_back(std::make_unique<TSQLiteTableInfo>());
            LoadTableInfo(*schema.Tables.back(), object);
        }
    }
    return schema;
}

} // namespace SQLGenCorpus
