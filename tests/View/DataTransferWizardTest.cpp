// The data transfer wizard over files the sqlite3 shell made, with the shell as the
// judge of what a run wrote: the pages each way visits, the Next rules, Escape after a
// drop-down, the objects tree, the script export read back by the shell, the stop of a
// run inside its transaction, the refusal to overwrite an open database's files, and
// the remembered choices with the connection string kept out of the settings.
#include "ODBCTestSupport.h"
#include "SchemaTreeFixture.h"

#include "Common/MetadataList.h"
#include "Common/SecretStore.h"
#include "Common/Settings.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/RadioButton.h"
#include "Controls/ToggleSwitch.h"
#include "Controls/TreeList.h"
#include "DataMigration/SQLiteToSQLiteDb.h"
#include "View/DataTransferWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Stelvane;
using Form = TDataTransferWizardForm;

namespace {

// A secret store in memory, which can also play one that does not answer.
class TMemorySecretStore : public ISecretStore
{
public:
    // Entries change only while the store is available, so a refused write leaves an earlier
    // secret as it was. The reason is optional: a null pointer is accepted, and on success nothing
    // is written to it. Insert replaces the value of a name already stored.
    bool WriteSecret(const QString &name, const QString &secret, QString *reason) override
    {
        if (!Available) {
            if (reason)
                *reason = QStringLiteral("no secret service");
            return false;
        }
        Entries.insert(name, secret);
        return true;
    }
    // Keeps three outcomes apart: a store that does not answer, a name that was not stored, and a
    // secret found. The output string is assigned in the last case alone, so a caller must look at
    // the status before using it.
    TSecretStatus ReadSecret(const QString &name, QString &secret, QString *) override
    {
        if (!Available)
            return TSecretStatus::Unavailable;
        if (!Entries.contains(name))
            return TSecretStatus::Missing;
        secret = Entries.value(name);
        return TSecretStatus::Found;
    }
    bool DeleteSecret(const QString &name, QString *) override
    {
        Entries.remove(name);
        return Available;
    }

    // Public so that a test can look inside. As a member of the fixture it outlives each form,
    // which lets a second form read what the first one stored.
    QHash<QString, QString> Entries;
    // A test clears this before a form saves, and sets it again to find out what had been stored
    // in the meantime.
    bool Available = true;
};

// Two tables with every kind of column constraint and a foreign key, an index, table
// and view triggers, a view, an FTS5 table (with its shadow tables) and row id gaps.
const char *const SourceSchema = R"(
create table parent(id integer primary key, name text not null default 'x' check (length(name) < 50),
                    code text unique collate nocase);
create table child(id integer primary key, parent_id integer not null references parent(id), note text);
create index parent_name on parent(name);
create table log(what text);
create trigger parent_log after insert on parent begin insert into log values ('p ' || new.id); end;
insert into parent values (1, 'one', 'A'), (7, 'seven', 'B'), (20, 'twenty', null);
insert into child values (3, 1, 'c3'), (4, 20, 'c4');
create view parent_names as select id, name from parent;
create trigger parent_names_insert instead of insert on parent_names begin select 1; end;
create virtual table docs using fts5(body);
insert into docs(rowid, body) values (2, 'alpha beta'), (5, 'gamma');
)";

