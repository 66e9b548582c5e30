// The database page's model on real files made by Debian's sqlite3 shell, with the
// shell, stat and Python's sqlite3 module as oracles, on Debian's library.

#include "Common/DbPropertiesViewModel.h"

#include "OpenDatabasesTestSupport.h"
#include "ProgramRun.h"
#include "TestEventLoop.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Fields.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Jorv::ObjectEditor::TBaseObjectDataSet;
using Jorv::System::Tests::RunEventsUntil;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TStelvaneDbPropertiesViewModel;
namespace DbPropertiesRows = Stelvane::DbPropertiesPage;

namespace {

// Debian's library in a driver of the program's class, from a private copy, so that its
// automatic extensions are its own.
Jorv::SQLite3::TSQLite3Driver &DbPropertiesDebianDriver()
{
    // The folder is constructed before the driver, so at exit the driver is destroyed first and
    // its library file is still there. Both statics last for the whole run: the copy is made once,
    // and the tests that open a file share it.
    static QTemporaryDir folder;
    static std::unique_ptr<Jorv::SQLite3::TSQLite3Driver> driver;
    if (!driver) {
        // The copy is a different file to the dynamic loader, so it is loaded as a second image
        // with its own globals even if the process already holds the system library.
        const QString copy = folder.filePath(u"libsqlite3-dbproperties.so"_s);
        QFile::copy(u"/lib/x86_64-linux-gnu/libsqlite3.so.0"_s, copy);
        driver = Jorv::SQLite3::TSQLite3DriverHackExtensions::Create();
        // The function returns a reference, so it cannot use a fatal ASSERT, which needs a void
        // function. A failed load is recorded and the driver is returned all the same.
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load Debian's libsqlite3";
    }
    return *driver;
}

// What the page asked and showed; answers by caption.
struct TDbPropertiesPromptLog
{
    // A caption that is missing here means the user cancels. A caption with an empty string means
    // the user typed nothing and accepted.
    QMap<QString, QString> Answers;
    // The values offered by caption. The presence of a key is itself evidence that the prompt was
    // opened.
    QMap<QString, QStringList> Offered;
    QMap<QString, QString> Viewed;
    QStringList Errors;
    QStringList Warnings;
};

// Plays the user for the page. The model owns this object, so what happens is written to a log
// that the fixture keeps and the tests can read.
class TScriptedDbPropertiesPrompts : public DbPropertiesRows::IDbPropertiesPrompts
{
public:
    explicit TScriptedDbPropertiesPrompts(TDbPropertiesPromptLog &log) : FLog(log) {}
    bool AskText(const QString &caption, const QString &, const QStringList &values, QString &value) override
    {
        // Recorded before the answer is looked up, so a cancelled prompt leaves a trace too. A
        // second prompt with the same caption replaces the first one's values.
        FLog.Offered[caption] = values;
        // Tests for the key and not for an empty value, because an empty text is a legitimate
        // answer in the typed-value cases.
        if (!FLog.Answers.contains(caption))
            return false;
        value = FLog.Answers.value(caption);
        return true;
    }
    void ViewText(const QString &caption, const QString &text) override { FLog.Viewed[caption] = text; }
    void ShowError(const QString &message) override { FLog.Errors << message; }
    void ShowWarning(const QString &message) override { FLog.Warnings << message; }

private:
    // Not owned: the log must outlive the model that holds this object.
    TDbPropertiesPromptLog &FLog;
};

// The extension list as the extensions work would fill it.
class TFixedExtensionList : public DbPropertiesRows::IExtensionRoutineList
{
public:
    // Update does nothing, so the page sees exactly the items given here, whatever connection it
    // passes. Clear does empty the list, and nothing fills it again.
    explicit TFixedExtensionList(QList<DbPropertiesRows::TExtensionRoutines> items) : FItems(std::move(items)) {}
    void Update(Jorv::SQLite3::TDLSQLiteDatabaseExt *) override {}
    void Clear() override { FItems.clear(); }
    QList<DbPropertiesRows::TExtensionRoutines> Extensions() const override { return FItems; }

private:
    QList<DbPropertiesRows::TExtensionRoutines> FItems;
};

// Each test makes its files with File, shows one with Open, then moves and edits through
// SelectSchema and EditPragma. The page does much of its loading in the event loop, so the helpers
// wait for a visible result instead of reading straight away.
class DbPropertiesViewModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        model = std::make_unique<TStelvaneDbPropertiesViewModel>();
        // Set before a database is shown, so that messages from the first load are logged as well.
        model->SetPrompts(std::make_unique<TScriptedDbPropertiesPrompts>(prompts));
    }
    void TearDown() override
    {
        // Taken down from user to used: the model was given the metadata, and the metadata was
        // given the connection. Another order would leave a pointer to a destroyed object.
        model.reset();
        metadata.reset();
        db.reset();
    }

    QString File(const QString &name, const QString &sql)
    {
        const QString path = folder.filePath(name);
        // The shell creates the file by running the statements, so its content does not depend on
        // the classes under test.
        SqliteShell(path, sql);
        return path;
    }
    // Opens the file on Debian's library, runs the set-up statements, and shows the page.
    void Open(const QString &fileName, const QStringList &statements = {})
    {
        db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabaseExt>();
        // The driver has to be chosen before Open, because opening the file already calls into the
        // library.
        db->SetSQLite3Driver(&DbPropertiesDebianDriver());
        db->SetFileName(fileName);
        db->Open();
        // Run before the model gets the metadata, so attached and temporary schemas are there at
        // the page's first load.
        for (const QString &sql : statements)
            db->Execute(sql);
        metadata = std::make_unique<Jorv::SQLite3::TDLSQLiteMetadata>();
        metadata->SetDatabase(db.get());
        model->SetMetadata(metadata.get());
        ASSERT_TRUE(RunEventsUntil([&] { return model->DbDataSet()->Active() && model->DbPropertiesDataSet()->Active(); }));
    }
    // Selects the schema row and waits until the pragma lists show its user_version.
    void SelectSchema(const QString &schema, const QString &userVersion)
    {
        TBaseObjectDataSet *rows = model->DbDataSet();
        ASSERT_TRUE(GoTo(rows, u"Database"_s, schema)) << schema.toStdString();
        ASSERT_TRUE(RunEventsUntil([&] { return Pragma(u"user_version"_s) == userVersion; }))
            << schema.toStdString() << " shows " << Pragma(u"user_version"_s).toStdString();
    }
    static bool GoTo(TBaseObjectDataSet *dataSet, const QString &field, const QString &value)
    {
        // The cursor stays on the first row that matches, which is how callers select a row. The
        // comparison is case-sensitive. Without a match the cursor is left at the end.
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            if (dataSet->FieldByName(field)->AsString() == value)
                return true;
        return false;
    }
    QString Pragma(const QString &name) const
    {
        for (const auto *list : {&model->DbProperties(), &model->LibProperties()})
            for (qsizetype i = 0; i < list->Count(); ++i)
                if (list->Items(i)->Name() == name)
                    return list->Items(i)->Value();
        return u"(absent)"_s;
    }
    // Chooses the answer for the pragma in the prompt of its list.
    void EditPragma(bool database, const QString &name, const QString &answer)
    {
        prompts.Answers[u"Modify "_s + name] = answer;
        ASSERT_TRUE(GoTo(database ? model->DbPropertiesDataSet() : model->LibPropertiesDataSet(), u"Name"_s, name));
        database ? model->EditDbProperties(nullptr) : model->EditLibProperties(nullptr);
    }
    static QStringList Names(const Stelvane::TStelvaneDbPropertiesViewModel *, const auto &list)
    {
        QStringList names;
        for (qsizetype i = 0; i < list.Count(); ++i)
            names << list.Items(i)->Name();
        return names;
    }

    // Names come in the data set's field order, so comparing the result checks the order of the
    // columns as well as which ones are shown.
    static QStringList VisibleFields(TBaseObjectDataSet *dataSet)
    {
        QStringList names;
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (dataSet->Fields()[i]->Visible())
                names << dataSet->Fields()[i]->FieldName();
        return names;
    }

    // Members are destroyed from last to first, so the folder with the database files goes after
    // the objects that use them.
    QTemporaryDir folder;
    // Declared before the model because the model's prompts object writes to it by reference.
    TDbPropertiesPromptLog prompts;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabaseExt> db;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteMetadata> metadata;
    std::unique_ptr<TStelvaneDbPropertiesViewModel> model;
};

