// The main view model's title, its automatic update check and the SQL tabs it keeps.

#include "MainViewModelTestSupport.h"

#include "Common/AutoComplete.h"
#include "Common/DDLViewModel.h"
#include "Common/SQLViewModel.h"
#include "UI/Actions.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace MainViewModelTest;
using Stelvane::TStelvaneMainViewModel;
using Stelvane::TStelvaneSQLViewModel;

namespace {

// Calls the action's handler directly, with the action itself as the argument. The function
// returns void because ASSERT_NE needs that; a failed lookup leaves only this helper, and the
// calling test goes on.
void RunAction(TStelvaneMainViewModel &main, const char *action)
{
    Jorv::UI::TJorvAction *item = main.Actions()->GetItemByName(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->OnExecute()(item);
}

} // namespace

// --- Title ------------------------------------------------------------------------

struct TTitleCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char *Name;
    const char *FileVersion;
    const char *Title;
};

// Needs no view model, as the title is worked out by a free function from the version text alone.
class MainTitle : public testing::TestWithParam<TTitleCase>
{
};

TEST_P(MainTitle, TakesTheFirstTwoPartsOfTheFileVersion)
{
    EXPECT_EQ(Stelvane::MainTitleForVersion(QString::fromLatin1(GetParam().FileVersion)).toStdString(),
              GetParam().Title);
}