// Holds what a wizard needs: a folder of database files, the list of open databases, a secret
// store and the form itself. Typically a test opens files, makes a form, sets its controls by
// object name, walks the pages and then asks the shell what the files hold.
class DataTransferWizardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The store has to be in place before the first form is made, since it is handed to new
        // forms. The old one is kept so that TearDown can put it back for later tests.
        previousStore = Form::SetSecretStoreForNewForms(&secrets);
        // An empty state keeps the choices remembered by an earlier test from leaking into this
        // one.
        StelvaneSettings().SetDataTransferWizardState({});
    }
    void TearDown() override
    {
        // The form must go first: its state is in the settings once it is destroyed. Clearing the
        // settings before that would let this test's choices reach the next, and the store it was
        // given is a member of this fixture.
        form.reset();
        Form::SetSecretStoreForNewForms(previousStore);
        StelvaneSettings().SetDataTransferWizardState({});
    }

    QString Path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    // Makes the file with the shell and opens it as the program does.
    Jorv::SQLite3::TDLSQLiteMetadata *Open(const char *name, const QString &sql)
    {
        // The name up to its first dot becomes the alias, so "a.db" is opened as "a" and the
        // wizard's lists show "a".
        const QString file = Path(name);
        SchemaTreeFixture::Shell(file, sql);
        Jorv::SQLite3::TDLSQLiteMetadata *metadata
            = SchemaTreeFixture::OpenInto(list, file, QString::fromLatin1(name).section(u'.', 0, 0));
        metadata->Refresh();
        // The first one opened is the current database.
        if (!first)
            first = metadata;
        // Done on each call, not just the first, so that opening b.db after a.db leaves a current.
        // The tests count on this: a is the side the wizard works from, and the other databases
        // are what it offers.
        list.SetCurrentMetadata(first);
        return metadata;
    }
    void NewForm()
    {
        // With an assignment the new form is built before the old one is destroyed. A test that
        // wants the second form to load what the first saved therefore calls form.reset() itself
        // before NewForm().
        form = std::make_unique<Form>();
        form->SetMetadataList(&list);
        form->show();
    }
    template <class W> W *Control(const char *name) const
    {
        // The search goes through all descendants, including those on pages not yet shown, so a
        // test can set a control before the wizard gets to its page. EXPECT records a missing name
        // without leaving the function, and null is then returned.
        W *control = form->findChild<W *>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }
    void Check(const char *radio) { Control<QRadioButton>(radio)->setChecked(true); }
    void Switch(const char *name, bool on)
    {
        // A click flips the switch, so it is made only when the state differs from the one wanted.
        // Clicking, rather than setting the state, also sends the signals a user's click would; a
        // disabled control ignores it.
        auto *toggle = Control<Jorv::Controls::TJorvToggleSwitch>(name);
        if (toggle->isChecked() != on)
            toggle->click();
    }
    // Next until the page, from the first one (or from here); the pages passed on the way.
    QList<int> WalkTo(int last, bool fromStart = true)
    {
        // Pass false to go on from the current page, which keeps what was just entered there in
        // play without a second pass over the earlier pages.
        if (fromStart)
            form->restart();
        QList<int> ids{form->currentId()};
        // The count bounds the loop, so a page that refuses Next cannot hang the test. In that
        // case the same id is added again and again, and a comparison with the expected pages
        // shows where the walk stuck. When the goal is InProgressPage, the last next() carries out
        // the run before it returns.
        while (form->currentId() != last && ids.size() < Form::PageCount) {
            form->next();
            ids << form->currentId();
        }
        return ids;
    }
    bool NextEnabled() const { return form->button(QWizard::NextButton)->isEnabled(); }
    // Splitting an empty log still gives one empty string, so last() can be called on the result
    // in any case.
    QStringList Log() const { return form->InProgressLog()->toPlainText().split(u'\n'); }
    QString Shell(const char *file, const QString &sql) const { return SchemaTreeFixture::Shell(Path(file), sql); }
    // The shell's hash of a table's rows with their row ids.
    QString Hash(const char *file, const char *table) const
    {
        // The row id is part of the hash, so a copy that renumbers rows differs: ids 1, 7, 20 do
        // not match 1, 2, 3. The fixed order makes the order of insertion irrelevant. The table
        // name goes in unquoted, inside a query that is itself a string, so it must be a plain
        // identifier.
        return Shell(file,
            QStringLiteral("select hex(sha3_query('select rowid, * from %1 order by rowid'))")
                .arg(QLatin1String(table)));
    }
    QTreeWidgetItem *TopNode(const QString &name) const
    {
        // Without the recursive flag the search stays at the top level, so an index or trigger of
        // the same name further down is not found.
        const QList<QTreeWidgetItem *> found = form->ObjectsTree()->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    QTreeWidgetItem *ChildNode(const QString &parent, const char *typeID) const
    {
        // Column 2 holds the type id, and the first child of that type is returned. For "parent"
        // and "index" this is the node of parent_name. A missing parent or child gives null,
        // because the loop does not start without a top node.
        QTreeWidgetItem *top = TopNode(parent);
        for (int i = 0; top && i < top->childCount(); ++i)
            if (top->child(i)->text(2) == QLatin1String(typeID))
                return top->child(i);
        return nullptr;
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed last,
    // after the list and its databases are gone.
    QTemporaryDir folder;
    TMetadataList list;
    Jorv::SQLite3::TDLSQLiteMetadata *first = nullptr; // Owned by the list.
    TMemorySecretStore secrets;
    ISecretStore *previousStore = nullptr;
    // Declared last so that it is destroyed before the list and the secret store it uses, even
    // when TearDown has not already done so.
    std::unique_ptr<Form> form;
};

// --- pages and Next rules ------------------------------------------------------------------

struct TWayCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char *Name;
    // Object names of radio buttons, checked in this order before the walk: first the direction,
    // then the kind of destination or source.
    std::vector<const char *> Radios;
    // The full path expected, both ends included. It also tells the test whether the case needs
    // ODBC.
    QList<int> Pages;
};

class DataTransferWizardWays : public DataTransferWizardTest, public testing::WithParamInterface<TWayCase>
{
};

TEST_P(DataTransferWizardWays, NextVisitsThePagesOfTheWay)
{
    Open("a.db", QString::fromLatin1(SourceSchema));
    // The second database gives the two database pages something to choose. As it is the single
    // other one, it is chosen without help and Next works there.
    Open("b.db", QStringLiteral("create table other(x);"));
    const QString script = Path("in.sql");
    // Opening for writing creates an empty file, which is enough for the source script page, since
    // it asks for a file that exists. Being empty, it holds no BEGIN, so the options page is not
    // skipped.
    QFile(script).open(QIODevice::WriteOnly);
    const bool odbc = GetParam().Pages.contains(Form::SourceADOConnectionPage);
    if (odbc && !ODBCTestSupport::SQLiteDriverInstalled())
        GTEST_SKIP() << "Debian's SQLite ODBC driver (libsqliteodbc) is not installed";
    NewForm();
    for (const char *radio : GetParam().Radios)
        Check(radio);
    if (odbc)
        Control<QLineEdit>("SourceADOConnectionEdit")->setText(ODBCTestSupport::SQLiteConnectionString(Path("b.db")));
    // Both script names are filled in for every way. Those whose pages are not on the path do no
    // harm, and the test needs no branch for each case.
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(Path("out.sql"));
    Control<QLineEdit>("SourceSQLScriptFileNameEdit")->setText(script);
    // The walk ends at the Ready page, before any run starts, so the expected pages can be
    // compared without touching a database.
    EXPECT_EQ(WalkTo(Form::ReadyToStartPage), GetParam().Pages);
}

// Importing a script is the one way without the object types and objects pages: the script's own
// statements decide what is created. The other four ways share the last four pages.
INSTANTIATE_TEST_SUITE_P(FiveWays, DataTransferWizardWays,
    testing::Values(TWayCase{"ExportToDatabase", {"ExportRadioButton", "TargetSQLiteDatabaseRadioButton"},
                        {Form::WelcomePage, Form::ActionPage, Form::DestinationPage, Form::TargetSQLiteDatabasePage,
                            Form::OptionsPage, Form::ObjectTypesPage, Form::ObjectsPage, Form::ReadyToStartPage}},
        TWayCase{"ExportToScript", {"ExportRadioButton", "TargetSQLScriptRadioButton"},
            {Form::WelcomePage, Form::ActionPage, Form::DestinationPage, Form::TargetSQLScriptFileNamePage,
                Form::TargetSQLScriptEncodingPage, Form::OptionsPage, Form::ObjectTypesPage, Form::ObjectsPage,
                Form::ReadyToStartPage}},
        TWayCase{"ImportFromDatabase", {"ImportRadioButton", "SourceSQLiteDatabaseRadioButton"},
            {Form::WelcomePage, Form::ActionPage, Form::SourcePage, Form::SourceSQLiteDatabasePage, Form::OptionsPage,
                Form::ObjectTypesPage, Form::ObjectsPage, Form::ReadyToStartPage}},
        TWayCase{"ImportFromODBC", {"ImportRadioButton", "SourceADODataSourceRadioButton"},
            {Form::WelcomePage, Form::ActionPage, Form::SourcePage, Form::SourceADOConnectionPage, Form::OptionsPage,
                Form::ObjectTypesPage, Form::ObjectsPage, Form::ReadyToStartPage}},
        TWayCase{"ImportScript", {"ImportRadioButton", "SourceSQLScriptRadioButton"},
            {Form::WelcomePage, Form::ActionPage, Form::SourcePage, Form::SourceSQLScriptFileNamePage,
                Form::SourceSQLScriptEncodingPage, Form::OptionsPage, Form::ReadyToStartPage}}),
    [](const testing::TestParamInfo<TWayCase> &info) { return std::string(info.param.Name); });