// For stat, the format %s means the size in bytes. The result stays text, without the final
// newline, and callers compare it as text.
QString DbPropertiesStatSize(const QString &fileName)
{
    const TProgramRun run = RunProgram(u"stat"_s, {u"-c"_s, u"%s"_s, fileName});
    return QString::fromUtf8(run.Output).trimmed();
}

// Every schema of the connection, in SQLite's order, with its own file, size, status
// and object counts; names that hold "=" or brackets are names, not syntax.
TEST_F(DbPropertiesViewModelTest, SchemaRowsFollowDatabaseListWithTheirOwnFilesAndCounts)
{
    // The four files have different counts of tables, views, indexes and triggers: main 2, 1, 1,
    // 1; aux 1, 0, 2, 0; equals 0, 1, 0, 0; bracket 3, 0, 0, 0. A row that showed another schema's
    // counts would fail.
    const QString main = File(u"main.db"_s, u"pragma user_version=1; create table t(a); create table u(b);"
                                            u" create index ti on t(a); create view v as select * from t;"
                                            u" create trigger tr after insert on t begin select 1; end;"_s);
    const QString aux = File(u"aux.db"_s, u"pragma user_version=2; create table x(a); create index xi on x(a);"
                                          u" create index xj on x(a, a);"_s);
    const QString equals = File(u"equals.db"_s, u"pragma user_version=3; create view w as select 1;"_s);
    const QString bracket = File(u"bracket.db"_s, u"pragma user_version=4; create table b1(a); create table b2(a);"
                                                  u" create table b3(a);"_s);
    // Only aux is attached through a URI with mode=ro, so it alone is read-only. The temporary
    // table is needed because SQLite lists temp only once something has been created in it. SQLite
    // keeps temp in second place, even though aux was attached earlier.
    Open(main, {u"attach 'file:%1?mode=ro' as aux"_s.arg(aux), u"create temp table tt(a)"_s,
                u"attach '%1' as \"a=b\""_s.arg(equals), u"attach '%1' as \"[x]\""_s.arg(bracket),
                u"attach ':memory:' as mem"_s});

    // The connection's own list is the order; the files and counts come from outside.
    const auto list = db->GetRecordSet(u"pragma database_list"_s);
    QStringList expectedOrder;
    for (int row = 0; row < list->RecordCount(); ++row)
        expectedOrder << list->GetValue(row, 1);
    QStringList order;
    for (qsizetype i = 0; i < model->DbItems().Count(); ++i)
        order << model->DbItems().Items(i)->Database();
    EXPECT_EQ(order, expectedOrder);
    // The literal list makes sure all six schemas are there; the comparison above would also hold
    // if both sides lacked the same one.
    EXPECT_EQ(order, (QStringList{u"main"_s, u"temp"_s, u"aux"_s, u"a=b"_s, u"[x]"_s, u"mem"_s}));

    // temp and mem are left out on purpose; the loop takes a missing entry to mean a schema
    // without a file.
    const QMap<QString, QString> files{{u"main"_s, main}, {u"aux"_s, aux}, {u"a=b"_s, equals}, {u"[x]"_s, bracket}};
    for (qsizetype i = 0; i < model->DbItems().Count(); ++i) {
        const DbPropertiesRows::TDbItem *item = model->DbItems().Items(i);
        SCOPED_TRACE(item->Database().toStdString());
        EXPECT_EQ(item->Status(), item->Database() == u"aux"_s ? u"Connected (read-only)"_s : u"Connected (read-write)"_s);
        if (!files.contains(item->Database())) {
            // temp and an in-memory schema have no file.
            EXPECT_EQ(item->FileName(), QString());
            EXPECT_EQ(item->FileSize(), 0);
            continue;
        }
        const QString file = files.value(item->Database());
        EXPECT_EQ(item->FileName(), file);
        EXPECT_EQ(QString::number(item->FileSize()), DbPropertiesStatSize(file));
        // Counts in a separate shell process, straight from the file's own sqlite_master, so the
        // page's queries are not checked against themselves.
        const auto count = [&](const char *type) {
            return SqliteShell(file, u"select count(*) from sqlite_master where type='%1'"_s.arg(QLatin1String(type))).toInt();
        };
        EXPECT_EQ(item->Tables(), count("table"));
        EXPECT_EQ(item->Views(), count("view"));
        EXPECT_EQ(item->Indexes(), count("index"));
        EXPECT_EQ(item->Triggers(), count("trigger"));
    }
    // Row 1 is temp by the order checked above. Its content is private to the connection and out
    // of the shell's reach, so the connection itself is asked, and the literal 1 backs up that
    // answer.
    const DbPropertiesRows::TDbItem *temp = model->DbItems().Items(1);
    EXPECT_EQ(temp->Tables(), db->GetStringValue(u"select count(*) from sqlite_temp_master where type='table'"_s).toInt());
    EXPECT_EQ(temp->Tables(), 1);
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join(u'\n').toStdString();

    // Each schema's row shows that schema's pragmas.
    for (const auto &[schema, version] : {std::pair{u"aux"_s, u"2"_s}, {u"a=b"_s, u"3"_s}, {u"[x]"_s, u"4"_s},
                                          {u"main"_s, u"1"_s}})
        SelectSchema(schema, version);

    // A closed connection shows nothing, and editing does nothing.
    db->Close();
    model->Refresh(nullptr);
    ASSERT_TRUE(RunEventsUntil([&] { return model->DbProperties().Count() == 0; }));
    EXPECT_EQ(model->DbItems().Count(), 0);
    EXPECT_EQ(model->LibProperties().Count(), 0);
    // With no current row there is nothing to edit, so neither the prompt nor the viewer may open.
    model->EditDbProperties(nullptr);
    EXPECT_TRUE(prompts.Offered.isEmpty());
    EXPECT_TRUE(prompts.Viewed.isEmpty());
}

