// The schema model on real databases: a fixture made by Debian's sqlite3 shell, opened
// through the bundled library (and SQLite 3.34) with a temporary table, a temporary
// trigger and an attached file on top, the model judged against what SQLite itself
// lists on the same connection ("pragma table_list", the schema tables).
#include "QtPrinters.h"

#include "DatabaseTestSupport.h"

#include "Binding/Action.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/AppException.h"
#include "System/Logging.h"

#include <QSet>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using Jorv::Data::DequoteIdentifier;
using Jorv::DbCommon::TBaseTableInfo;
using Jorv::DbCommon::TBaseViewInfo;

namespace {

// Two tables with an index and a trigger, a view, a parent with a child that names no
// parent columns, an FTS5 and an R*Tree table with their shadow tables, and a table
// really called [t] beside t.
const char *const SchemaModelFixtureSQL
    = "create table t1(id integer primary key, a);"
      "create table t2(id integer primary key, b unique);"
      "create view v as select id, a from t1;"
      "create index t1_a on t1(a);"
      "create trigger t2_ins after insert on t2 begin select 1; end;"
      "create table parent(id integer primary key, name);"
      "create table child(id, parent_id references parent);"
      "create virtual table docs using fts5(body);"
      "create virtual table box using rtree(id, x0, x1);"
      "create table \"[t]\"(x);"
      "create table t(x);";

QString SchemaModelMadeByShell(const QString &Name, const char *SQL)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(Name);
    if (!QFile::exists(path)) {
        const auto run = Cli(path, QString::fromLatin1(SQL));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    }
    return path;
}

// Counts what the model raises, and how deep the busy cursor was during a refresh.
class SchemaModelEvents : public QObject
{
public:
    void BeforeRefresh(QObject *) { ++Before; CursorDepth = Jorv::Binding::BusyCursorDepth(); }
    void AfterRefresh(QObject *) { ++After; }
    void Change(QObject *) { ++Changes; }
    void RenameAlias(QObject *) { ++Renames; }

    void Watch(TDLSQLiteMetadata &Model)
    {
        Model.SetBeforeRefresh({this, &SchemaModelEvents::BeforeRefresh});
        Model.SetAfterRefresh({this, &SchemaModelEvents::AfterRefresh});
        Model.SetOnChange({this, &SchemaModelEvents::Change});
        Model.SetOnRenameAlias({this, &SchemaModelEvents::RenameAlias});
    }

    int Before = 0;
    int After = 0;
    int Changes = 0;
    int Renames = 0;
    int CursorDepth = 0;
};

class SchemaModelLog : public Jorv::System::ILogger
{
public:
    void Log(const QString &Message, const QString &) override { Lines << Message; }
    void CheckStartupTime(std::chrono::milliseconds) override {}
    QStringList Lines;

    QStringList RefreshLines() const { return Lines.filter(QStringLiteral("metadata refresh")); }
};

// The model bound to a connection on a fresh copy of the fixture, opened, with a
// temporary table, temporary triggers on the main view and a main table, and the
// attached schema aux with a table x.
class SchemaModelConnection
{
public:
    explicit SchemaModelConnection(TLibrary Library = TLibrary::Bundled)
    {
        using Jorv::System::TLogging;
        wasActive = TLogging::Active();
        sinksWereActive = TLogging::SinksActive();
        TLogging::RegisterLogger(Log);
        TLogging::SetActive(true);
        TLogging::SetSinksActive(true);

        File = folder.filePath(QStringLiteral("main.db"));
        AuxFile = folder.filePath(QStringLiteral("aux.db"));
        QFile::copy(SchemaModelMadeByShell(QStringLiteral("schemamodel.db"), SchemaModelFixtureSQL), File);
        QFile::copy(SchemaModelMadeByShell(QStringLiteral("schemamodel-aux.db"), "create table x(a);"),
                    AuxFile);
        Db = NewConnection(File, Library);
        Db->SetAliasName(QStringLiteral("fixture"));
        Model.SetDatabase(Db.get());
        Events.Watch(Model);
        Db->Open();
        Db->Execute(QStringLiteral("create temp table tmp(x)"));
        Db->Execute(QStringLiteral("create temp trigger v_ins instead of insert on main.v begin select 1; end"));
        Db->Execute(QStringLiteral("create temp trigger t1_tmp after update on main.t1 begin select 1; end"));
        Db->Execute(QStringLiteral("attach database '%1' as aux").arg(AuxFile));
    }