TEST_F(DataTransferWizardTest, DatabaseListsOfferTheOtherDatabasesAndNextNeedsOne)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    NewForm();
    // Alone, nothing to choose: Next waits for a typed alias.
    Check("ExportRadioButton");
    WalkTo(Form::TargetSQLiteDatabasePage);
    auto *targets = Control<Jorv::Controls::TJorvComboBox>("TargetSQLiteDatabaseComboBox");
    // The current database is not offered as its own destination, so with a alone the list is
    // empty.
    EXPECT_EQ(targets->count(), 0);
    EXPECT_FALSE(NextEnabled());
    targets->setEditText(QStringLiteral("typed"));
    EXPECT_TRUE(NextEnabled());
    // Changing the direction takes effect on the next walk, which starts again at the first page
    // and now goes by way of the source pages.
    Check("ImportRadioButton");
    WalkTo(Form::SourceSQLiteDatabasePage);
    EXPECT_FALSE(NextEnabled());

    // With one other database open, it is chosen already.
    Open("b.db", QStringLiteral("create table u(y);"));
    // b.db was opened while this page was showing. Leaving the page and entering it again makes
    // the wizard fill the list anew.
    form->back();
    form->next();
    auto *sources = Control<Jorv::Controls::TJorvComboBox>("SourceSQLiteDatabaseComboBox");
    EXPECT_EQ(sources->count(), 1);
    EXPECT_EQ(sources->currentText(), QStringLiteral("b"));
    EXPECT_TRUE(NextEnabled());
}

TEST_F(DataTransferWizardTest, ScriptNameMustNameAnExistingFile)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    NewForm();
    Check("ImportRadioButton");
    Check("SourceSQLScriptRadioButton");
    WalkTo(Form::SourceSQLScriptFileNamePage);
    auto *edit = Control<QLineEdit>("SourceSQLScriptFileNameEdit");
    // Typed key by key, as a user would; the file does not exist yet, so no state on the way may
    // enable Next.
    QTest::keyClicks(edit, Path("missing.sql"));
    EXPECT_FALSE(NextEnabled());
    edit->setText(folder.path());
    EXPECT_FALSE(NextEnabled()) << "a folder is not a script";
    // Creates the file whose name was refused above. The edit holds the folder's path at this
    // point, so setting the name again is a real change of text and makes the page check it anew.
    QFile(Path("missing.sql")).open(QIODevice::WriteOnly);
    edit->setText(Path("missing.sql"));
    EXPECT_TRUE(NextEnabled());
}

TEST_F(DataTransferWizardTest, FirstEscapeAfterADropDownOnlyClosesTheList)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    Open("b.db", QStringLiteral("create table u(y);"));
    NewForm();
    Check("ExportRadioButton");
    WalkTo(Form::TargetSQLiteDatabasePage);
    auto *targets = Control<Jorv::Controls::TJorvComboBox>("TargetSQLiteDatabaseComboBox");
    targets->showPopup();
    // The key goes to the drop-down's own list, which has the focus while it is open. The wizard
    // must still be there afterwards.
    QTest::keyClick(targets->view(), Qt::Key_Escape);
    // Lets the drop-down finish closing, so that the second Escape meets a closed list and goes on
    // to the dialog.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(targets, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(DataTransferWizardTest, ObjectsTreeLeavesOutShadowTablesAndRefillsAfterAChangedChoice)
{
    Open("a.db", QString::fromLatin1(SourceSchema));
    NewForm();
    Check("ExportRadioButton");
    Check("TargetSQLScriptRadioButton");
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(Path("out.sql"));
    WalkTo(Form::ObjectsPage);
    QStringList names;
    for (int i = 0; i < form->ObjectsTree()->topLevelItemCount(); ++i)
        names << form->ObjectsTree()->topLevelItem(i)->text(0) + u'/' + form->ObjectsTree()->topLevelItem(i)->text(2);
    // Sorted because the order of the tree is not what is tested. FTS5 keeps its data in ordinary
    // tables named after docs, such as docs_data and docs_content; had they been offered, they
    // would appear among these names.
    names.sort();
    EXPECT_EQ(
        names, (QStringList{"child/table", "docs/virtual table", "log/table", "parent/table", "parent_names/view"}));
    EXPECT_TRUE(ChildNode(QStringLiteral("parent"), "constraints"));
    EXPECT_EQ(ChildNode(QStringLiteral("parent"), "index")->text(0), QStringLiteral("parent_name"));
    EXPECT_EQ(ChildNode(QStringLiteral("parent"), "trigger")->text(0), QStringLiteral("parent_log"));
    EXPECT_EQ(ChildNode(QStringLiteral("parent_names"), "trigger")->text(0), QStringLiteral("parent_names_insert"));

    // A hand-made choice is dropped by a changed switch: the defaults come back from it.
    ChildNode(QStringLiteral("parent"), "structure")->setCheckState(0, Qt::Unchecked);
    // One child is unchecked and others are still checked, which gives the parent node the middle
    // state.
    EXPECT_EQ(TopNode(QStringLiteral("parent"))->checkState(0), Qt::PartiallyChecked);
    // The switch lies on the page before, so the way there and back makes the wizard compare the
    // choice with the one the tree was filled from.
    form->back();
    Switch("ObjectTypesTableDataCheckBox", false);
    form->next();
    EXPECT_EQ(ChildNode(QStringLiteral("parent"), "structure")->checkState(0), Qt::Checked);
    EXPECT_EQ(ChildNode(QStringLiteral("parent"), "data")->checkState(0), Qt::Unchecked);
    // The table data switch covers the virtual table too, not just ordinary ones.
    EXPECT_EQ(ChildNode(QStringLiteral("docs"), "data")->checkState(0), Qt::Unchecked);
    // Partial again, but for another reason than before: now data is the unchecked child, and
    // structure is back.
    EXPECT_EQ(TopNode(QStringLiteral("parent"))->checkState(0), Qt::PartiallyChecked);
}

