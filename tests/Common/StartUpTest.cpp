// The main block's helpers: the splash card and its guard against modal dialogs, the
// language set-up and the two file-type tests.

#include "ProgramRun.h"

#include "Common/BaseSettingsIntf.h"
#include "Common/StartUp.h"
#include "UI/ModalBegin.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Stelvane;

namespace {

// The handler that was installed before the splash: it must still hear of dialogs.
class TModalBeginWitness : public QObject
{
public:
    void ModalBegin(QObject *sender) { Seen.append(sender); }
    // Senders in the order they came; the tests compare the pointers and do not follow them.
    QList<QObject *> Seen;
};

class Splash : public testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the test body calls PrepareSplash, so the witness is the previous
        // handler that the splash guard has to pass dialogs on to.
        Jorv::UI::SetApplicationOnModalBegin(Jorv::System::TNotifyEvent(&FWitness, &TModalBeginWitness::ModalBegin));
    }
    void TearDown() override
    {
        // The splash goes first: closing it puts the previous handler back, which is the witness
        // inside this fixture. Clearing the handler afterwards keeps it from outliving the
        // fixture.
        CloseSplash(QStringLiteral("test"));
        Jorv::UI::SetApplicationOnModalBegin({});
    }

    static QWidget *Card() { return new QWidget; }

    TModalBeginWitness FWitness;
};

} // namespace

TEST_F(Splash, NoSplashArgumentInAnyLetterCaseAndPlaceMakesNoCardAndNoGuard)
{
    // The switch is in capitals and comes after another argument; neither may matter.
    PrepareSplash({QStringLiteral("stelvane"), QStringLiteral("x"), QStringLiteral("-NS")}, &Splash::Card);
    EXPECT_EQ(SplashForm(), nullptr);
    EXPECT_FALSE(SplashGuardHooked());
    EXPECT_EQ(Jorv::UI::ApplicationOnModalBegin(), Jorv::System::TNotifyEvent(&FWitness, &TModalBeginWitness::ModalBegin));
    // The program's own path is no argument.
    PrepareSplash({QStringLiteral("-ns")}, &Splash::Card);
    EXPECT_NE(SplashForm(), nullptr);
}

TEST_F(Splash, TheFirstModalDialogClosesTheCardAndStillReachesThePreviousHandler)
{
    PrepareSplash({QStringLiteral("stelvane")}, &Splash::Card);
    ASSERT_NE(SplashForm(), nullptr);
    ASSERT_TRUE(SplashGuardHooked());
    ShowSplash();
    EXPECT_TRUE(SplashForm()->isVisible());
    // Becomes null when the card is deleted, where a plain pointer would dangle.
    QPointer<QWidget> card = SplashForm();

    QMessageBox box(QMessageBox::Information, QStringLiteral("Stelvane"), QStringLiteral("A first question"));
    bool cardGoneWhenShown = false;
    // Runs in the event loop of box.exec(), once the dialog has begun, so it sees whether the card
    // went before the user could answer. Accepting the box lets exec() return.
    QTimer::singleShot(0, &box, [&] {
        cardGoneWhenShown = card.isNull();
        box.accept();
    });
    box.exec();

    EXPECT_TRUE(cardGoneWhenShown);
    EXPECT_EQ(SplashForm(), nullptr);
    EXPECT_FALSE(SplashGuardHooked());
    ASSERT_EQ(FWitness.Seen.size(), 1);
    EXPECT_EQ(FWitness.Seen.first(), &box);
    // The previous handler is in place again and hears the next dialog alone.
    QMessageBox again(QMessageBox::Information, QStringLiteral("Stelvane"), QStringLiteral("Again"));
    QTimer::singleShot(0, &again, &QMessageBox::accept);
    again.exec();
    // One more than before, not two: the guard is gone and the witness is called once per dialog.
    EXPECT_EQ(FWitness.Seen.size(), 2);
    CloseSplash(QStringLiteral("a second time"));
    EXPECT_EQ(FWitness.Seen.size(), 2);
}

TEST(Language, AnEmptySettingBecomesEnglish)
{
    // The settings are shared by the process, so the language is saved here and put back at the
    // end.
    auto settings = StelvaneBaseSettings();
    const QString saved = settings->Language();
    settings->SetLanguage(QString());
    InitializeLanguage();
    EXPECT_EQ(settings->Language().toStdString(), "English");
    settings->SetLanguage(saved);
}

struct TFileKindCase
{
    const char *Name;
    const char *FileName;
    const char *Content; // null: no file
    bool SQLScript;
    bool Database;
};

class FileKinds : public testing::TestWithParam<TFileKindCase>
{
};

TEST_P(FileKinds, ByExtensionOrByTheSQLiteHeader)
{
    const TFileKindCase &c = GetParam();
    QTemporaryDir folder;
    const QString file = folder.filePath(QString::fromLatin1(c.FileName));
    // The content "sqlite" is a marker, not text to write: the sqlite3 shell makes a real database
    // under that name, whatever its extension.
    if (c.Content && QByteArray(c.Content) == "sqlite") {
        const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), {file, QStringLiteral("create table t(x);")});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    } else if (c.Content) {
        // Closed and flushed at the end of this block, before the two functions look at the file.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.Content);
    }
    EXPECT_EQ(IsSQLScriptFile(file), c.SQLScript);
    EXPECT_EQ(IsDatabaseFile(file), c.Database);
}

// data.DB3 does not exist, so its extension alone has to decide. notes.txt holds a real database
// and is recognised by its header. In my.sql.txt only the last extension counts, so it is no
// script.
INSTANTIATE_TEST_SUITE_P(
    Files, FileKinds,
    testing::Values(TFileKindCase{"ScriptInCapitals", "script.SQL", "select 1;", true, false},
                    TFileKindCase{"Db3NotRead", "data.DB3", nullptr, false, true},
                    TFileKindCase{"SqliteNotRead", "data.Sqlite", nullptr, false, true},
                    TFileKindCase{"TextHoldingADatabase", "notes.txt", "sqlite", false, true},
                    TFileKindCase{"EmptyBin", "empty.bin", "", false, false},
                    TFileKindCase{"MissingBin", "missing.bin", nullptr, false, false},
                    TFileKindCase{"SqlInsideTheName", "my.sql.txt", "select 1;", false, false}),
    [](const auto &info) { return std::string(info.param.Name); });