    ~SchemaModelConnection()
    {
        using Jorv::System::TLogging;
        Model.SetDatabase(nullptr);
        TLogging::UnregisterLogger(Log);
        TLogging::SetActive(wasActive);
        TLogging::SetSinksActive(sinksWereActive);
    }

    // SQLite's answer on the model's own connection.
    QList<QStringList> Rows(const QString &SQL) const
    {
        QList<QStringList> rows;
        const auto set = Db->GetRecordSet(SQL);
        for (int row = 0; row < set->RecordCount(); ++row) {
            QStringList fields;
            for (int column = 0; column < set->Names().size(); ++column)
                fields << set->GetValue(row, column);
            rows << fields;
        }
        return rows;
    }

    TBaseTableInfo *Table(const QString &Name) const
    {
        TBaseTableInfo *table = nullptr;
        Model.FindTable(Name, table);
        return table;
    }

    QTemporaryDir folder;
    QString File;
    QString AuxFile;
    std::shared_ptr<SchemaModelLog> Log = std::make_shared<SchemaModelLog>();
    std::unique_ptr<TDLSQLiteDatabase> Db;
    TDLSQLiteMetadata Model;
    SchemaModelEvents Events;

private:
    bool wasActive = false;
    bool sinksWereActive = false;
};

// "schema.name" with the name as SQLite stores it, from a model's name.
QString SchemaModelKey(const QString &ObjectName)
{
    QString schema;
    QString name;
    Jorv::Data::SplitQualifiedName(Jorv::Data::QualifyWithMainSchema(ObjectName), schema, name);
    return schema + u'.' + name;
}

QSet<QString> SchemaModelKeys(const Jorv::System::TJorvObjectListBase &List)
{
    QSet<QString> keys;
    for (qsizetype i = 0; i < List.Count(); ++i)
        keys.insert(SchemaModelKey(qobject_cast<Jorv::DbCommon::TMetadataBaseItem *>(List.At(i))->Name()));
    return keys;
}

QStringList SchemaModelNames(const Jorv::System::TJorvObjectListBase &List)
{
    QStringList names;
    for (qsizetype i = 0; i < List.Count(); ++i)
        names << qobject_cast<Jorv::DbCommon::TMetadataBaseItem *>(List.At(i))->Name();
    return names;
}

// SQLite's own list, by the kinds its table_list names; its schema tables under the
// names the schema tables answer to in the model.
QSet<QString> SchemaModelTableList(const SchemaModelConnection &Connection, const QString &Where)
{
    QSet<QString> keys;
    for (const QStringList &row : Connection.Rows(
             QStringLiteral("select schema, replace(name, '_schema', '_master') from pragma_table_list where ")
             + Where))
        keys.insert(row[0] + u'.' + row[1]);
    return keys;
}

} // namespace