// --- selection ----------------------------------------------------------------------------

TEST_F(DataTransferWizardTest, SelectionKeysDecideWhatEachObjectOptionCopies)
{
    Jorv::SQLite3::TDLSQLiteMetadata *a = Open("a.db", QString::fromLatin1(SourceSchema));
    NewForm();
    Check("ExportRadioButton");
    Check("TargetSQLScriptRadioButton");
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(Path("out.sql"));
    WalkTo(Form::ObjectsPage);
    // Three partial choices, one for each thing checked below: parent without its structure and
    // index but with its data and trigger, and the view without its trigger.
    ChildNode(QStringLiteral("parent"), "structure")->setCheckState(0, Qt::Unchecked);
    ChildNode(QStringLiteral("parent"), "index")->setCheckState(0, Qt::Unchecked);
    ChildNode(QStringLiteral("parent_names"), "trigger")->setCheckState(0, Qt::Unchecked);
    // log has no constraints of its own, yet its node has a constraints child, so all three must
    // be unchecked to leave the table with nothing to copy.
    for (const char *typeID : {"structure", "data", "constraints"})
        ChildNode(QStringLiteral("log"), typeID)->setCheckState(0, Qt::Unchecked);

    // A migration separate from the form's, over the same source. Applying the form's keys to its
    // options shows what a selection does without running a transfer.
    Jorv::DataMigration::TSQLiteToSQLiteDb migration;
    migration.SetSourceMetadata(a);
    migration.InitDetailOptions();
    Jorv::DataMigration::TObjectOptionList &options = migration.Options().ObjectOptions();
    // Edits the list in place: an object with nothing selected is taken out, and the indexes and
    // triggers left unchecked are removed from the destination copy.
    Form::ApplySelection(options, form->SelectionKeys());
    QHash<QString, Jorv::DataMigration::TObjectOption *> byName;
    // Looked up by the name of the destination copy, which still equals the source's name here.
    for (qsizetype i = 0; i < options.Count(); ++i)
        byName.insert(
            qobject_cast<Jorv::DbCommon::TMetadataBaseItem *>(options.Items(i)->Dest())->Name(), options.Items(i));

    EXPECT_FALSE(byName.contains(QStringLiteral("log"))) << "every child unchecked drops the table";
    Jorv::DataMigration::TObjectOption *parent = byName.value(QStringLiteral("parent"));
    ASSERT_TRUE(parent);
    EXPECT_FALSE(parent->IncludeStructure());
    EXPECT_TRUE(parent->IncludeData());
    auto *parentCopy = qobject_cast<Jorv::DbCommon::TBaseTableInfo *>(parent->Dest());
    EXPECT_EQ(parentCopy->Indexes()->Count(), 0);
    // The index was unchecked and the trigger was not, so the two lists of the same copy must be
    // treated separately.
    EXPECT_EQ(parentCopy->Triggers()->Count(), 1);
    auto *viewCopy
        = qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(byName.value(QStringLiteral("parent_names"))->Dest());
    EXPECT_EQ(viewCopy->Triggers()->Count(), 0);
    // The source's own schema is untouched.
    EXPECT_EQ(qobject_cast<Jorv::DbCommon::TBaseTableInfo *>(parent->Source())->Indexes()->Count(), 1);
}

// --- runs --------------------------------------------------------------------------------

TEST_F(DataTransferWizardTest, ScriptExportReadBackByTheShellGivesTheSameRows)
{
    Open("a.db", QString::fromLatin1(SourceSchema));
    NewForm();
    Check("ExportRadioButton");
    Check("TargetSQLScriptRadioButton");
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(Path("out.sql"));
    WalkTo(Form::InProgressPage);
    EXPECT_EQ(Log().mid(Log().size() - 2),
        (QStringList{QStringLiteral("Data transfer complete"), QStringLiteral("Total time: 00:00:00")}))
        << Log().join(u'\n').toStdString();
    EXPECT_TRUE(NextEnabled());

    // The shell creates new.db and runs the script in it, so the result depends on the script
    // alone and not on the program's own reader.
    SchemaTreeFixture::Shell(Path("new.db"), QStringLiteral(".read '%1'").arg(Path("out.sql")));
    // log also proves the order of the script. The source trigger left three rows there: 'p 1', 'p
    // 7' and 'p 20'. If the script created that trigger before inserting the parent rows, it would
    // fire again and log would end with six rows and another hash.
    for (const char *table : {"parent", "child", "log"})
        EXPECT_EQ(Hash("new.db", table), Hash("a.db", table)) << table;
    // A virtual table's rows arrive in order, under row ids of its own.
    const QString docs = QStringLiteral("select hex(sha3_query('select body from docs order by rowid'))");
    // Only the bodies are compared: the rows with ids 2 and 5 must come out as 'alpha beta', then
    // 'gamma', whatever ids they now have.
    EXPECT_EQ(Shell("new.db", docs), Shell("a.db", docs));
    // SQLite makes an index of its own for the unique column code and stores no SQL for it, so the
    // null test leaves it out. What remains are the objects the schema names.
    EXPECT_EQ(Shell("new.db",
                  QStringLiteral("select group_concat(name, ',') from (select name from sqlite_schema "
                                 "where type in ('index', 'trigger', 'view') and sql is not null order by name)")),
        QStringLiteral("parent_log,parent_name,parent_names,parent_names_insert"));
    // Back leads to the Ready page, and Next from there runs the transfer again.
    form->back();
    EXPECT_EQ(form->currentId(), Form::ReadyToStartPage);
    // With the first script gone, its presence after the second run can only come from that run.
    QFile::remove(Path("out.sql"));
    form->next();
    EXPECT_EQ(Log().count(QStringLiteral("Data transfer complete")), 1) << "the log starts afresh";
    EXPECT_TRUE(QFileInfo::exists(Path("out.sql")));
    form->next();
    EXPECT_EQ(form->currentId(), Form::FinishPage);
    // Once the run is over and the last page is reached, there is nothing left to cancel.
    EXPECT_FALSE(form->button(QWizard::CancelButton)->isEnabled());
}

