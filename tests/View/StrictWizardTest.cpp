// The STRICT conversion wizard driven page by page over files the sqlite3 shell made,
// the shell judging what the files hold afterwards.

#include "SchemaTreeFixture.h"

#include "Common/MetadataList.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/TreeList.h"
#include "View/StrictWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Stelvane;
using SchemaTreeFixture::Shell;

namespace {

// Answers every message dialog with OK and keeps its text.
class TStrictWizardAnswers
{
public:
    // Tests compare Texts right after next() returns, without handling events themselves, so the
    // timer has to fire while the wizard still waits on the dialog. The visibility check keeps a
    // form that was already closed but still exists from being recorded twice.
    TStrictWizardAnswers()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *message = qobject_cast<Jorv::Controls::TMessageForm *>(top);
                if (message && message->isVisible()) {
                    Texts << message->Message()->text();
                    message->done(Jorv::UI::mrOk);
                }
            }
        });
        FTimer.start(2);
    }
    QStringList Texts;

private:
    QTimer FTimer;
};

class StrictWizardTest : public testing::Test
{
protected:
    // The shell creates the file before the metadata opens it, and Refresh then reads the schema.
    // Each test calls this before Start, which hands the Metadata pointer to the wizard.
    void Open(const QString &Schema)
    {
        File = Folder.filePath(QStringLiteral("strict.db"));
        Shell(File, Schema);
        Metadata = SchemaTreeFixture::OpenInto(List, File, QStringLiteral("strict"));
        Metadata->Refresh();
    }

    // The form on its scope page, shown, as Execute fills it.
    TStrictWizardForm &Start(const QStringList &Tables)
    {
        // A second Start in the same test replaces the earlier wizard, so a form reference from
        // the first call must not be used afterwards.
        Wizard = std::make_unique<TStrictWizard>();
        Wizard->SetMetadata(Metadata);
        Wizard->SetTables(Tables);
        TStrictWizardForm &form = *Wizard->Form();
        // The scope list is filled before the wizard restarts. The first page comes before the
        // scope page, so a single next() is needed to reach pgScope.
        form.FillScope();
        form.restart();
        form.show();
        form.next();
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value; a wrong page is reported and the form is returned all the same.
        EXPECT_EQ(form.currentId(), TStrictWizardForm::pgScope);
        return form;
    }

    // The column row of the mapping tree.
    QTreeWidgetItem *ColumnRow(TStrictWizardForm &Form, const QString &Table, const QString &Column)
    {
        // The tree has two levels: tables at the top and their columns as children, with the name
        // in column 0 of both. Names are compared exactly, including case.
        for (int i = 0; i < Form.MappingTree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *root = Form.MappingTree()->topLevelItem(i);
            if (root->text(0) != Table)
                continue;
            for (int c = 0; c < root->childCount(); ++c)
                if (root->child(c)->text(0) == Column)
                    return root->child(c);
        }
        // ADD_FAILURE records the miss without leaving the test, so null reaches the caller and
        // has to be checked before the row is used.
        ADD_FAILURE() << "no row " << Table.toStdString() << "." << Column.toStdString();
        return nullptr;
    }

    QTreeWidgetItem *TableRow(TStrictWizardForm &Form, const QString &Table)
    {
        for (int i = 0; i < Form.MappingTree()->topLevelItemCount(); ++i)
            if (Form.MappingTree()->topLevelItem(i)->text(0) == Table)
                return Form.MappingTree()->topLevelItem(i);
        ADD_FAILURE() << "no table row " << Table.toStdString();
        return nullptr;
    }

    // From the mapping page through ready and converting to the finish page.
    void ConvertFromMapping(TStrictWizardForm &Form)
    {
        // The assertions in this helper leave only the helper. A test that calls it goes on to its
        // own checks even when a page was not reached.
        Form.next();
        ASSERT_EQ(Form.currentId(), TStrictWizardForm::pgReady);
        Form.next();
        ASSERT_EQ(Form.currentId(), TStrictWizardForm::pgConverting);
        // The conversion has already run when next() returns, so the form is no longer busy, and
        // Back stays disabled because the tables may have changed since the mapping was made.
        EXPECT_FALSE(Form.Busy());
        EXPECT_FALSE(Form.button(QWizard::BackButton)->isEnabled());
        Form.next();
        ASSERT_EQ(Form.currentId(), TStrictWizardForm::pgFinish);
    }