TEST(SchemaModel, OpeningLoadsEverySchemaAsSQLiteListsIt)
{
    SchemaModelConnection connection;
    TDLSQLiteMetadata &model = connection.Model;

    // Every list against SQLite's table_list on the same connection.
    EXPECT_EQ(SchemaModelKeys(*model.Tables()),
              SchemaModelTableList(connection, "type in ('table', 'shadow')"));
    EXPECT_EQ(SchemaModelKeys(*model.VirtualTables()), SchemaModelTableList(connection, "type = 'virtual'"));
    EXPECT_EQ(SchemaModelKeys(*model.Views()), SchemaModelTableList(connection, "type = 'view'"));
    EXPECT_EQ(SchemaModelKeys(*model.ShadowTables()), SchemaModelTableList(connection, "type = 'shadow'"));
    EXPECT_EQ(SchemaModelKeys(*model.SystemTables()),
              SchemaModelTableList(connection, "type = 'table' and name like 'sqlite^_%' escape '^'"));
    EXPECT_EQ(SchemaModelKeys(*model.UserTables()),
              SchemaModelTableList(connection, "type = 'table' and name not like 'sqlite^_%' escape '^'"));
    EXPECT_EQ(model.ShadowTables()->Count(), 8); // five of docs, three of box

    // Names: bare in main, qualified elsewhere; [t] and t are two tables; sorted.
    EXPECT_TRUE(connection.Table("temp.tmp"));
    EXPECT_TRUE(connection.Table("aux.x"));
    TBaseTableInfo *bracketed = connection.Table("\"[t]\"");
    TBaseTableInfo *plain = connection.Table("t");
    ASSERT_TRUE(bracketed && plain);
    EXPECT_NE(bracketed, plain);
    EXPECT_EQ(bracketed->TableName(), "\"[t]\"");
    EXPECT_TRUE(connection.Table("temp.tmp")->IsTemporary());
    QStringList userNames = SchemaModelNames(*model.UserTables());
    QStringList sorted = userNames;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &A, const QString &B) {
        return DequoteIdentifier(A).toUpper() < DequoteIdentifier(B).toUpper();
    });
    EXPECT_EQ(userNames, sorted);

    // Columns, indexes and triggers as the schema tables hold them; the temporary
    // triggers are temporary, on the main view as on the main table.
    auto *t1 = qobject_cast<TSQLiteTableInfo *>(connection.Table("t1"));
    ASSERT_TRUE(t1);
    QStringList columns;
    t1->GetFieldNames(columns);
    EXPECT_EQ(columns, QStringList({"id", "a"}));
    ASSERT_EQ(t1->Indexes()->Count(), 1);
    EXPECT_EQ(t1->Indexes()->Items(0)->IndexName(), "t1_a");
    ASSERT_EQ(t1->Triggers()->Count(), 1);
    EXPECT_EQ(t1->Triggers()->Items(0)->TriggerName(), "t1_tmp");
    EXPECT_TRUE(t1->Triggers()->Items(0)->IsTemporary());
    auto *t2 = connection.Table("t2");
    ASSERT_EQ(t2->Triggers()->Count(), 1);
    EXPECT_FALSE(t2->Triggers()->Items(0)->IsTemporary());
    EXPECT_TRUE(t2->Indexes()->IsEmpty()); // its automatic index has no text
    TBaseViewInfo *found = nullptr;
    ASSERT_TRUE(model.FindView("v", found));
    auto *view = qobject_cast<TSQLiteViewInfo *>(found);
    ASSERT_EQ(view->Triggers()->Count(), 1);
    EXPECT_TRUE(view->Triggers()->Items(0)->IsTemporary());
    EXPECT_FALSE(view->IsTemporary());
    QStringList viewColumns;
    view->GetFieldNames(viewColumns);
    EXPECT_EQ(viewColumns, QStringList({"id", "a"}));

    // Virtual tables with their modules, owned by the model; the schema tables'
    // synthetic items with their five columns.
    TSQLiteVirtualTableInfo *docs = model.FindVirtualTable("main.docs");
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->ModuleName(), "fts5");
    EXPECT_EQ(docs->Owner(), &model);
    EXPECT_EQ(docs->Fields()->Count(), 1);
    EXPECT_EQ(connection.Table("sqlite_master")->Fields()->Count(), 5);
    EXPECT_TRUE(connection.Table("temp.sqlite_temp_master")->IsSystemTable());

    // The implicit parent key, the references, and the whole schema's text.
    auto *child = qobject_cast<TSQLiteTableInfo *>(connection.Table("child"));
    ASSERT_EQ(child->ForeignKeys()->Count(), 1);
    EXPECT_EQ(child->ForeignKeys()->Items(0)->ParentKey(), QStringList({"id"}));
    EXPECT_EQ(SchemaModelNames(*child->References()), QStringList({"parent"}));
    EXPECT_EQ(SchemaModelNames(*view->References()), QStringList({"t1"}));
    QList<TDLSQLiteMetadata::TReference> references;
    model.GetReferences("parent", "id", references);
    ASSERT_EQ(references.size(), 1);
    EXPECT_EQ(references[0].TableName, "child");
    EXPECT_EQ(model.GetReferenceCount("parent", "name"), 0);
    EXPECT_TRUE(model.DDL().endsWith("\r\n\r\n"));
    for (const QStringList &row : connection.Rows("select sql from main.sqlite_master where sql is not null "
                                                  "and name not like 'sqlite^_%' escape '^'"))
        EXPECT_TRUE(model.DDL().contains(row[0] + ";\r\n\r\n")) << row[0].toStdString();

    // One entry a schema, in the connection's order, with its own objects.
    QStringList schemas;
    for (qsizetype i = 0; i < model.AttachedDatabases()->Count(); ++i)
        schemas << model.AttachedDatabases()->Items(i)->DatabaseName();
    EXPECT_EQ(schemas, QStringList({"main", "temp", "aux"}));
    const TAttachedDatabase &aux = *model.AttachedDatabases()->Items(2);
    EXPECT_EQ(SchemaModelNames(*aux.GetTables()), QStringList({"aux.sqlite_master", "aux.x"}));
    EXPECT_EQ(SchemaModelNames(*aux.GetUserTables()), QStringList({"aux.x"}));
    EXPECT_EQ(model.AttachedDatabases()->Items(0)->GetShadowTables()->Count(), 8);
    EXPECT_EQ(SchemaModelNames(*model.AttachedDatabases()->Items(1)->GetTables()),
              QStringList({"temp.sqlite_temp_master", "temp.tmp"}));

    // Refreshes ran under the busy cursor, and it is back.
    EXPECT_GE(connection.Events.Before, 1);
    EXPECT_EQ(connection.Events.Before, connection.Events.After);
    EXPECT_EQ(connection.Events.CursorDepth, 1);
    EXPECT_EQ(Jorv::Binding::BusyCursorDepth(), 0);
}