TEST_F(DataTransferWizardTest, WithoutCopyConstraintsTablesArriveWithoutKeysOrChecks)
{
    Open("a.db", QString::fromLatin1(SourceSchema));
    Open("b.db", QStringLiteral("create table keep(x);"));
    NewForm();
    Check("ExportRadioButton");
    Check("TargetSQLiteDatabaseRadioButton");
    WalkTo(Form::ObjectsPage);
    // Each table has its own constraints node, so both have to be unchecked: parent for its key,
    // default, check and unique, child for its foreign key.
    for (const char *table : {"parent", "child"})
        ChildNode(QString::fromLatin1(table), "constraints")->setCheckState(0, Qt::Unchecked);
    // The first next() goes to the Ready page, the second starts the run and returns when it has
    // ended.
    form->next();
    form->next();
    EXPECT_TRUE(Log().contains(QStringLiteral("Data transfer complete"))) << Log().join(u'\n').toStdString();

    // Each column reads name:notnull:default:pk. In the source, name is not null with a default
    // and id is the primary key; here both come out as 0:-:0. The ifnull is needed because joining
    // a null default would turn the whole column's text into null, and group_concat would drop it.
    EXPECT_EQ(Shell("b.db",
                  QStringLiteral("select group_concat(name || ':' || \"notnull\" || ':' || ifnull(dflt_value, '-') "
                                 "|| ':' || pk, ' ') from pragma_table_xinfo('parent')")),
        QStringLiteral("id:0:-:0 name:0:-:0 code:0:-:0"));
    // The source table has two indexes, parent_name and the one SQLite makes for the unique
    // column, so a count of one shows the second is gone.
    EXPECT_EQ(Shell("b.db", QStringLiteral("select count(*) from pragma_index_list('parent')")), QStringLiteral("1"))
        << "the index parent_name only, no key of its own";
    EXPECT_EQ(
        Shell("b.db", QStringLiteral("select count(*) from pragma_foreign_key_list('child')")), QStringLiteral("0"));
    // LIKE ignores the case of ASCII letters, so this finds the words however the statement was
    // written.
    EXPECT_EQ(Shell("b.db",
                  QStringLiteral("select sql like '%check%' or sql like '%collate%' from sqlite_schema "
                                 "where name = 'parent'")),
        QStringLiteral("0"));
    // The rows come along, row ids too.
    EXPECT_EQ(Hash("b.db", "parent"), Hash("a.db", "parent"));
    EXPECT_EQ(Shell("b.db", QStringLiteral("select count(*) from keep")), QStringLiteral("0"));
    EXPECT_EQ(list.CurrentMetadata(), first) << "the database the wizard exported from stays current";
}

TEST_F(DataTransferWizardTest, TransferOfADatabaseIntoItselfIsRefused)
{
    Open("a.db", QString::fromLatin1(SourceSchema));
    const QString before = Hash("a.db", "parent");
    NewForm();
    Check("ExportRadioButton");
    Check("TargetSQLiteDatabaseRadioButton");
    WalkTo(Form::TargetSQLiteDatabasePage);
    // The list does not offer a itself, so the alias has to be typed. The capital letter checks
    // that another spelling of the alias does not get past the refusal.
    Control<QComboBox>("TargetSQLiteDatabaseComboBox")->setEditText(QStringLiteral("A"));
    // Goes on from the destination page, so the typed alias is what the run uses.
    WalkTo(Form::InProgressPage, false);
    EXPECT_EQ(Log().last(), QStringLiteral("Data transfer stopped. Nothing was written."))
        << Log().join(u'\n').toStdString();
    EXPECT_EQ(Hash("a.db", "parent"), before);
}

