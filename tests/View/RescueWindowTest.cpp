// The repair and recover windows offscreen, over files the sqlite3 shell made: the
// proposed name, the Start rule, the overwrite question, a stop from inside the run,
// the recover window on a library without the extension, and an in-place repair of a
// database the program has open.
#include "ValueEditorFixture.h"

#include "Binding/Properties.h"
#include "Common/DatabaseCommands.h"
#include "Common/DbPropertiesViewModel.h"
#include "Common/MetadataList.h"
#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/RadioButton.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataModel.h"
#include "View/Recover.h"
#include "View/Repair.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

using namespace Stelvane;
using namespace Qt::StringLiterals;
using ValueEditorFixture::TValueEditorFixture;

namespace {

QByteArray digestOf(const QString &FileName)
{
    // A file that cannot be opened gives an empty array, which differs from the digest of an empty
    // file.
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

class RescueWindowTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        // The timer stops first, so it cannot answer a box while the base class takes the test
        // apart. The modal runner is static and is cleared for the next test.
        answers.stop();
        TRescueWindow::SetModalRunner({});
        TValueEditorFixture::TearDown();
    }

    // Answers every message box that opens with Answer and keeps its text.
    void Answer(int Result)
    {
        // With interval zero the timer also fires inside a message box's own event loop. A test
        // therefore calls Answer before the step that asks, since that step does not return until
        // the box closes.
        answers.setInterval(0);
        // Removes the connection of an earlier call. Without it, two answers would be given to the
        // same box and its text kept twice.
        QObject::disconnect(&answers, nullptr, nullptr, nullptr);
        QObject::connect(&answers, &QTimer::timeout, qApp, [this, Result] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<Jorv::Controls::TMessageForm *>(top);
                // Closed boxes may still be in the list; skipping hidden ones keeps each question
                // from being recorded again.
                if (form && form->isVisible()) {
                    asked << form->Message()->text();
                    form->done(Result);
                }
            }
        });
        answers.start();
    }

    QTimer answers;
    QStringList asked;
};

struct TProposalCase
{
    // Used as the last part of the test's name, so it is limited to letters, digits and
    // underscores. The other three are file names inside the test's folder.
    const char *Name;
    const char *File;
    const char *Repair;
    const char *Recover;
};

// Needs no database file, so it does not build on the fixture above.
class RescueWindowProposal : public testing::TestWithParam<TProposalCase>
{
};

} // namespace

TEST_P(RescueWindowProposal, TheNewFileIsNamedAfterTheDatabase)
{
    QTemporaryDir folder;
    Jorv::SQLite3::TDLSQLiteDatabase db;
    // The connection is given a name but not opened, and no such file exists. The proposal must
    // come from the name alone.
    db.SetFileName(folder.filePath(QString::fromUtf8(GetParam().File)));
    TfrmRepair repair;
    TfrmRecover recover;
    // The list is typed by the base class so that both windows go through the same calls. The
    // database is set before show, and the proposed name is read after it.
    for (TRescueWindow *form : std::initializer_list<TRescueWindow *>{&repair, &recover}) {
        form->SetDatabase(&db);
        form->show();
    }
    EXPECT_EQ(repair.FileNameEdit()->text(), folder.filePath(QString::fromUtf8(GetParam().Repair)));
    EXPECT_EQ(recover.FileNameEdit()->text(), folder.filePath(QString::fromUtf8(GetParam().Recover)));
}

// The suffix goes before the last dot: "a.b.db" splits into "a.b" and ".db" and gives
// "a.b_repaired.db". A name without a dot gets the suffix at its end and no extension.
INSTANTIATE_TEST_SUITE_P(Cases, RescueWindowProposal,
                         testing::Values(TProposalCase{"WithExtension", "data.db", "data_repaired.db",
                                                       "data_recovered.db"},
                                         TProposalCase{"WithoutExtension", "data", "data_repaired", "data_recovered"},
                                         TProposalCase{"TwoDots", "a.b.db", "a.b_repaired.db", "a.b_recovered.db"}),
                         [](const testing::TestParamInfo<TProposalCase> &Info) { return std::string(Info.param.Name); });