TEST(SchemaModel, CreateIndexReloadsOnlyThatTable)
{
    SchemaModelConnection connection;
    TBaseTableInfo *t1 = connection.Table("t1");
    TBaseTableInfo *t2 = connection.Table("t2");
    TSQLiteVirtualTableInfo *docs = connection.Model.FindVirtualTable("docs");
    const int refreshes = connection.Events.Before;
    const int changes = connection.Events.Changes;

    connection.Db->Execute("create index t2_b2 on t2(b, id)");

    EXPECT_EQ(connection.Events.Before, refreshes + 1);
    EXPECT_EQ(connection.Events.Changes, changes + 1);
    ASSERT_FALSE(connection.Log->RefreshLines().isEmpty());
    EXPECT_EQ(connection.Log->RefreshLines().last(), "metadata refresh fixture: 0 added, 1 modified, 0 deleted");
    EXPECT_TRUE(connection.Model.Modified());
    EXPECT_EQ(connection.Table("t1"), t1);
    EXPECT_EQ(connection.Table("t2"), t2);
    EXPECT_EQ(connection.Model.FindVirtualTable("docs"), docs);
    ASSERT_EQ(t2->Indexes()->Count(), 1);
    EXPECT_EQ(t2->Indexes()->Items(0)->IndexFieldsDisplay(), "b, id");
    EXPECT_TRUE(connection.Model.DDL().contains("CREATE INDEX t2_b2 on t2(b, id);\r\n"));
}