TEST_F(DataTransferWizardTest, ScriptHoldingBeginRunsWithoutTheWizardsTransactionAndSkipsOptions)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    QFile script(Path("own.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // SQLite refuses a BEGIN inside an open transaction, so this script can work only if the
    // wizard does not open one around it.
    script.write("begin;\ninsert into t values (1);\ninsert into t values (2);\ncommit;\n");
    // Closing writes out the buffered text before the wizard reads the file to look for a
    // transaction and its encoding.
    script.close();
    NewForm();
    Check("ImportRadioButton");
    Check("SourceSQLScriptRadioButton");
    Control<QLineEdit>("SourceSQLScriptFileNameEdit")->setText(script.fileName());
    // The same way with an empty script passes the options page; here it is missing from the path.
    EXPECT_EQ(WalkTo(Form::ReadyToStartPage),
        (QList<int>{Form::WelcomePage, Form::ActionPage, Form::SourcePage, Form::SourceSQLScriptFileNamePage,
            Form::SourceSQLScriptEncodingPage, Form::ReadyToStartPage}));
    EXPECT_TRUE(form->SourceScriptUsesTransaction());
    EXPECT_FALSE(Control<QAbstractButton>("OptionsUseTransactionCheckBox")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("SourceSQLScriptEncodingUTF8RadioButton")->isChecked())
        << "the encoding the detector names";
    form->next();
    EXPECT_TRUE(Log().contains(QStringLiteral("Data transfer complete"))) << Log().join(u'\n').toStdString();
    // Both rows are visible to the shell, a separate process, so the script's own COMMIT took
    // effect.
    EXPECT_EQ(Shell("a.db", QStringLiteral("select group_concat(x) from t")), QStringLiteral("1,2"));
}

struct TRefusedTargetCase
{
    const char *Name;
    const char *Target; // beside a.db; "@" names a.db itself
    // When set, the run is given a second directory entry for the target, link.sql, in place of
    // the target's own name.
    bool HardLink;
};

class DataTransferWizardRefusedTargets : public DataTransferWizardTest,
                                         public testing::WithParamInterface<TRefusedTargetCase>
{
};

TEST_P(DataTransferWizardRefusedTargets, ScriptNeverReplacesAnOpenDatabasesFile)
{
    Jorv::SQLite3::TDLSQLiteMetadata *a
        = Open("a.db", QStringLiteral("pragma journal_mode = wal; create table t(x); insert into t values (1);"));
    // Written through the program's own connection, which brings the write-ahead log into use
    // while the database is open, so the -wal and -shm cases name files that exist. It is also the
    // second of the two rows counted at the end.
    a->Database()->Execute(QStringLiteral("insert into t values (2)"));
    QString target
        = QString::fromLatin1(GetParam().Target) == QLatin1String("@") ? Path("a.db") : Path(GetParam().Target);
    // A hard link has another path but is the same file, so comparing names is not enough to
    // recognise the database behind it.
    if (GetParam().HardLink) {
        const QString link = Path("link.sql");
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        target = link;
    }
    // A file that cannot be opened gives an empty array, while an existing empty file gives the
    // hash of no bytes. The two differ, so a file that was merely created is noticed as well.
    const auto digest = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    };
    const QByteArray before = digest(target);
    NewForm();
    Check("ExportRadioButton");
    Check("TargetSQLScriptRadioButton");
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(target);
    WalkTo(Form::InProgressPage);
    // For the -journal case both values are empty: the file was not there before and must not be
    // there now.
    EXPECT_EQ(digest(target), before);
    ASSERT_GE(Log().size(), 2);
    EXPECT_TRUE(Log().at(Log().size() - 3).startsWith(QStringLiteral("Data transfer error: The file ")))
        << Log().join(u'\n').toStdString();
    EXPECT_EQ(Log().last(), QStringLiteral("Data transfer stopped. Nothing was written."));
    // The shell still reads both rows, one from its own insert and one from the program's, so the
    // database and its log still fit together.
    EXPECT_EQ(Shell("a.db", QStringLiteral("select count(*) from t")), QStringLiteral("2"));
}

// In write-ahead mode SQLite keeps no -journal file, so that case names a file which does not
// exist. It must be refused all the same, because the name belongs to the open database.
INSTANTIATE_TEST_SUITE_P(OpenFiles, DataTransferWizardRefusedTargets,
    testing::Values(TRefusedTargetCase{"DatabaseFile", "@", false}, TRefusedTargetCase{"WalFile", "a.db-wal", false},
        TRefusedTargetCase{"ShmFile", "a.db-shm", false},
        TRefusedTargetCase{"JournalNotThereYet", "a.db-journal", false},
        TRefusedTargetCase{"HardLinkToDatabase", "@", true}),
    [](const testing::TestParamInfo<TRefusedTargetCase> &info) { return std::string(info.param.Name); });

TEST_F(DataTransferWizardTest, ScriptInAMissingFolderStopsBeforeWriting)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    NewForm();
    Check("ExportRadioButton");
    Check("TargetSQLScriptRadioButton");
    // The missing folder makes creating the file fail, and that happens before the run has written
    // anything.
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(Path("missing/out.sql"));
    WalkTo(Form::InProgressPage);
    EXPECT_TRUE(Log().at(Log().size() - 3).startsWith(QStringLiteral("Data transfer error: Cannot create file")))
        << Log().join(u'\n').toStdString();
    EXPECT_EQ(Log().last(), QStringLiteral("Data transfer stopped. Nothing was written."));
    EXPECT_TRUE(NextEnabled());
}

struct TStopCase
{
    const char *Name;
    const char *Target; // a radio of the Destination page
    // Used for the script case as well, where it does not change the expected ending.
    bool UseTransaction;
    // The log's last line, which tells the user what state the stopped run left behind.
    const char *Reason;
    bool RolledBack; // b's rows are as they were; otherwise when it stopped decides
};

class DataTransferWizardStops : public DataTransferWizardTest, public testing::WithParamInterface<TStopCase>
{
};