TEST_F(RescueWindowTest, StartWaitsForANameOtherThanTheDatabasesOwn)
{
    Open(u"create table t(a);"_s);
    TfrmRepair form;
    form.SetDatabase(connection);
    form.show();
    EXPECT_TRUE(form.StartButton()->isEnabled());
    form.FileNameEdit()->setText(file);
    // UpdateControls is called directly after each change, so the rule is tested apart from the
    // signals that would trigger it.
    form.UpdateControls();
    EXPECT_FALSE(form.StartButton()->isEnabled());
    form.FileNameEdit()->clear();
    form.UpdateControls();
    EXPECT_FALSE(form.StartButton()->isEnabled());
    // The name box is still empty here. Start is enabled all the same because an in-place repair
    // uses no other name, and the box is disabled for the same reason.
    form.SameDatabaseButton()->setChecked(true);
    form.UpdateControls();
    EXPECT_TRUE(form.StartButton()->isEnabled());
    EXPECT_FALSE(form.FileNameEdit()->isEnabled());
}

TEST_F(RescueWindowTest, NoToOverwritingLeavesEverythingAsItWas)
{
    Open(u"create table t(a); insert into t values (1);"_s);
    // This is the name the window proposes for values.db, so Start meets an existing file without
    // the test typing anything. The block below closes that file, and so writes it out, before the
    // run looks at it.
    const QString dest = folder.filePath(u"values_repaired.db"_s);
    {
        QFile existing(dest);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
    }
    const QByteArray before = digestOf(file);
    TfrmRepair form;
    form.SetDatabase(connection);
    form.show();
    Answer(Jorv::UI::mrNo);
    form.Start();
    EXPECT_EQ(asked, QStringList{u"Overwrite existing file?"_s});
    QFile existing(dest);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep");
    EXPECT_EQ(digestOf(file), before);
    // An empty log shows that the question comes before the run begins and not in the middle of
    // it.
    EXPECT_TRUE(form.LogText().isEmpty());
}

TEST_F(RescueWindowTest, ANameThatReachesTheDatabaseIsRefusedBeforeAnythingIsDeleted)
{
    Open(u"create table t(a); insert into t values (1);"_s);
    const QByteArray before = digestOf(file);
    TfrmRepair form;
    form.SetDatabase(connection);
    form.show();
    // The folder x has to exist for "x/.." to be a valid way to the file. The path then leads to
    // values.db although its text differs from the database's name, so comparing the two strings
    // would miss it.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"x"_s));
    form.FileNameEdit()->setText(folder.path() + u"/./x/../values.db"_s);
    // Yes is prepared on purpose: if the window asked to overwrite, the answer would let it go
    // ahead. The single box must be the refusal instead.
    Answer(Jorv::UI::mrYes);
    form.Start();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(u"is the database itself"_s)) << asked[0].toStdString();
    EXPECT_EQ(digestOf(file), before);
    EXPECT_EQ(SchemaTreeFixture::Shell(file, u"select count(*) from t;"_s), u"1"_s);
}

TEST_F(RescueWindowTest, StopStaysEnabledWithAnEmptyBoxAndEndsTheRunAborted)
{
    // The recursive query counts from 1 to 20000 and fills the table with as many rows, which
    // gives the run enough work for the timer below to fire in the middle of it.
    Open(u"create table t(a);"
         "with recursive c(x) as (select 1 union all select x + 1 from c where x < 20000)"
         " insert into t select x from c;"_s);
    TfrmRepair form;
    form.SetDatabase(connection);
    form.show();
    bool stopEnabled = false;
    QString caption;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // Acts once, while the run is going. The caption is filled before Start is called again,
        // so it also blocks the ticks that arrive while the question about stopping is open;
        // without it, those would call Start over and over.
        if (!form.Processing() || !caption.isEmpty())
            return;
        // An empty name would disable Start before a run. During one, the same button is the way
        // to stop, so it must stay enabled.
        form.FileNameEdit()->clear();
        form.UpdateControls();
        stopEnabled = form.StartButton()->isEnabled();
        caption = form.StartButton()->Caption();
        // Called during a run, Start asks whether to stop it. The box is answered with Yes by the
        // timer set up below.
        form.Start();
    });
    during.start();
    Answer(Jorv::UI::mrYes);
    form.Start();
    during.stop();
    EXPECT_TRUE(stopEnabled);
    EXPECT_EQ(caption, u"Stop"_s);
    EXPECT_EQ(asked, QStringList{u"Stop repair?"_s});
    const QStringList lines = form.LogText().split(u'\n');
    ASSERT_GE(lines.size(), 2);
    // The log ends with the total time even after a stop, so the message about the abort is the
    // line before it.
    EXPECT_EQ(lines[lines.size() - 2], u"Repair aborted!"_s) << form.LogText().toStdString();
    EXPECT_TRUE(lines.last().startsWith(u"Total time: "_s));
    EXPECT_EQ(form.StartButton()->Caption(), u"Start"_s);
}