    void TearDown() override
    {
        // The wizard works with the Metadata pointer that was opened into List, so it is destroyed
        // before List is cleared. Both steps come before Folder is destroyed, which deletes the
        // directory holding the database file.
        Wizard.reset();
        List.Clear();
    }

    QTemporaryDir Folder;
    QString File;
    TMetadataList List;
    Jorv::SQLite3::TDLSQLiteMetadata *Metadata = nullptr;
    std::unique_ptr<TStrictWizard> Wizard;
};

// Tables of mixed storage classes; one untyped column is tightened to TEXT by hand.
TEST_F(StrictWizardTest, ConvertedTablesHoldWhatTheShellsCastWouldStore)
{
    Open(QStringLiteral(
        "create table a(id integer primary key, i INT, r REAL, t TEXT, b BLOB, v VARCHAR(5), f FLOAT, u);"
        "insert into a(i, r, t, b, v, f, u) values (1, 2.5, 'x', x'01', 'abc', 1.5, 'free'),"
        "  ('7', 3, 42, 'blobtext', 12, 2, 5), (null, '1e3', 1.5, null, null, '3.25', x'ff');"
        "create table c(k TEXT, n NUMERIC, u);"
        "insert into c values ('one', 1, 5), ('two', 2.5, 'x'), (3, '4.0', 6.5);"));
    // Taken before the wizard starts; the same query after the conversion must give the same two
    // lines, so no row may be lost or doubled.
    const QString before = Shell(File, QStringLiteral("select count(*) from a; select count(*) from c;"));
    TStrictWizardForm &form = Start({QStringLiteral("a"), QStringLiteral("c")});
    form.next();
    ASSERT_EQ(form.currentId(), TStrictWizardForm::pgAnalysing);
    EXPECT_TRUE(form.AnalysingLog()->toPlainText().contains(QStringLiteral("Examining a...")));
    // The closing "Done." is already in the log when next() returns, so the examination runs to
    // its end inside that call.
    EXPECT_TRUE(form.AnalysingLog()->toPlainText().endsWith(QStringLiteral("\n\nDone.")));
    EXPECT_TRUE(form.AnalysingTimeLabel()->text().startsWith(QStringLiteral("Total time: ")));
    form.next();
    ASSERT_EQ(form.currentId(), TStrictWizardForm::pgMapping);

    QTreeWidgetItem *cu = ColumnRow(form, QStringLiteral("c"), QStringLiteral("u"));
    ASSERT_NE(cu, nullptr);
    // Column u of table c holds 5, 'x' and 6.5, an integer, a text and a real, and ANY is the type
    // proposed for that mix.
    EXPECT_EQ(cu->text(TStrictWizardForm::mcBecomes), QStringLiteral("ANY"));
    EXPECT_EQ(cu->text(TStrictWizardForm::mcNow), QStringLiteral("(none)"));
    // Writing the cell stands in for a user's choice. The lower-case name comes back as TEXT and
    // the row's counts are worked out again at once.
    cu->setText(TStrictWizardForm::mcBecomes, QStringLiteral("text"));
    EXPECT_EQ(cu->text(TStrictWizardForm::mcBecomes), QStringLiteral("TEXT"));
    // Of the values 5, 'x' and 6.5 only 'x' is text already; the other two change storage class,
    // which gives 2.
    EXPECT_EQ(cu->text(TStrictWizardForm::mcConverted), QStringLiteral("2"));
    EXPECT_EQ(cu->text(TStrictWizardForm::mcNote), QStringLiteral("Kept, but stored as another type"));

    // The shell's casts to the chosen types, before the tables change.
    const QStringList columns{"a.i", "a.r", "a.t", "a.b", "a.v", "a.f", "a.u", "c.k", "c.n", "c.u"};
    QStringList expected;
    // The list drives both this loop and the one after the conversion, so expected[i] belongs to
    // columns[i]. "a.i" is split at the dot into table a and column i.
    for (const QString &qualified : columns) {
        const QString table = qualified.section(u'.', 0, 0), column = qualified.section(u'.', 1);
        QTreeWidgetItem *row = ColumnRow(form, table, column);
        ASSERT_NE(row, nullptr);
        const QString type = row->text(TStrictWizardForm::mcBecomes);
        // SQLite has no ANY affinity for casts: the name falls under NUMERIC, and a cast would
        // turn 'free' into 0. Columns that become ANY are therefore expected to keep their values
        // as they are.
        const QString value = type == u"ANY" ? column : QStringLiteral("cast(%1 as %2)").arg(column, type);
        // quote() keeps the storage class visible, so 5 and '5' differ and a null shows as NULL
        // instead of being skipped by group_concat. For c.u as TEXT the result is '5','x','6.5'.
        // Ordering by rowid ties each value to its row.
        expected << Shell(File, QStringLiteral("select group_concat(quote(%1), ',') from (select %2 as %1 from %3 order by rowid);")
                                    .arg(column, value, table));
    }
    ConvertFromMapping(form);
    EXPECT_TRUE(form.Converted());
    EXPECT_TRUE(form.FinishLog()->toPlainText().startsWith(QStringLiteral("2 table(s) converted.\n\nConverting a...")))
        << form.FinishLog()->toPlainText().toStdString();

    EXPECT_EQ(Shell(File, QStringLiteral("select name, strict from pragma_table_list where name in ('a', 'c') order by name;")),
              QStringLiteral("a|1\nc|1"));
    EXPECT_EQ(Shell(File, QStringLiteral("pragma integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(Shell(File, QStringLiteral("select count(*) from a; select count(*) from c;")), before);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString table = columns[i].section(u'.', 0, 0), column = columns[i].section(u'.', 1);
        EXPECT_EQ(Shell(File, QStringLiteral("select group_concat(quote(%1), ',') from (select %1 from %2 order by rowid);")
                                  .arg(column, table)),
                  expected[i])
            << columns[i].toStdString();
    }
}

// 1 and '1' under a unique index both become 1 as INTEGER: that table's script fails at
// the index and the table stays as it was; the next one is converted all the same.
TEST_F(StrictWizardTest, FailedTableIsRolledBackAndTheNextConverts)
{
    Open(QStringLiteral("create table x(u); insert into x values (1), ('1'); create unique index x_u on x(u);"
                        "create table y(n INT); insert into y values (1), (2);"));
    // typeof(u) goes into the hash so that a '1' turned into 1 would be noticed, and index_list
    // shows whether the unique index survived. The same query is run again after the failed
    // conversion.
    const QString xBefore = Shell(File, QStringLiteral("select hex(sha3_query('select rowid, typeof(u), u from x')); pragma index_list(x);"));
    // Switched on here so that the end of the test can tell whether the wizard restored the
    // setting.
    Metadata->Database()->Execute(QStringLiteral("pragma foreign_keys = on"));
    TStrictWizardForm &form = Start({QStringLiteral("x"), QStringLiteral("y")});
    form.next();
    form.next();
    ASSERT_EQ(form.currentId(), TStrictWizardForm::pgMapping);
    QTreeWidgetItem *xu = ColumnRow(form, QStringLiteral("x"), QStringLiteral("u"));
    ASSERT_NE(xu, nullptr);
    xu->setText(TStrictWizardForm::mcBecomes, QStringLiteral("INTEGER"));
    // The table row shows no reason yet: 1 and '1' each fit INTEGER on their own, and they clash
    // only when the unique index is built.
    EXPECT_EQ(TableRow(form, QStringLiteral("x"))->text(TStrictWizardForm::mcNote), QString());
    ConvertFromMapping(form);

    const QStringList finish = form.FinishLog()->toPlainText().split(u'\n');
    // Guards the indexed reads of the first two lines below.
    ASSERT_GE(finish.size(), 3);
    EXPECT_EQ(finish[0], QStringLiteral("1 table(s) converted."));
    EXPECT_EQ(finish[1], QStringLiteral("1 table(s) failed and were left as they were."));
    EXPECT_TRUE(form.FinishLog()->toPlainText().contains(QStringLiteral("  failed, and the table was left as it was: ")));
    // One converted table is enough for Converted() to be true, even though the other failed.
    EXPECT_TRUE(form.Converted());

    auto *db = Metadata->Database();
    // Releasing the savepoint by name must fail. If the statement succeeded, the failed table
    // would have left its savepoint open on this connection.
    try {
        db->Execute(QStringLiteral("release stelvane_apply_design_transaction"));
        ADD_FAILURE() << "the savepoint is still open";
    } catch (const std::exception &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("no such savepoint"))) << error.what();
    }
    // These settings belong to a connection, not to the file, so they are read through the
    // wizard's own database object; the shell would report its own values.
    EXPECT_EQ(db->GetStringValue(QStringLiteral("pragma writable_schema")).trimmed(), QStringLiteral("0"));
    EXPECT_EQ(db->GetStringValue(QStringLiteral("pragma foreign_keys")).trimmed(), QStringLiteral("1"));
    EXPECT_FALSE(db->InTransaction());

    EXPECT_EQ(Shell(File, QStringLiteral("select hex(sha3_query('select rowid, typeof(u), u from x')); pragma index_list(x);")),
              xBefore);
    EXPECT_EQ(Shell(File, QStringLiteral("select name, strict from pragma_table_list where name in ('x', 'y') order by name;")),
              QStringLiteral("x|0\ny|1"));
}