TEST_P(DataTransferWizardStops, CancelDuringAMillionRowRunEndsItWithItsReason)
{
    // The recursion adds one while i is below 1000000, so it yields ids 1 to 1000000. A run of
    // this size has not finished by the time it looks at its events and finds the click.
    Open("a.db",
        QStringLiteral("create table big(id integer primary key, v text);"
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
                       "insert into big select i, printf('row %d', i) from n;"));
    // The destination already has a table big with one row, so a rollback has something to
    // restore: the hash matches only if (1, 'old') is back.
    Open(
        "b.db", QStringLiteral("create table big(id integer primary key, v text); insert into big values (1, 'old');"));
    const QString hashBefore = Hash("b.db", "big");
    NewForm();
    Check("ExportRadioButton");
    Check(GetParam().Target);
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(Path("out.sql"));
    Switch("OptionsUseTransactionCheckBox", GetParam().UseTransaction);
    WalkTo(Form::ReadyToStartPage);
    // A click on Cancel waiting for the run's first look at its events.
    QAbstractButton *cancel = form->button(QWizard::CancelButton);
    const QPointF at = QPointF(cancel->rect().center());
    const QPointF global = QPointF(cancel->mapToGlobal(at.toPoint()));
    // next() does not return until the run ends, so the click has to be in the queue beforehand.
    // Posted events wait there until the run handles events, whereas a sent click would act at
    // once, before the run. A click takes both press and release. The queue owns the posted events
    // and deletes them.
    QCoreApplication::postEvent(
        cancel, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        cancel, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    form->next();
    // On other pages Cancel closes the wizard; during a run it must only stop the run and leave
    // the page with its log in view.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->currentId(), Form::InProgressPage);
    EXPECT_EQ(Log().mid(Log().size() - 2),
        (QStringList{QStringLiteral("Data transfer aborted"), QString::fromLatin1(GetParam().Reason)}))
        << Log().join(u'\n').toStdString();
    if (GetParam().RolledBack) {
        EXPECT_EQ(Hash("b.db", "big"), hashBefore);
    }
    EXPECT_TRUE(NextEnabled());
}

// The second and third cases leave RolledBack false because how many rows were written depends on
// the moment of the stop; there the log's reason is what is checked.
INSTANTIATE_TEST_SUITE_P(Ways, DataTransferWizardStops,
    testing::Values(TStopCase{"DatabaseInTransaction", "TargetSQLiteDatabaseRadioButton", true,
                        "Rolled back; the destination database is unchanged.", true},
        TStopCase{"DatabaseWithoutTransaction", "TargetSQLiteDatabaseRadioButton", false,
            "Changes made before it stopped were kept.", false},
        TStopCase{"Script", "TargetSQLScriptRadioButton", true, "The script file is incomplete.", false}),
    [](const testing::TestParamInfo<TStopCase> &info) { return std::string(info.param.Name); });

TEST_F(DataTransferWizardTest, ODBCSourceOffersItsTablesOnlyAndImportsThem)
{
    if (!ODBCTestSupport::SQLiteDriverInstalled())
        GTEST_SKIP() << "Debian's SQLite ODBC driver (libsqliteodbc) is not installed";
    // Without the FTS5 table: to the driver its shadow tables are tables like any other.
    SchemaTreeFixture::Shell(
        Path("odbc.db"), QString::fromLatin1(SourceSchema).section(QStringLiteral("create virtual"), 0, 0));
    // A table that was there before the import, to show later that the import leaves it in place.
    Open("a.db", QStringLiteral("create table keep(x); insert into keep values (1);"));
    NewForm();
    Check("ImportRadioButton");
    Check("SourceADODataSourceRadioButton");
    WalkTo(Form::SourceADOConnectionPage);
    EXPECT_FALSE(NextEnabled());
    Control<QLineEdit>("SourceADOConnectionEdit")->setText(ODBCTestSupport::SQLiteConnectionString(Path("odbc.db")));
    EXPECT_TRUE(NextEnabled());
    WalkTo(Form::ObjectTypesPage, false);
    // isVisibleTo asks whether the control would show if the form does, so it tells a control
    // hidden on purpose from one that is merely not on screen.
    EXPECT_FALSE(Control<QWidget>("ObjectTypesConstraintsCheckBox")->isVisibleTo(form.get()));
    EXPECT_TRUE(Control<QWidget>("ObjectTypesIndexesCheckBox")->isVisibleTo(form.get()));
    form->next();
    ASSERT_EQ(form->currentId(), Form::ObjectsPage);
    for (int i = 0; i < form->ObjectsTree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = form->ObjectsTree()->topLevelItem(i);
        EXPECT_EQ(top->text(2), QStringLiteral("table")) << top->text(0).toStdString();
        for (int j = 0; j < top->childCount(); ++j)
            EXPECT_NE(top->child(j)->text(2), QStringLiteral("constraints")) << top->text(0).toStdString();
    }
    ASSERT_TRUE(TopNode(QStringLiteral("parent")));
    EXPECT_FALSE(TopNode(QStringLiteral("parent_names"))) << "views are not offered";
    // Unchecking a top node deselects everything below it. With parent alone left, the tables
    // child and log must not arrive.
    for (int i = 0; i < form->ObjectsTree()->topLevelItemCount(); ++i)
        if (form->ObjectsTree()->topLevelItem(i)->text(0) != QLatin1String("parent"))
            form->ObjectsTree()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    WalkTo(Form::InProgressPage, false);
    EXPECT_TRUE(Log().contains(QStringLiteral("Data transfer complete"))) << Log().join(u'\n').toStdString();
    EXPECT_EQ(Shell("a.db",
                  QStringLiteral("select group_concat(name) from (select name from sqlite_schema "
                                 "where type = 'table' order by name)")),
        QStringLiteral("keep,parent"));
    // Compares the columns by name and orders by id, without the row ids that Hash would add.
    const QString rows = QStringLiteral("select hex(sha3_query('select id, name, code from parent order by id'))");
    EXPECT_EQ(Shell("a.db", rows), Shell("odbc.db", rows));
}

// --- remembered choices ---------------------------------------------------------------------

TEST_F(DataTransferWizardTest, EveryRememberedControlComesBack)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    NewForm();
    // The three checks belong to three separate groups: direction, destination and source. The
    // destination is remembered even though an import does not use it.
    Check("ImportRadioButton");
    Check("TargetSQLScriptRadioButton");
    Check("SourceSQLScriptRadioButton");
    Control<QLineEdit>("TargetSQLScriptFileNameEdit")->setText(QStringLiteral("/tmp/out.sql"));
    Check("TargetSQLScriptEncodingUTF16beRadioButton");
    // This file does not exist. A remembered name must come back as it was, whether or not it
    // would allow Next.
    Control<QLineEdit>("SourceSQLScriptFileNameEdit")->setText(QStringLiteral("/nowhere/in.sql"));
    Control<QLineEdit>("SourceADOConnectionEdit")->setText(QStringLiteral("DSN=x;UID=u;PWD=secret"));
    Check("SourceSQLScriptEncodingUTF8RadioButton");
    // Switched off together, so that a control missing from the saved state would come back with
    // its default and show up in the comparison below, if that default is on.
    for (const char *name : {"TargetSQLScriptEncodingWritePreambleCheckBox", "OptionsDropDestinationCheckBox",
             "OptionsUseTransactionCheckBox", "OptionsPrefixIndexNameCheckBox", "OptionsPreserveRowIDCheckBox",
             "OptionsIncludeColumnListCheckBox", "ObjectTypesTableStructureCheckBox", "ObjectTypesTableDataCheckBox",
             "ObjectTypesIndexesCheckBox", "ObjectTypesConstraintsCheckBox", "ObjectTypesTriggersCheckBox",
             "ObjectTypesViewsCheckBox", "ObjectTypesDatabasePropertiesCheckBox"})
        Switch(name, false);
    Switch("OptionsEmptyDestinationCheckBox", true);
    Switch("OptionsContinueOnErrorCheckBox", true);
    Control<QComboBox>("OptionsColumnTypesComboBox")->setCurrentIndex(2);
    // Taken before the form is destroyed, as the reference for the second form.
    const QStringList written = form->StateLines();
    // Destroying the form puts its state into the settings, which the next line reads.
    form.reset();

    const QStringList stored = StelvaneSettings().DataTransferWizardState();
    EXPECT_EQ(stored.first(), QStringLiteral("StateVersion=2"));
    EXPECT_FALSE(stored.join(u'\n').contains(QStringLiteral("secret")));
    NewForm();
    // One comparison covers every line the form writes; the checks after it look at a few controls
    // directly, in case a line were written but not applied.
    EXPECT_EQ(form->StateLines(), written);
    // The settings do not hold the password, so the full text can only have come back through the
    // secret store.
    EXPECT_EQ(Control<QLineEdit>("SourceADOConnectionEdit")->text(), QStringLiteral("DSN=x;UID=u;PWD=secret"));
    EXPECT_TRUE(Control<QRadioButton>("TargetSQLScriptEncodingUTF16beRadioButton")->isChecked());
    EXPECT_FALSE(Control<QAbstractButton>("ObjectTypesViewsCheckBox")->isChecked());
    EXPECT_EQ(Control<QComboBox>("OptionsColumnTypesComboBox")->currentIndex(), 2);
}