// What the connection's change signals do to the model, held back or not.
TEST(SchemaModel, ChangeSignalsRefreshOnlyForANewSchemaVersion)
{
    SchemaModelConnection connection;
    SchemaModelEvents &events = connection.Events;
    int refreshes = events.Before;
    int changes = events.Changes;

    // Rows without a schema change: no refresh, but the change is passed on.
    connection.Db->Execute("insert into t1(a) values (1)");
    EXPECT_EQ(events.Before, refreshes);
    EXPECT_EQ(events.Changes, changes + 1);

    // Held back: neither refresh nor change until the outermost release.
    connection.Model.BeginUpdate();
    connection.Model.BeginUpdate();
    connection.Db->Execute("create table t3(x)");
    connection.Db->Execute("insert into t3 values (1)");
    connection.Model.EndUpdate();
    EXPECT_EQ(events.Before, refreshes);
    EXPECT_EQ(events.Changes, changes + 1);
    EXPECT_EQ(connection.Table("t3"), nullptr);
    connection.Model.EndUpdate();
    EXPECT_EQ(events.Before, refreshes + 1);
    EXPECT_EQ(events.Changes, changes + 2);
    EXPECT_TRUE(connection.Table("t3"));
    connection.Model.EndUpdate(); // one too many
    EXPECT_EQ(events.Changes, changes + 2);

    // Renaming the alias is passed on; closing empties the model, opening loads it.
    connection.Db->SetAliasName("renamed");
    EXPECT_EQ(events.Renames, 1);
    connection.Db->Close();
    EXPECT_TRUE(connection.Model.Tables()->IsEmpty());
    EXPECT_TRUE(connection.Model.VirtualTables()->IsEmpty());
    EXPECT_TRUE(connection.Model.AttachedDatabases()->IsEmpty());
    EXPECT_EQ(connection.Model.Status(), dsDisconnected);
    connection.Db->Open();
    EXPECT_TRUE(connection.Table("t3"));
    EXPECT_TRUE(connection.Model.FindVirtualTable("docs"));

    // Unbinding clears the model and stops following the connection.
    connection.Model.SetDatabase(nullptr);
    EXPECT_TRUE(connection.Model.Tables()->IsEmpty());
    EXPECT_EQ(connection.Model.Status(), dsUnavailable);
    refreshes = events.Before;
    connection.Db->Execute("create table t4(x)");
    EXPECT_EQ(events.Before, refreshes);
    EXPECT_FALSE(Jorv::Binding::ActionBinding().Has(connection.Db.get(), "OnChange", &connection.Model,
                                                    "DatabaseChange"));
}

// A temporary trigger stays behind in temp when the file of its table is detached.
TEST(SchemaModel, DetachingTheTableOfATemporaryTriggerStillLoads)
{
    SchemaModelConnection connection;
    connection.Db->Execute("create temp trigger x_ins after insert on aux.x begin select 1; end");
    const int refreshes = connection.Events.Before;
    ASSERT_NO_THROW(connection.Db->Execute("detach aux"));
    EXPECT_EQ(connection.Events.Before, refreshes + 1);
    EXPECT_EQ(connection.Log->RefreshLines().last(), "metadata refresh fixture: 0 added, 0 modified, 2 deleted");
    EXPECT_EQ(connection.Table("aux.x"), nullptr);
    EXPECT_TRUE(connection.Table("t1"));
    EXPECT_EQ(connection.Model.AttachedDatabases()->Count(), 2);

    // A new model on the same connection loads it as it is.
    TDLSQLiteMetadata model;
    model.SetDatabase(connection.Db.get());
    ASSERT_NO_THROW(model.Refresh());
    EXPECT_EQ(SchemaModelKeys(*model.Tables()), SchemaModelTableList(connection, "type in ('table', 'shadow')"));
}

// The shadow tables through the model where the library has no table_list: the names
// their modules give them stand in.
class SchemaModelShadow : public ::testing::TestWithParam<TLibrary>
{};