INSTANTIATE_TEST_SUITE_P(Versions, MainTitle,
                         testing::Values(TTitleCase{"FourParts", "6.2.17.751", "Stelvane Orlith 6.2 (x64)"},
                                         TTitleCase{"OnePart", "7", "Stelvane Orlith 7 (x64)"},
                                         TTitleCase{"None", "", "Stelvane Orlith 6.0 (x64)"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// --- Update check -----------------------------------------------------------------

struct TUpdateCheckCase
{
    const char *Name;
    int Days;
    // The stored text as it stands, which may be empty or no date at all.
    const char *Last;
    // The moment the check takes as the present, in the form yyyy-MM-dd HH:mm:ss.
    const char *Now;
    bool Checks;
};

// The parameter comes in through WithParamInterface, since the base class is already a fixture and
// TestWithParam would bring in a second test base.
class AutomaticUpdateCheck : public MainViewModelFixture, public testing::WithParamInterface<TUpdateCheckCase>
{
};

TEST_P(AutomaticUpdateCheck, ChecksSilentlyOnlyWhenMoreThanTheDaysHavePassed)
{
    const TUpdateCheckCase &c = GetParam();
    auto settings = Stelvane::StelvaneBaseSettings();
    // The settings object outlives this case, so the number of days is kept here and put back
    // before the expectations.
    const int savedDays = settings->CheckUpdateDays();
    settings->SetCheckUpdateDays(c.Days);
    // The text is stored before the view model is made, so that it is there when the view model
    // starts up.
    Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("LastUpdateCheck"), QString::fromLatin1(c.Last));
    TTestMainViewModel &main = MakeMain();
    // Sets the view model's clock, which makes the result independent of the day the test runs. It
    // has to happen before the check is called.
    main.Now = QDateTime::fromString(QString::fromLatin1(c.Now), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    main.AutomaticUpdateCheck();
    settings->SetCheckUpdateDays(savedDays);
    // The automatic check may only count as a silent one; the asked kind belongs to the user's
    // command.
    EXPECT_EQ(main.SilentChecks, c.Checks ? 1 : 0);
    EXPECT_EQ(main.AskedChecks, 0);
}

// Fourteen days from 1 January at midnight end on 15 January at midnight: that exact moment
// doesn't check yet, one second later does. Zero days turns the check off even after 24 years. A
// text that is no date, or none, counts as never checked, so the check is due.
INSTANTIATE_TEST_SUITE_P(
    Moments, AutomaticUpdateCheck,
    testing::Values(TUpdateCheckCase{"JustOverFourteenDays", 14, "2024-01-01 00:00:00", "2024-01-15 00:00:01", true},
                    TUpdateCheckCase{"ExactlyFourteenDays", 14, "2024-01-01 00:00:00", "2024-01-15 00:00:00", false},
                    TUpdateCheckCase{"ZeroDaysNever", 0, "2000-01-01 00:00:00", "2024-01-15 00:00:00", false},
                    TUpdateCheckCase{"UnreadableCountsAsNever", 14, "yesterday", "2024-01-15 00:00:00", true},
                    TUpdateCheckCase{"NoneStoredCountsAsNever", 14, "", "2024-01-15 00:00:00", true}),
    [](const auto &info) { return std::string(info.param.Name); });

class MainViewModelLifetime : public MainViewModelFixture
{
};

TEST_F(MainViewModelLifetime, StoresTheLastUpdateCheckInItsTextFormWhenDestroyed)
{
    Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("LastUpdateCheck"), QStringLiteral("2024-01-01 00:00:00"));
    MakeMain();
    // The stored text has been read into a date by the time the view model exists.
    EXPECT_EQ(Stelvane::LastUpdateCheck(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    Stelvane::SetLastUpdateCheck(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9)));
    // The new date is set only through SetLastUpdateCheck; the stored text is looked at after the
    // destructor has run.
    delete Main;
    // Leaves the fixture without a pointer to the deleted object.
    Main = nullptr;
    // Single digits are padded, so 5 March 17:04:09 comes out as 03-05 and the text sorts and
    // reads back in the same form.
    EXPECT_EQ(Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("LastUpdateCheck")).toStdString(),
              "2024-03-05 17:04:09");
}

TEST_F(MainViewModelLifetime, MakesThePagesInTheirOrderAndTheCommandCheckIsNotSilent)
{
    TTestMainViewModel &main = MakeMain();
    // The class names from the meta objects, with their namespace, show both which pages there are
    // and their order.
    QStringList classes;
    for (qsizetype i = 0; i < main.ViewModels()->Count(); ++i)
        classes.append(QString::fromLatin1(main.ViewModels()->Items(i)->metaObject()->className()));
    EXPECT_EQ(classes.join(u' ').toStdString(),
              "Stelvane::TStelvaneDbPropertiesViewModel Stelvane::TStelvaneDataViewModel "
              "Stelvane::TStelvaneDDLViewModel Stelvane::TStelvaneDesignViewModel Stelvane::TStelvaneSQLViewModel");
    EXPECT_TRUE(main.IsMainViewModel());
    RunAction(main, "acCheckForNewVersion");
    // The same two counters as in the automatic check, with the roles swapped: the command raises
    // the asked one and leaves the silent one at zero.
    EXPECT_EQ(main.AskedChecks, 1);
    EXPECT_EQ(main.SilentChecks, 0);
}

// --- SQL tabs ---------------------------------------------------------------------

class SQLTabs : public MainViewModelFixture
{
};

TEST_F(SQLTabs, ViewSQLTabMakesAnSQLPageAgainAfterTheOnlyOneClosed)
{
    TTestMainViewModel &main = MakeMain();
    ASSERT_EQ(main.SQLPages().size(), 1);
    // Removes the page that the view model starts with, so that the action finds no SQL page to
    // show.
    main.ViewModels()->Remove(main.SQLPages().first());
    ASSERT_TRUE(main.SQLPages().isEmpty());
    RunAction(main, "acViewSQLTab");
    ASSERT_EQ(main.SQLPages().size(), 1);
    EXPECT_EQ(main.SelectedViewModel(), main.SQLPages().first());
    // A kind that is there is only brought to the front.
    RunAction(main, "acViewDDLTab");
    EXPECT_TRUE(qobject_cast<Stelvane::TStelvaneDDLViewModel *>(main.SelectedViewModel()));
    // Five again: the four other pages and the new SQL page. Showing the DDL page added none.
    EXPECT_EQ(main.ViewModels()->Count(), 5);
}

// Needs a file system that tells A.sql from a.sql; on one that doesn't, the second write would
// replace the text of the first.
TEST_F(SQLTabs, FilesDifferingInLetterCaseOpenInTwoTabsAndALinkInItsFilesTab)
{
    const QString upper = Path(QStringLiteral("A.sql"));
    const QString lower = Path(QStringLiteral("a.sql"));
    const QString link = Path(QStringLiteral("link.sql"));
    WriteText(upper, QStringLiteral("select 'upper';"));
    WriteText(lower, QStringLiteral("select 'lower';"));
    ASSERT_TRUE(QFile::link(upper, link));
    TTestMainViewModel &main = MakeMain();

    main.OpenSQLScriptFile(upper);
    main.OpenSQLScriptFile(lower);
    // Two and not three, because the first file goes into the empty tab that is there from the
    // start.
    ASSERT_EQ(main.SQLPages().size(), 2);
    EXPECT_EQ(main.SQLPages()[0]->SQL().toStdString(), "select 'upper';");
    EXPECT_EQ(main.SQLPages()[1]->SQL().toStdString(), "select 'lower';");

    // The link leads to A.sql under another name. It must be recognised as the same file, so no
    // tab is added and the first one is selected.
    main.OpenSQLScriptFile(link);
    ASSERT_EQ(main.SQLPages().size(), 2);
    EXPECT_EQ(main.SelectedViewModel(), main.SQLPages()[0]);
}

TEST_F(SQLTabs, ListNumbersTheTabsWithoutFileAndReopensWhatExists)
{
    const QString script = Path(QStringLiteral("script.sql"));
    WriteText(script, QStringLiteral("select 1;"));
    TTestMainViewModel &main = MakeMain();
    main.OpenSQLScriptFile(script); // into the empty first tab
    main.NewSQLTabWithSQL(nullptr, QStringLiteral("select 2;"));
    main.NewSQLTab();
    QStringList files;
    main.ListSQLTabFiles(files);
    // The number counts the tabs without a file, not the position: the second and third tab get 1
    // and 2, as the script's tab keeps its own path and uses up no number.
    EXPECT_EQ(files, (QStringList{script, TStelvaneMainViewModel::QueryFileName(1),
                                  TStelvaneMainViewModel::QueryFileName(2)}));
    // The query files lie directly in the settings folder. Both sides get a slash after cleaning,
    // so a trailing one in the folder's path makes no difference.
    EXPECT_EQ(QFileInfo(TStelvaneMainViewModel::QueryFileName(2)).absolutePath() + u'/',
              QDir::cleanPath(Jorv::System::GetSettingsFolder()) + u'/');

    // gone.sql was never written and stands first in the list, which shows that a missing file is
    // passed over without ending the reopening or leaving a tab behind.
    Stelvane::StelvaneStartupSettings()->SetSQLFiles({Path(QStringLiteral("gone.sql")), script});
    delete Main;
    TTestMainViewModel &next = MakeMain();
    next.ReopenSQLTabs();
    ASSERT_EQ(next.SQLPages().size(), 1); // the empty first tab took the script
    EXPECT_EQ(next.SQLPages()[0]->FileName(), script);
}

// Keys not remembered: a tab with a key leaves only a note in its file, and a tab file
// an earlier version wrote with a key in it loses the key at the next start (the tab
// keeps its text) or, when no tab uses it any more, goes; other files stay.
TEST_F(SQLTabs, NoTabFileKeepsAKeyInTheClear)
{
    Stelvane::TStelvaneSettings &settings = Stelvane::StelvaneSettings();
    const bool rememberedKeys = settings.RememberEncryptionKeys();
    // This setting decides whether a key may be written, so it is set before the first view model
    // is made and put back at the end.
    settings.SetRememberEncryptionKeys(false);
    const QString keyed = QStringLiteral("select 1;\nATTACH 'x.db' AS x KEY 'tabSecret9';");
    {
        TTestMainViewModel &main = MakeMain();
        main.SQLPages().first()->SetSQL(keyed);
        main.NewSQLTabWithSQL(nullptr, QStringLiteral("select 2;"));
        EXPECT_TRUE(main.SaveAllSQLTabs());
        // The tab counts as saved although its file holds only the note.
        EXPECT_TRUE(main.SQLPages().first()->Saved());
        const QString first = ReadText(TStelvaneMainViewModel::QueryFileName(1));
        EXPECT_FALSE(first.contains(QStringLiteral("tabSecret9"))) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("Not saved: this tab held an encryption key"))) << first.toStdString();
        // The tab without a key is written with its text as usual; the key in one tab doesn't
        // affect the others.
        EXPECT_TRUE(ReadText(TStelvaneMainViewModel::QueryFileName(2)).contains(QStringLiteral("select 2;")));
        delete Main;
    }
    // As an earlier version left them: a listed and an unlisted file with a key.
    WriteText(TStelvaneMainViewModel::QueryFileName(1), keyed);
    WriteText(TStelvaneMainViewModel::QueryFileName(5), keyed);
    // Unlisted like file 5 but without a key, so the two differ only in what decides between
    // deleting and keeping.
    WriteText(TStelvaneMainViewModel::QueryFileName(6), QStringLiteral("select 6;"));
    settings.SetSQLFiles({TStelvaneMainViewModel::QueryFileName(1)});
    TTestMainViewModel &next = MakeMain();
    next.ReopenSQLTabs();
    ASSERT_EQ(next.SQLPages().size(), 1);
    // The key is gone from the file but still in the tab, so the text must be read before the file
    // is rewritten.
    EXPECT_EQ(next.SQLPages().first()->SQL(), keyed);
    EXPECT_FALSE(ReadText(TStelvaneMainViewModel::QueryFileName(1)).contains(QStringLiteral("tabSecret9")));
    EXPECT_FALSE(QFileInfo::exists(TStelvaneMainViewModel::QueryFileName(5)));
    EXPECT_TRUE(QFileInfo::exists(TStelvaneMainViewModel::QueryFileName(6)));
    settings.SetRememberEncryptionKeys(rememberedKeys);
}