TEST_F(DataTransferWizardTest, WithoutASecretStoreTheConnectionStringIsAskedAgain)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    secrets.Available = false;
    NewForm();
    Control<QLineEdit>("SourceADOConnectionEdit")->setText(QStringLiteral("DSN=x;PWD=secret"));
    form.reset();
    // Even the key is missing: when the secret cannot be stored, the whole line is left out
    // instead of falling back to plain text.
    EXPECT_FALSE(
        StelvaneSettings().DataTransferWizardState().join(u'\n').contains(QStringLiteral("SourceADOConnectionEdit")));
    // Available again before the second form reads, so the empty edit shows that nothing had been
    // stored, not that the store failed to answer.
    secrets.Available = true;
    NewForm();
    EXPECT_EQ(Control<QLineEdit>("SourceADOConnectionEdit")->text(), QString());
}

TEST_F(DataTransferWizardTest, PlainConnectionStringOfAnOlderStateIsTaken)
{
    // The value contains an equals sign of its own. The line must be split at the first one only,
    // giving the text DSN=plain.
    StelvaneSettings().SetDataTransferWizardState(
        {QStringLiteral("StateVersion=2"), QStringLiteral("SourceADOConnectionEdit=DSN=plain")});
    NewForm();
    EXPECT_EQ(Control<QLineEdit>("SourceADOConnectionEdit")->text(), QStringLiteral("DSN=plain"));
    // Written again, it is protected.
    EXPECT_FALSE(form->StateLines().join(u'\n').contains(QStringLiteral("DSN=plain")));
}

struct TVersionCase
{
    const char *Name;
    // The saved state as it stands in the settings, one name=value line for each control, with or
    // without a version line.
    QStringList Lines;
    // The expected state of the prefix switch, which each case saves as off.
    bool PrefixOn;
};

class DataTransferWizardStateVersions : public DataTransferWizardTest, public testing::WithParamInterface<TVersionCase>
{
};

TEST_P(DataTransferWizardStateVersions, FirstVersionLeavesPrefixIndexNameOn)
{
    StelvaneSettings().SetDataTransferWizardState(GetParam().Lines);
    NewForm();
    // A state below version 2 has its saved "off" ignored, and the switch stays on. With version 2
    // the saved value counts.
    EXPECT_EQ(Control<QAbstractButton>("OptionsPrefixIndexNameCheckBox")->isChecked(), GetParam().PrefixOn);
    // The other lines apply whatever the version.
    EXPECT_FALSE(Control<QAbstractButton>("OptionsDropDestinationCheckBox")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("ImportRadioButton")->isChecked());
}

// A missing or unreadable version counts as the first one. The cases also vary how values are
// spelled: 1 and yes both mean on, and 0, false and FALSE all mean off.
INSTANTIATE_TEST_SUITE_P(Versions, DataTransferWizardStateVersions,
    testing::Values(
        TVersionCase{"Missing",
            {"ImportRadioButton=1", "OptionsPrefixIndexNameCheckBox=0", "OptionsDropDestinationCheckBox=0"}, true},
        TVersionCase{"One",
            {"StateVersion=1", "ImportRadioButton=yes", "OptionsPrefixIndexNameCheckBox=false",
                "OptionsDropDestinationCheckBox=FALSE"},
            true},
        TVersionCase{"NotANumber",
            {"StateVersion=two", "ImportRadioButton=1", "OptionsPrefixIndexNameCheckBox=0",
                "OptionsDropDestinationCheckBox=0"},
            true},
        TVersionCase{"Two",
            {"StateVersion=2", "ImportRadioButton=1", "OptionsPrefixIndexNameCheckBox=0",
                "OptionsDropDestinationCheckBox=0"},
            false}),
    [](const testing::TestParamInfo<TVersionCase> &info) { return std::string(info.param.Name); });

TEST_F(DataTransferWizardTest, SavedAliasSelectsNothingUntilTheListIsFilled)
{
    Open("a.db", QStringLiteral("create table t(x);"));
    Open("b.db", QStringLiteral("create table u(x);"));
    Open("c.db", QStringLiteral("create table v(x);"));
    StelvaneSettings().SetDataTransferWizardState(
        {QStringLiteral("StateVersion=2"), QStringLiteral("TargetSQLiteDatabaseComboBox=c")});
    NewForm();
    auto *targets = Control<Jorv::Controls::TJorvComboBox>("TargetSQLiteDatabaseComboBox");
    // The list is still empty, as its page has not been entered, and the saved alias must not
    // appear in the edit as if it had been typed.
    EXPECT_EQ(targets->currentText(), QString());
    WalkTo(Form::TargetSQLiteDatabasePage);
    // b and c are offered, and a is left out as the current database.
    EXPECT_EQ(targets->count(), 2);
    // With two databases to choose from nothing is chosen in advance, not even the saved c, so the
    // user has to name the destination and Next stays off. A single other database would have been
    // chosen.
    EXPECT_EQ(targets->currentText(), QString());
    EXPECT_FALSE(NextEnabled());
}

} // namespace