TEST_P(SchemaModelShadow, ShadowTablesAreThoseOfSQLitesTableList)
{
    SchemaModelConnection connection(GetParam());
    QSet<QString> expected;
    const auto run = DriverTestSupport::RunShell(
        {connection.File, "select name from pragma_table_list where type = 'shadow' order by name"});
    for (const QString &name : run.Output.split(u'\n', Qt::SkipEmptyParts))
        expected.insert(name.trimmed());
    ASSERT_EQ(expected.size(), 8);
    const QStringList shadows = SchemaModelNames(*connection.Model.ShadowTables());
    EXPECT_EQ(QSet<QString>(shadows.cbegin(), shadows.cend()), expected);
    for (qsizetype i = 0; i < connection.Model.UserTables()->Count(); ++i)
        EXPECT_FALSE(expected.contains(connection.Model.UserTables()->Items(i)->TableName()));
}

INSTANTIATE_TEST_SUITE_P(SchemaModel, SchemaModelShadow,
                         ::testing::Values(TLibrary::Bundled, TLibrary::Old),
                         [](const auto &info) {
                             return std::string(info.param == TLibrary::Bundled ? "Bundled" : "OldLibrary");
                         });

// A table whose stored text the parser cannot read (written through writable_schema,
// which SQLite reads only when it loads the schema again, so its own columns stay):
// the rest loads, references and DDL are built, then the error is raised.
TEST(SchemaModel, UnreadableTableKeepsTheRestOfTheModel)
{
    SchemaModelConnection connection;
    QStringList shown;
    Jorv::System::SetAppExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Jorv::System::Exception &E) {
            shown << E.Message();
        }
    });
    connection.Db->Execute("pragma writable_schema = on");
    connection.Db->Execute("update sqlite_master set sql = 'CREATE TABLE t2(id integer primary key, b unique' "
                           "where name = 't2'");
    connection.Db->Execute("pragma writable_schema = off");

    TDLSQLiteMetadata model;
    model.SetDatabase(connection.Db.get());
    model.SetIgnoreRefreshErrors(false);
    QString message;
    try {
        model.Refresh();
    } catch (const Jorv::System::Exception &E) {
        message = E.Message();
    }
    Jorv::System::SetAppExceptionHandler({});
    EXPECT_TRUE(message.startsWith("The following errors were encountered while refreshing schema: \r\n\r\n"
                                   "Error refreshing schema for table \"t2\": "))
        << message.toStdString();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(message.contains(shown[0]));

    TBaseTableInfo *t2 = nullptr;
    ASSERT_TRUE(model.FindTable("t2", t2));
    QStringList columns;
    t2->GetFieldNames(columns);
    EXPECT_EQ(columns, QStringList({"id", "b"}));
    EXPECT_EQ(t2->Triggers()->Count(), 1);
    TBaseTableInfo *child = nullptr;
    ASSERT_TRUE(model.FindTable("child", child));
    EXPECT_EQ(SchemaModelNames(*child->References()), QStringList({"parent"}));
    EXPECT_TRUE(model.DDL().contains("CREATE TABLE t1(id integer primary key, a);\r\n"));
    EXPECT_TRUE(model.FindVirtualTable("docs"));
}

// A virtual table whose text the parser cannot read stays a virtual table, without a
// module, and the refresh goes on.
TEST(SchemaModel, UnreadableVirtualTableIsKeptWithoutItsModule)
{
    SchemaModelConnection connection;
    connection.Db->Execute("pragma writable_schema = on");
    connection.Db->Execute("insert into sqlite_master values ('table', 'odd', 'odd', 0, "
                           "'CREATE VIRTUAL TABLE odd USING fts5(body')");
    connection.Db->Execute("pragma writable_schema = off");

    TDLSQLiteMetadata model;
    model.SetDatabase(connection.Db.get());
    ASSERT_NO_THROW(model.Refresh());
    const TDDLItem *item = model.DDLCache().GetTableDDL("odd");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->IsVirtual());
    EXPECT_TRUE(item->ModuleName().isEmpty());
    TSQLiteVirtualTableInfo *odd = model.FindVirtualTable("odd");
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->ModuleName().isEmpty());
    EXPECT_TRUE(model.FindVirtualTable("docs"));
    EXPECT_TRUE(connection.Log->Lines.filter("module of virtual table odd of main not read").size() == 1);
}