TEST_F(RescueWindowTest, RecoverOnALibraryWithoutTheExtensionExplainsAndKeepsStartDisabled)
{
    // Opened on a library that lacks the recover extension; the repair tests use the fixture's
    // default instead.
    Open(u"create table t(a);"_s, ValueEditorFixture::TLibrary::Debian);
    TfrmRecover form;
    form.SetDatabase(connection);
    form.show();
    EXPECT_TRUE(form.LogText().startsWith(u"This SQLite library was built without the recover extension."_s));
    EXPECT_FALSE(form.StartButton()->isEnabled());
    // For a repair this choice enables Start even without a name. Here the absent extension
    // outweighs it.
    form.SameDatabaseButton()->setChecked(true);
    form.UpdateControls();
    EXPECT_FALSE(form.StartButton()->isEnabled());
}

TEST_F(RescueWindowTest, InPlaceTheProgramLetsGoOfTheFileAndOpensTheRepairedOneUnderItsAlias)
{
    // The program opens the file again on its own library.
    if (!Jorv::SQLite3::SQLite3Driver().DriverLoaded())
        Jorv::SQLite3::SQLite3Driver().sqlite3drv_load_library(BuildTreePath(BUNDLED_SQLITE_PATH));
    Open(u"create table t(a); insert into t values (1), (2);"_s);
    // The data set uses the connection that the repair is about to close, so it has to go first.
    dataSet.reset();
    const QString aux = folder.filePath(u"aux.db"_s);
    SchemaTreeFixture::Shell(aux, u"create table u(b);"_s);
    // A second database is attached so that the test can see whether the reopened connection has
    // it too.
    connection->Attach(aux, u"aux"_s, {});
    list.SetCurrentMetadata(list.FindAlias(u"values"_s));
    TDatabaseCommands commands(list);
    TStelvaneDbPropertiesViewModel page;
    // As the page's factory binds it: the page follows the list's current database.
    Jorv::Binding::PropertyBinding().Add(&list, u"CurrentMetadata"_s, &page, u"Metadata"_s);
    // Declared after the page, so it runs before the page is destroyed, and it also runs when a
    // failed assertion leaves the test early.
    const auto unbind = qScopeGuard([&] { Jorv::Binding::PropertyBinding().RemoveBindingsForObject(&page); });
    page.SetDatabaseCommands(&commands);
    TfrmRepair form;
    form.SetDatabase(connection);
    // These two events let the page close the program's connection before the file is swapped and
    // open it again afterwards.
    form.SetSwapEvents(page.BeforeRepair(), page.AfterRepair());
    form.show();
    form.SameDatabaseButton()->setChecked(true);
    form.Start();
    EXPECT_TRUE(form.LogText().contains(u"Repair successful!"_s)) << form.LogText().toStdString();

    // Looked up by alias again, since the repair replaces the connection the test began with.
    Jorv::SQLite3::TDLSQLiteMetadata *reopened = list.FindAlias(u"values"_s);
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened->Database(), nullptr);
    EXPECT_EQ(reopened->Database()->FileName(), file);
    // The table u is empty, so "0" means the query ran and aux is attached again.
    EXPECT_EQ(reopened->Database()->GetStringValue(u"select count(*) from aux.u"_s), u"0"_s);
    // The insert shows that the new connection can write, and the shell then sees 1,2,3 in the
    // file under its old name.
    reopened->Database()->Execute(u"insert into t values (3)"_s);
    EXPECT_EQ(SchemaTreeFixture::Shell(file, u"select group_concat(a) from t;"_s), u"1,2,3"_s);
    EXPECT_FALSE(QFile::exists(file + u".bak"_s));
    EXPECT_FALSE(QFile::exists(file + u".repaired"_s));

    // A second run from the same window lets go of the connection opened after the first.
    form.Start();
    // The log keeps the text of the first run, so two successful runs give a count of two. The row
    // inserted in between must survive the second one.
    EXPECT_EQ(form.LogText().count(u"Repair successful!"_s), 2) << form.LogText().toStdString();
    ASSERT_NE(list.FindAlias(u"values"_s), nullptr);
    EXPECT_EQ(SchemaTreeFixture::Shell(file, u"select group_concat(a) from t;"_s), u"1,2,3"_s);
}