TEST_F(SQLTabs, CloseOtherTabsKeepsTheRightClickedOneAfterTheEvent)
{
    TTestMainViewModel &main = MakeMain();
    main.NewSQLTab();
    // The third of four tabs, with neighbours on both sides, so neither the first nor the last can
    // be the one kept by chance.
    TStelvaneSQLViewModel *kept = main.NewSQLTab();
    main.NewSQLTab();
    // The action takes the tab to keep from here, so this has to be set before it runs.
    main.SetLastPopupTab(kept);
    RunAction(main, "acCloseOtherSQLTabsFromTab");
    EXPECT_EQ(main.SQLPages().size(), 4); // not yet: after the current event
    // Runs the event loop until the closing has been done or the wait times out.
    QTRY_COMPARE(main.SQLPages().size(), 1);
    EXPECT_EQ(main.SQLPages().first(), kept);
}

TEST_F(MainViewModelLifetime, TheTemplatesFollowTheSettingsOnlyWhileTheMainViewModelLives)
{
    auto settings = Stelvane::StelvaneBaseSettings();
    // The templates are kept here and put back at the end, as the settings object is shared with
    // other tests.
    const QString saved = settings->CodeTemplates();
    MakeMain();
    settings->SetCodeTemplates(QStringLiteral("[one | first]\r\nselect 1;"));
    EXPECT_EQ(Stelvane::AutoComplete().Text(), settings->CodeTemplates());
    delete Main;
    Main = nullptr;
    settings->SetCodeTemplates(QStringLiteral("[two | second]\r\nselect 2;"));
    // With the view model gone, the second change reaches the settings but not the completion
    // list, which still holds another text.
    EXPECT_NE(Stelvane::AutoComplete().Text(), settings->CodeTemplates());
    settings->SetCodeTemplates(saved);
}