// The pragma lists of a schema: split by category in the catalogue's order, values as
// the shell reads them, the current row kept across a change of schema.
TEST_F(DbPropertiesViewModelTest, PragmaListsFollowTheSelectedSchema)
{
    const QString main = File(u"main.db"_s, u"pragma user_version=1; create table t(a);"_s);
    // The page size is set before the first table, while the file is still empty and can take it.
    // The blob of 20000 bytes does not fit in a page of 8192, so it spills onto overflow pages,
    // and deleting the row moves those to the free list. That gives freelist_count a value other
    // than 0.
    const QString aux = File(u"aux.db"_s, u"pragma page_size=8192; pragma application_id=77; pragma user_version=2;"
                                          u" create table x(a); insert into x values(randomblob(20000));"
                                          u" delete from x;"_s);
    Open(main, {u"attach '%1' as aux"_s.arg(aux)});

    EXPECT_EQ(Names(model.get(), model->DbProperties()),
              (QStringList{u"application_id"_s, u"auto_vacuum"_s, u"cache_size"_s, u"collation_list"_s, u"encoding"_s,
                           u"freelist_count"_s, u"journal_mode"_s, u"journal_size_limit"_s, u"max_page_count"_s,
                           u"mmap_size"_s, u"page_count"_s, u"page_size"_s, u"schema_version"_s, u"user_version"_s,
                           u"writable_schema"_s}));
    // For the library's list only the length and both ends are pinned; index 26 is the last of 27.
    EXPECT_EQ(model->LibProperties().Count(), 27);
    EXPECT_EQ(model->LibProperties().Items(0)->Name(), u"analysis_limit"_s);
    EXPECT_EQ(model->LibProperties().Items(26)->Name(), u"wal_autocheckpoint"_s);

    // Rows away from the top, so a reload that put the cursor back on the first row would show.
    model->DbPropertiesDataSet()->SetRecNoValue(5);
    model->LibPropertiesDataSet()->SetRecNoValue(9);
    SelectSchema(u"aux"_s, u"2"_s);
    EXPECT_EQ(model->DbPropertiesDataSet()->RecNo(), 5);
    EXPECT_EQ(model->LibPropertiesDataSet()->RecNo(), 9);
    // These values are stored in the file, so a separate shell process reads the same ones.
    // Settings of a connection, such as cache_size, could differ between the two and are not
    // compared.
    for (const QString pragma : {u"application_id"_s, u"page_size"_s, u"page_count"_s, u"freelist_count"_s,
                                 u"schema_version"_s, u"user_version"_s}) {
        SCOPED_TRACE(pragma.toStdString());
        EXPECT_EQ(Pragma(pragma), SqliteShell(aux, u"pragma "_s + pragma));
    }
    // Fixed expectations beside the shell's: they show that the set-up took effect and that the
    // comparisons above were not made on default values.
    EXPECT_EQ(Pragma(u"page_size"_s), u"8192"_s);
    EXPECT_NE(Pragma(u"freelist_count"_s), u"0"_s);
}