// One run of the foreign key test. Name becomes the suffix of the test name, so it has to be
// unique and made of characters googletest accepts. ChildRows is SQL appended to the schema, where
// an empty string leaves table ch without rows. Stopped tells whether p must be refused.
struct TForeignKeyCase
{
    const char *Name;
    const char *ChildRows;
    bool Stopped;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StrictWizardForeignKeys : public StrictWizardTest, public testing::WithParamInterface<TForeignKeyCase>
{
};

// Inside the user's transaction with foreign keys on, a table that a table with rows
// refers to cannot be rebuilt; an empty referrer does not stop it.
TEST_P(StrictWizardForeignKeys, ReferrerWithRowsStopsTheTable)
{
    const TForeignKeyCase &c = GetParam();
    Open(QStringLiteral("create table p(id integer primary key, v TEXT); insert into p values (1, 'one'), (2, 'two');"
                        "create table ch(id integer primary key, p_id integer references p(id));")
         + QString::fromLatin1(c.ChildRows));
    auto *db = Metadata->Database();
    db->Execute(QStringLiteral("pragma foreign_keys = on"));
    db->Execute(QStringLiteral("begin"));
    // Needed in both cases: it closes the refusal message when the table is stopped, and shows
    // that no message appeared when it is converted.
    TStrictWizardAnswers answers;
    TStrictWizardForm &form = Start({QStringLiteral("p")});
    form.next();
    form.next();
    ASSERT_EQ(form.currentId(), TStrictWizardForm::pgMapping);
    QTreeWidgetItem *root = TableRow(form, QStringLiteral("p"));
    ASSERT_NE(root, nullptr);
    const QString stop = QStringLiteral("Other tables reference this one, and foreign keys cannot be turned off while "
                                        "a transaction is open. Commit or roll it back, then convert.");
    EXPECT_EQ(root->text(TStrictWizardForm::mcNote), c.Stopped ? stop : QString());
    // A stopped table stays collapsed and shows its reason, while a table that can be converted is
    // opened to its columns.
    EXPECT_EQ(root->isExpanded(), !c.Stopped);
    if (c.Stopped) {
        // With p as the only table and p refused there is nothing to convert, so next() gives a
        // message and stays on the mapping page.
        form.next();
        EXPECT_EQ(form.currentId(), TStrictWizardForm::pgMapping);
        EXPECT_EQ(answers.Texts,
                  QStringList{QStringLiteral("None of the selected tables can be converted. See the reasons above.")});
        EXPECT_TRUE(form.AnalysingLog()->toPlainText().contains(QStringLiteral("  ") + stop));
    } else {
        ConvertFromMapping(form);
        EXPECT_TRUE(answers.Texts.isEmpty());
        EXPECT_TRUE(form.FinishLog()->toPlainText().startsWith(QStringLiteral("1 table(s) converted.\n\n")))
            << form.FinishLog()->toPlainText().toStdString();
    }
    // The transaction was begun by the test and must still be open in both cases. Only after the
    // commit can the shell, which uses its own connection, see the converted table.
    EXPECT_TRUE(db->InTransaction());
    db->Execute(QStringLiteral("commit"));
    EXPECT_EQ(Shell(File, QStringLiteral("select strict from pragma_table_list where name = 'p';")),
              c.Stopped ? QStringLiteral("0") : QStringLiteral("1"));
    // foreign_key_check prints a line for each violation and nothing otherwise, so the output
    // equals the joined rows of p only when the references still hold.
    EXPECT_EQ(Shell(File, QStringLiteral("select group_concat(id || v) from p; pragma foreign_key_check;")),
              QStringLiteral("1one,2two"));
}

INSTANTIATE_TEST_SUITE_P(Referrers, StrictWizardForeignKeys,
                         testing::Values(TForeignKeyCase{"ReferrerHoldsRows", "insert into ch values (1, 2);", true},
                                         TForeignKeyCase{"ReferrerEmpty", "", false}),
                         [](const testing::TestParamInfo<TForeignKeyCase> &Info) { return std::string(Info.param.Name); });

// Goes through the refusals in page order within one test: an empty selection, a shadow table,
// Cancel during the examination, a type that rows do not fit, and Enter in a cell editor. Later
// steps depend on the mapping left by earlier ones.
TEST_F(StrictWizardTest, RefusalsKeepTheirPages)
{
    Open(QStringLiteral("create table t(n INT, s TEXT); insert into t values (1, 'a');"
                        "create table bad(a INT); insert into bad values (1), ('abc');"
                        "create virtual table f using fts5(body);"));
    TStrictWizardAnswers answers;

    // No table at all.
    TStrictWizardForm &empty = Start({});
    empty.next();
    EXPECT_EQ(empty.currentId(), TStrictWizardForm::pgScope);
    EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("Select at least one table.")});
    // Texts is compared as a whole list, so the first message has to be removed before the next
    // one is expected.
    answers.Texts.clear();

    // A shadow table is listed and logged with its status, never examined; Cancel while
    // the examination runs is answered by a message only.
    TStrictWizardForm &form = Start({QStringLiteral("f_data"), QStringLiteral("t"), QStringLiteral("bad")});
    const QString shadow = QStringLiteral("Shadow table of a virtual table - cannot be converted.");
    EXPECT_EQ(form.ScopeTree()->topLevelItem(0)->text(1), shadow);
    EXPECT_EQ(form.ScopeTree()->topLevelItem(1)->text(1), QString());
    // Queued before next() and run when the wizard handles events during the examination. The
    // message is already in Texts when next() returns, so the click did arrive while the work was
    // going on.
    QTimer::singleShot(0, &form, [&form] { form.button(QWizard::CancelButton)->click(); });
    form.next();
    EXPECT_EQ(answers.Texts,
              QStringList{QStringLiteral("The conversion cannot be stopped part way. Wait for it to finish.")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.currentId(), TStrictWizardForm::pgAnalysing);
    EXPECT_TRUE(form.AnalysingLog()->toPlainText().startsWith(QStringLiteral("f_data: ") + shadow + u'\n'))
        << form.AnalysingLog()->toPlainText().toStdString();
    EXPECT_FALSE(form.AnalysingLog()->toPlainText().contains(QStringLiteral("Examining f_data")));
    form.next();
    ASSERT_EQ(form.currentId(), TStrictWizardForm::pgMapping);
    // Three tables were selected, but f_data gets no mapping row; t and bad remain.
    EXPECT_EQ(form.MappingTree()->topLevelItemCount(), 2);

    // A type that refuses rows shows the table's reason at once; going back clears it.
    QTreeWidgetItem *a = ColumnRow(form, QStringLiteral("bad"), QStringLiteral("a"));
    QTreeWidgetItem *bad = TableRow(form, QStringLiteral("bad"));
    ASSERT_TRUE(a && bad);
    // The INT column took 1 as an integer but kept 'abc' as text, so ANY is proposed. INTEGER
    // would refuse just the 'abc' row, hence the count of 1 below.
    EXPECT_EQ(a->text(TStrictWizardForm::mcBecomes), QStringLiteral("ANY"));
    a->setText(TStrictWizardForm::mcBecomes, QStringLiteral("INTEGER"));
    EXPECT_EQ(a->text(TStrictWizardForm::mcRefused), QStringLiteral("1"));
    EXPECT_EQ(a->text(TStrictWizardForm::mcNote), QStringLiteral("Rows refused - cannot convert"));
    EXPECT_EQ(bad->text(TStrictWizardForm::mcNote), QStringLiteral("a holds 1 value(s) that INTEGER would refuse."));
    a->setText(TStrictWizardForm::mcBecomes, QStringLiteral("ANY"));
    EXPECT_EQ(a->text(TStrictWizardForm::mcNote), QString());
    EXPECT_EQ(bad->text(TStrictWizardForm::mcNote), QString());
    // Set to INTEGER again on purpose: the summary at the end needs one table that is left alone.
    a->setText(TStrictWizardForm::mcBecomes, QStringLiteral("INTEGER"));

    // Enter in the open "Becomes" editor ends the edit and stays on the page.
    QTreeWidgetItem *n = ColumnRow(form, QStringLiteral("t"), QStringLiteral("n"));
    ASSERT_NE(n, nullptr);
    form.activateWindow();
    form.MappingTree()->setCurrentItem(n, TStrictWizardForm::mcBecomes);
    // The editor is looked for as the cell's item widget first, then by object name among the
    // tree's children.
    auto *editor = qobject_cast<QComboBox *>(form.MappingTree()->itemWidget(n, TStrictWizardForm::mcBecomes));
    if (!editor)
        editor = form.MappingTree()->findChild<QComboBox *>(QStringLiteral("BecomesEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(form.EditingCell());
    // The choice reaches the cell while the editor is still open. The only row of t holds the
    // integer 1, which becomes '1' as TEXT, so one value is counted as converted.
    editor->setCurrentIndex(editor->findText(QStringLiteral("TEXT")));
    EXPECT_EQ(n->text(TStrictWizardForm::mcBecomes), QStringLiteral("TEXT"));
    EXPECT_EQ(n->text(TStrictWizardForm::mcConverted), QStringLiteral("1"));
    editor->setFocus();
    // In a dialog, a Return that the editor does not take would press the default button and could
    // move the wizard on a page.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.currentId(), TStrictWizardForm::pgMapping);
    EXPECT_FALSE(form.EditingCell());

    // The summary counts the table left alone and lists only the one with a script.
    form.next();
    ASSERT_EQ(form.currentId(), TStrictWizardForm::pgReady);
    // Table bad is still mapped to INTEGER and counts as the one left alone, so only t is listed
    // with a script.
    EXPECT_TRUE(form.ReadySummary()->toPlainText().startsWith(
        QStringLiteral("-- 1 table(s) will be left alone; see the previous page for why.\n-- t\n")))
        << form.ReadySummary()->toPlainText().toStdString();
    EXPECT_FALSE(form.ReadySummary()->toPlainText().contains(QStringLiteral("-- bad")));
    EXPECT_TRUE(form.ReadySummary()->toPlainText().contains(QStringLiteral("STRICT")));
}

} // namespace