// One file's set-up and the two commands the page should then offer.
struct TDbPropertiesJournalCase
{
    const char *Name;
    // Run by the shell ahead of the first create table, because auto_vacuum can be switched on
    // freely only while the file has no tables. An empty text leaves SQLite's defaults.
    const char *SetUp;
    bool CanCheckpoint;
    bool CanIncrementalVacuum;
};

// Adds a parameter to the fixture, so that each case runs with its own folder, connection and
// model.
class DbPropertiesJournalTest : public DbPropertiesViewModelTest, public testing::WithParamInterface<TDbPropertiesJournalCase>
{
};

// The checkpoint and incremental-vacuum commands follow the file's own settings.
TEST_P(DbPropertiesJournalTest, CommandsFollowTheFilesJournalAndVacuumModes)
{
    // WAL mode and the auto-vacuum mode are both kept in the database file, so what the shell set
    // is still in force when this connection opens it.
    Open(File(u"f.db"_s, QString::fromUtf8(GetParam().SetUp) + u" create table t(a);"_s));
    EXPECT_EQ(model->CanCheckpoint(), GetParam().CanCheckpoint);
    EXPECT_EQ(model->CanIncrementalVacuum(), GetParam().CanIncrementalVacuum);
}

// Full is there to tell apart the two auto-vacuum modes: in full mode SQLite frees pages at each
// commit, so having auto-vacuum on is not enough to offer the incremental command.
INSTANTIATE_TEST_SUITE_P(Files, DbPropertiesJournalTest,
                         testing::Values(TDbPropertiesJournalCase{"Plain", "", false, false},
                                         TDbPropertiesJournalCase{"Wal", "pragma journal_mode=wal;", true, false},
                                         TDbPropertiesJournalCase{"Incremental", "pragma auto_vacuum=incremental;", false, true},
                                         TDbPropertiesJournalCase{"Full", "pragma auto_vacuum=full;", false, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A pragma that cannot be written opens read-only, a list one item a line; choosing the
// value already shown changes nothing.
TEST_F(DbPropertiesViewModelTest, ReadOnlyListsOpenInTheViewerAndUnchangedChoicesAreNoEdits)
{
    const QString file = File(u"f.db"_s, u"create table t(a);"_s);
    Open(file);

    EditPragma(false, u"compile_options"_s, {});
    // The shell prints one option a line; the viewer shows the same lines with each option quoted
    // as an identifier.
    QStringList expected;
    for (const QString &option : SqliteShell(file, u"pragma compile_options"_s).split(u'\n'))
        expected << Jorv::Data::QuoteIdentifierAlways(option);
    EXPECT_EQ(prompts.Viewed.value(u"compile_options"_s).split(u'\n'), expected);
    // Splitting an empty text still gives one item, so the size shows that real options were
    // compared.
    EXPECT_GT(expected.size(), 5);
    EXPECT_FALSE(prompts.Offered.contains(u"Modify compile_options"_s));

    // Answers with the very value on display. The prompt does open, and it offers the powers of
    // two from 512 to 65536 that SQLite accepts as page sizes, but neither the page nor the row
    // may count as modified.
    EditPragma(true, u"page_size"_s, Pragma(u"page_size"_s));
    EXPECT_EQ(prompts.Offered.value(u"Modify page_size"_s),
              (QStringList{u"512"_s, u"1024"_s, u"2048"_s, u"4096"_s, u"8192"_s, u"16384"_s, u"32768"_s, u"65536"_s}));
    EXPECT_FALSE(model->Modified());
    EXPECT_FALSE(model->DbPropertiesDataSet()->FieldByName(u"Modified"_s)->AsBoolean());
}

// The pragma writes a connection runs, each by its qualified name.
class TPragmaWriteRecorder : public QObject
{
public:
    QStringList Statements;
    void BeforeExecute(QObject *, const QString &sql)
    {
        if (sql.startsWith(u"pragma"_s, Qt::CaseInsensitive) && sql.contains(u'='))
            Statements << sql.section(u'=', 0, 0).trimmed();
    }
};

// Database pragmas are written before the library's; what the shell reads back is the
// oracle.
TEST_F(DbPropertiesViewModelTest, ApplyWritesDatabasePragmasFirst)
{
    const QString file = File(u"f.db"_s, u"create table t(a);"_s);
    Open(file);
    TPragmaWriteRecorder recorder;
    // Installed after Open, so the statements of the set-up and the first load are not recorded.
    db->SetBeforeExecute(Jorv::SQLite3::TSQLEvent(&recorder, &TPragmaWriteRecorder::BeforeExecute));
    const QStringList &statements = recorder.Statements;

    EditPragma(false, u"busy_timeout"_s, u"2500"_s);
    EditPragma(true, u"user_version"_s, u"7"_s);
    EditPragma(true, u"journal_mode"_s, u"wal"_s);
    EXPECT_TRUE(model->Modified());
    EXPECT_TRUE(prompts.Warnings.isEmpty());
    model->Apply(nullptr);

    const QString main = Jorv::Data::QuoteIdentifierAlways(u"main"_s);
    EXPECT_EQ(statements, (QStringList{u"pragma %1.journal_mode"_s.arg(main), u"pragma %1.user_version"_s.arg(main),
                                       u"pragma %1.busy_timeout"_s.arg(main)}));
    EXPECT_FALSE(model->Modified());
    // These two are stored in the file, so another process can confirm them. busy_timeout belongs
    // to the connection, so it can be read back only through the page.
    EXPECT_EQ(SqliteShell(file, u"pragma user_version"_s), u"7"_s);
    EXPECT_EQ(SqliteShell(file, u"pragma journal_mode"_s), u"wal"_s);
    EXPECT_EQ(Pragma(u"busy_timeout"_s), u"2500"_s);
    // Apply has to clear the mark on each row as well as the page's own flag.
    for (qsizetype i = 0; i < model->DbProperties().Count(); ++i)
        EXPECT_FALSE(model->DbProperties().Items(i)->Modified());
}

struct TPragmaTypedValueCase
{
    const char *Name;
    bool Database;
    const char *Pragma;
    const char *Typed;
    const char *Taken; // null when refused
};

class DbPropertiesTypedValueTest : public DbPropertiesViewModelTest,
                                   public testing::WithParamInterface<TPragmaTypedValueCase>
{
};

// SQLite reads an integer pragma's text loosely and says nothing, so only a whole
// number is taken; a refused text never reaches the file.
TEST_P(DbPropertiesTypedValueTest, IntegerPragmasTakeOnlyWholeNumbers)
{
    const TPragmaTypedValueCase &c = GetParam();
    // The version starts at 7 and not at SQLite's default of 0. SQLite would read letters as 0, so
    // a bad write could otherwise pass for no change.
    const QString file = File(u"f.db"_s, u"pragma user_version=7; create table t(a);"_s);
    Open(file);
    // Read before the edit, as the value a refusal has to leave in place.
    const QString before = Pragma(QString::fromLatin1(c.Pragma));
    EditPragma(c.Database, QString::fromLatin1(c.Pragma), QString::fromUtf8(c.Typed));
    if (!c.Taken) {
        // A refusal shows exactly one warning, leaves the page unmodified and keeps the old value
        // on display.
        EXPECT_EQ(prompts.Warnings.size(), 1);
        EXPECT_FALSE(model->Modified());
        EXPECT_EQ(Pragma(QString::fromLatin1(c.Pragma)), before);
    } else {
        EXPECT_TRUE(prompts.Warnings.isEmpty());
        EXPECT_EQ(Pragma(QString::fromLatin1(c.Pragma)), QString::fromLatin1(c.Taken));
    }
    // Apply runs after a refusal too, to show that the refused text was not kept somewhere and
    // written now. For " +12 " the page shows 12 before and after this call, and the shell then
    // reads 12.
    model->Apply(nullptr);
    EXPECT_EQ(Pragma(QString::fromLatin1(c.Pragma)), c.Taken ? QString::fromLatin1(c.Taken) : before);
    // The table must survive each case; the one that matters here is the text that tries to add a
    // drop table statement.
    EXPECT_EQ(SqliteShell(file, u"select count(*) from sqlite_master where name='t'"_s), u"1"_s);
    // Only user_version is stored in the file. The shell has its own busy_timeout, so asking it
    // would say nothing about this connection.
    if (QByteArray(c.Pragma) == "user_version")
        EXPECT_EQ(SqliteShell(file, u"pragma user_version"_s), c.Taken ? QString::fromLatin1(c.Taken) : u"7"_s);
}

// TooLarge is 2 to the power of 63, one more than a signed 64-bit integer can hold. Empty is an
// accepted prompt with no text, not a cancelled one. GoogleTest puts the names into the test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, DbPropertiesTypedValueTest,
    testing::Values(TPragmaTypedValueCase{"Letters", true, "user_version", "abc", nullptr},
                    TPragmaTypedValueCase{"TrailingLetters", true, "user_version", "12x", nullptr},
                    TPragmaTypedValueCase{"Injection", true, "user_version", "1\"; drop table t; --", nullptr},
                    TPragmaTypedValueCase{"Exponent", false, "busy_timeout", "1e3", nullptr},
                    TPragmaTypedValueCase{"Fraction", false, "busy_timeout", "2.5", nullptr},
                    TPragmaTypedValueCase{"TooLarge", true, "user_version", "9223372036854775808", nullptr},
                    TPragmaTypedValueCase{"Empty", true, "user_version", "", nullptr},
                    TPragmaTypedValueCase{"SignAndBlanks", true, "user_version", " +12 ", "12"},
                    TPragmaTypedValueCase{"Negative", true, "user_version", "-3", "-3"},
                    TPragmaTypedValueCase{"Busy", false, "busy_timeout", "1000", "1000"}),
    [](const auto &info) { return std::string(info.param.Name); });

// A row that SQLite refuses stops Apply there: the page keeps the edit for correction.
TEST_F(DbPropertiesViewModelTest, AFailingRowStopsApplyAndKeepsTheEdit)
{
    const QString main = File(u"main.db"_s, u"create table t(a);"_s);
    const QString aux = File(u"aux.db"_s, u"pragma user_version=2; create table x(a);"_s);
    Open(main, {u"attach 'file:%1?mode=ro' as aux"_s.arg(aux)});
    SelectSchema(u"aux"_s, u"2"_s);

    EditPragma(true, u"user_version"_s, u"5"_s);
    EditPragma(false, u"busy_timeout"_s, u"4321"_s);
    // The error reaches the caller as an exception. Both edits stay on the page, and neither the
    // connection's timeout nor the file's version has changed.
    EXPECT_ANY_THROW(model->Apply(nullptr));
    EXPECT_TRUE(model->Modified());
    EXPECT_EQ(Pragma(u"user_version"_s), u"5"_s);
    EXPECT_EQ(Pragma(u"busy_timeout"_s), u"4321"_s);
    EXPECT_NE(db->GetStringValue(u"pragma busy_timeout"_s), u"4321"_s);
    EXPECT_EQ(SqliteShell(aux, u"pragma user_version"_s), u"2"_s);

    // Cancel gives up the kept edits, and the page again shows the 2 that is stored in the file.
    model->Cancel(nullptr);
    EXPECT_FALSE(model->Modified());
    EXPECT_EQ(Pragma(u"user_version"_s), u"2"_s);
}

// Registration needs a function address. The test only lists the routine and does not call it from
// SQL, so the body is empty.
void DbPropertiesProbeFunction(sqlite3_context *, int, sqlite3_value **) {}

// The routine lists on Debian's library: grouped by kind, named without case, the bare
// library's routines (Python's sqlite3 module is the oracle) from "SQLite library", one
// made on the connection alone from nowhere, and an extension's from its file.
TEST_F(DbPropertiesViewModelTest, RoutinesAreGroupedAndNamedByWhereTheyComeFrom)
{
    Open(File(u"f.db"_s, u"create table t(a);"_s));
    Jorv::SQLite3::TSQLite3Driver &driver = DbPropertiesDebianDriver();
    // Registered directly on the handle, so no extension list knows about it. Only the scalar
    // callback is given; step, final and destroy are null. A result of 0 is SQLite's success code.
    ASSERT_EQ(driver.sqlite3_create_function_v2(db->Handle(), "stelvane_probe", 1, Jorv::SQLite3::SQLiteUTF8,
                                                nullptr, &DbPropertiesProbeFunction, nullptr, nullptr, nullptr),
              0);
    // Loaded before the routines are first read, so regexp is among the functions of the first
    // refresh.
    db->LoadExtension(OpenDatabasesTestSupport::PcreExtension(), {});
    // The entries differ in letter case and in folder on purpose. REGEXP and regexp must be
    // matched as one routine, and the first and third files have the same name once the folder is
    // removed. The expected source is therefore "pcre.so, second.so", not three names.
    model->SetExtensionList(std::make_unique<TFixedExtensionList>(
        QList<DbPropertiesRows::TExtensionRoutines>{{OpenDatabasesTestSupport::PcreExtension(), {u"REGEXP"_s}, {}},
                                                    {u"/opt/b/second.so"_s, {u"regexp"_s}, {u"NoCase"_s}},
                                                    {u"/opt/c/pcre.so"_s, {u"regexp"_s}, {}}}));
    // The routine lists are filled on request; opening a database does not read them.
    EXPECT_FALSE(model->RoutinesShown());
    model->RefreshRoutines(nullptr);
    ASSERT_TRUE(model->RoutinesShown());

    const auto &functions = model->FunctionItems();
    ASSERT_GT(functions.Count(), 50);
    // The position in this list is the rank a kind must have; functions without a kind come last.
    const QStringList kinds{u"Scalar"_s, u"Aggregate"_s, u"Window"_s, QString()};
    QMap<QString, QString> sources;
    for (qsizetype i = 0; i < functions.Count(); ++i) {
        const DbPropertiesRows::TSQLiteRoutineItem *item = functions.Items(i);
        // One name can have several rows, for instance for different argument counts. They share a
        // key here, and the last row's source stays.
        sources[item->Name().toLower()] = item->Source();
        if (i == 0)
            continue;
        const DbPropertiesRows::TSQLiteRoutineItem *previous = functions.Items(i - 1);
        const int rank = kinds.indexOf(item->Kind());
        const int previousRank = kinds.indexOf(previous->Kind());
        ASSERT_GE(rank, previousRank) << item->Name().toStdString();
        // Names are ordered only within a kind. Equal neighbours are allowed because of functions
        // with several rows.
        if (rank == previousRank)
            EXPECT_LE(previous->Name().toLower(), item->Name().toLower());
    }
    // Collects each kind at its first appearance, so the comparison checks the order of the groups
    // as well.
    QStringList kindsSeen;
    for (qsizetype i = 0; i < functions.Count(); ++i)
        if (!kindsSeen.contains(functions.Items(i)->Kind()))
            kindsSeen << functions.Items(i)->Kind();
    // Debian's library reports every built-in aggregate as a window function.
    EXPECT_EQ(kindsSeen, (QStringList{u"Scalar"_s, u"Window"_s}));

    // A new in-memory connection in another process has none of this test's routines or
    // extensions, so what it lists belongs to the library itself.
    const TProgramRun python = RunProgram(
        u"python3"_s, {u"-c"_s, u"import sqlite3\nfor (n,) in sqlite3.connect(':memory:').execute("
                                u"'select distinct name from pragma_function_list'): print(n)"_s});
    ASSERT_EQ(python.ExitCode, 0);
    const QStringList library = QString::fromUtf8(python.Output).trimmed().split(u'\n');
    // An empty output would split into a single empty name, so the size is checked before the
    // names are trusted as a full list.
    ASSERT_GT(library.size(), 50);
    for (const QString &name : library) {
        // The fixed extension list claims regexp, so its source is not the library's; it is
        // checked on its own below.
        if (name.compare(u"regexp"_s, Qt::CaseInsensitive) == 0)
            continue;
        EXPECT_EQ(sources.value(name.toLower(), u"(absent)"_s), u"SQLite library"_s) << name.toStdString();
    }
    // The default text keeps a function missing from the list apart from one that is listed with
    // an empty source.
    EXPECT_EQ(sources.value(u"stelvane_probe"_s, u"(absent)"_s), QString());
    // Each file once per routine, in the list's order.
    EXPECT_EQ(sources.value(u"regexp"_s, u"(absent)"_s), u"pcre.so, second.so"_s);

    const auto &collations = model->CollationItems();
    QStringList collationNames;
    for (qsizetype i = 0; i < collations.Count(); ++i) {
        collationNames << collations.Items(i)->Name().toLower();
        // An extension's collation names the extension even where the library has one.
        EXPECT_EQ(collations.Items(i)->Source(),
                  collationNames.last() == u"nocase"_s ? u"second.so"_s : u"SQLite library"_s)
            << collations.Items(i)->Name().toStdString();
    }
    EXPECT_TRUE(collationNames.contains(u"nocase"_s));
    // The names were lowered when collected, so this checks an order that ignores case.
    EXPECT_TRUE(std::is_sorted(collationNames.begin(), collationNames.end()));

    // Loading an extension reaches the lists through the connection's event.
    EXPECT_FALSE(Names(model.get(), model->ModuleItems()).contains(u"csvtable"_s));
    // RefreshRoutines is deliberately not called here: the new module has to appear through the
    // load alone, which is why the test waits in the event loop.
    db->LoadExtension(OpenDatabasesTestSupport::CsvTableExtension(), {});
    EXPECT_TRUE(RunEventsUntil([&] { return Names(model.get(), model->ModuleItems()).contains(u"csvtable"_s); }));
    const QStringList modules = Names(model.get(), model->ModuleItems());
    EXPECT_TRUE(modules.contains(u"fts5"_s));
    // Debian's library says everything of its functions.
    EXPECT_EQ(VisibleFields(model->FunctionsDataSet()),
              (QStringList{u"Kind"_s, u"Name"_s, u"Arguments"_s, u"Encoding"_s, u"BuiltIn"_s, u"Source"_s,
                           u"Deterministic"_s, u"DirectOnly"_s, u"Innocuous"_s, u"Subtype"_s, u"ResultSubtype"_s,
                           u"SelfOrder"_s}));
    EXPECT_EQ(VisibleFields(model->CollationsDataSet()), (QStringList{u"Name"_s, u"Source"_s}));

    // Without a connection the lists are empty and open, and say only what a function is.
    db->Close();
    // With no connection nothing can be said of sources, arguments or flags, so those columns are
    // hidden, while the lists still count as shown.
    model->RefreshRoutines(nullptr);
    EXPECT_TRUE(model->RoutinesShown());
    EXPECT_EQ(model->FunctionItems().Count() + model->CollationItems().Count() + model->ModuleItems().Count(), 0);
    EXPECT_EQ(VisibleFields(model->FunctionsDataSet()), (QStringList{u"Kind"_s, u"Name"_s}));
    EXPECT_EQ(VisibleFields(model->CollationsDataSet()), (QStringList{u"Name"_s}));
}

// A statement run elsewhere that attaches or detaches, and a change of the page's own
// schema model, rebuild the schema list once the schema version moved.
TEST_F(DbPropertiesViewModelTest, SchemaChangesElsewhereRebuildTheSchemaList)
{
    const QString late = File(u"late.db"_s, u"create table l(a);"_s);
    Open(File(u"main.db"_s, u"create table t(a);"_s));
    // Reads the rows anew at each call, so the waits below see the list as it is at that moment.
    const auto schemas = [&] {
        QStringList names;
        for (qsizetype i = 0; i < model->DbItems().Count(); ++i)
            names << model->DbItems().Items(i)->Database();
        return names;
    };

    const QString attach = u"ATTACH '%1' AS late"_s.arg(late);
    // Run directly on the connection, not through the page. The page is told afterwards, when the
    // statement has taken effect, and gets the same text.
    db->Execute(attach);
    model->AfterExecuteSQL(db.get(), attach);
    ASSERT_TRUE(RunEventsUntil([&] { return schemas() == QStringList{u"main"_s, u"late"_s}; })) << schemas().join(u',').toStdString();

    // The mixed case checks that the page recognises the statement however its keyword is written.
    db->Execute(u"DeTaCh late"_s);
    model->AfterExecuteSQL(db.get(), u"DeTaCh late"_s);
    ASSERT_TRUE(RunEventsUntil([&] { return schemas() == QStringList{u"main"_s}; })) << schemas().join(u',').toStdString();

    // Creating a table neither attaches nor detaches, so the page learns of it through the
    // metadata's change. There is still one schema, and its count goes from 1 to 2, for t and u.
    db->Execute(u"create table u(a)"_s);
    model->MetadataChange(metadata.get());
    ASSERT_TRUE(RunEventsUntil([&] { return model->DbItems().Count() == 1 && model->DbItems().Items(0)->Tables() == 2; }));
}

} // namespace
