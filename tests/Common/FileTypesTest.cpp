/*
 * Tests the desktop file associations against the real xdg-mime and desktop-file-validate tools,
 * and also the file dialog filter and the recent-items rule. The desktop tests share a fixture
 * that points HOME and the XDG variables at a temporary folder, so what Apply writes and what the
 * tools answer both belong to that folder. A test refreshes a TFileAssociationList, selects
 * extensions, applies them, and compares the list with the tools' answers. The fixture also
 * changes process-wide settings and puts them back in TearDown. The recent-items cases need no
 * fixture state and run as a parameterized suite.
 */
#include "Common/FileAssociations.h"
#include "Common/Settings.h"
#include "Common/Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace Stelvane;

// Returns standard output and standard error merged and trimmed, so a check for an empty result
// also shows that the tool printed no warning. A program that cannot start or runs past 60 seconds
// fails the test here, yet the caller still goes on with whatever was read.
QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll()).trimmed();
}

// The user's XDG folders of this process and the tools it runs in a temporary home,
// on a desktop that xdg-mime treats generically; DefaultDBExtensions at its default.
class FileAssociationsOnTheDesktop : public testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable is kept as nullopt, apart from one set to an empty value, so that
        // TearDown can unset the first and restore the second.
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"})
            FSaved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        // Tools started by runTool get no environment of their own and inherit this one, so it has
        // to be in place before the first of them runs.
        qputenv("HOME", FHome.path().toUtf8());
        qputenv("XDG_DATA_HOME", DataHome().toUtf8());
        qputenv("XDG_CONFIG_HOME", FHome.filePath(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
        // Read before the next line overwrites it, since the settings object is shared by the
        // whole process.
        FExtensions = StelvaneSettings().DefaultDBExtensions();
        StelvaneSettings().SetDefaultDBExtensions(TStelvaneSettings::BuiltInDBExtensions());
    }

    void TearDown() override
    {
        StelvaneSettings().SetDefaultDBExtensions(FExtensions);
        for (auto it = FSaved.cbegin(); it != FSaved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

    QString DataHome() const { return FHome.filePath(QStringLiteral(".local/share")); }
    QString DesktopFile() const { return DataHome() + QStringLiteral("/applications/stelvane-sqlitedb.desktop"); }
    QString Home(const QString &path) const { return FHome.filePath(path); }

    // Creates an empty file of that name in the temporary home and asks xdg-mime for its type.
    // With no content to look at, a database type can only come from the extension.
    QString FileType(const QString &name)
    {
        const QString file = Home(name);
        QFile touch(file);
        EXPECT_TRUE(touch.open(QIODevice::WriteOnly));
        touch.close();
        return runTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), file});
    }
    // Gives the name of the desktop file that handles the type, or an empty string when there is
    // none.
    static QString DefaultOf(const QString &mimeType)
    {
        return runTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    }

    static QStringList Selected(const TFileAssociationList &list)
    {
        QStringList selected;
        for (qsizetype i = 0; i < list.Count(); ++i) {
            if (list.Items(i)->Selected())
                selected << list.Items(i)->Extension();
        }
        return selected;
    }
    static QStringList Extensions(const TFileAssociationList &list)
    {
        QStringList extensions;
        for (qsizetype i = 0; i < list.Count(); ++i)
            extensions << list.Items(i)->Extension();
        return extensions;
    }
    // Sets every item one way or the other: extensions not named are deselected, so an empty
    // argument clears the selection. A named extension that the list does not hold has no effect.
    static void Select(TFileAssociationList &list, const QStringList &extensions)
    {
        for (qsizetype i = 0; i < list.Count(); ++i)
            list.Items(i)->SetSelected(extensions.contains(list.Items(i)->Extension()));
    }

    // Deletes the folder with its contents when the fixture object is destroyed, which is after
    // TearDown has restored the environment.
    QTemporaryDir FHome;
    QMap<QByteArray, std::optional<QByteArray>> FSaved;
    QStringList FExtensions;
};

// Takes the selection from nothing to one extension, then two, then back to nothing, and asks the
// tools after each Apply.
TEST_F(FileAssociationsOnTheDesktop, ApplyFollowsTheSelectionAndRefreshMirrorsXdgMime)
{
    const QString type = QStringLiteral("application/x-sqlitedb");
    TFileAssociationList list;
    list.Refresh();
    // Nothing associated yet: the default extensions, none selected.
    EXPECT_EQ(Extensions(list), TStelvaneSettings::BuiltInDBExtensions());
    EXPECT_EQ(Selected(list), QStringList());

    Select(list, {QStringLiteral(".sqlite")});
    list.Apply();
    EXPECT_EQ(FileType(QStringLiteral("t.sqlite")), type);
    EXPECT_EQ(DefaultOf(type), QStringLiteral("stelvane-sqlitedb.desktop"));
    int exitCode = -1;
    // The validator is silent about a correct entry, so both the empty output and the exit code
    // are checked.
    EXPECT_EQ(runTool(QStringLiteral("desktop-file-validate"), {DesktopFile()}, &exitCode), QString());
    EXPECT_EQ(exitCode, 0);
    // Read without another Refresh, so this checks the state that Apply itself leaves in the list.
    EXPECT_EQ(Selected(list), QStringList{QStringLiteral(".sqlite")});

    // A second list sees the same from the desktop alone.
    TFileAssociationList again;
    again.Refresh();
    EXPECT_EQ(Selected(again), QStringList{QStringLiteral(".sqlite")});
    EXPECT_TRUE(again.SameAs(list));

    Select(list, {QStringLiteral(".db3"), QStringLiteral(".sqlite")});
    list.Apply();
    EXPECT_EQ(FileType(QStringLiteral("t.db3")), type);
    EXPECT_EQ(Selected(list), (QStringList{QStringLiteral(".db3"), QStringLiteral(".sqlite")}));

    Select(list, {});
    list.Apply();
    // Only the program's own type is ruled out, because the system's MIME database may still know
    // the extension under another one.
    EXPECT_NE(FileType(QStringLiteral("u.sqlite")), type);
    EXPECT_NE(FileType(QStringLiteral("u.db3")), type);
    EXPECT_EQ(DefaultOf(type), QString());
    EXPECT_FALSE(QFile::exists(DesktopFile()));
    EXPECT_EQ(Selected(list), QStringList());
}

// Makes the association with Apply first and then moves the type's default to a second desktop
// entry, so the extension still belongs to the type but the type no longer opens this program.
TEST_F(FileAssociationsOnTheDesktop, TypeDefaultingToAnotherProgramListsNothing)
{
    TFileAssociationList list;
    list.Refresh();
    Select(list, {QStringLiteral(".sqlite")});
    list.Apply();
    ASSERT_EQ(Selected(list), QStringList{QStringLiteral(".sqlite")});
    QDir().mkpath(DataHome() + QStringLiteral("/applications"));
    QFile other(DataHome() + QStringLiteral("/applications/other-viewer.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other %f\n"
                "MimeType=application/x-sqlitedb;\n");
    other.close();
    runTool(QStringLiteral("xdg-mime"),
            {QStringLiteral("default"), QStringLiteral("other-viewer.desktop"), QStringLiteral("application/x-sqlitedb")});
    list.Refresh();
    EXPECT_EQ(Selected(list), QStringList());
    // Starts with a stale value to show that the call replaces the contents of the list and does
    // not merely add nothing.
    QStringList associated{QStringLiteral("stale")};
    GetAssociatedExtensions(QStringLiteral("sqlitedb"), QCoreApplication::applicationFilePath(), associated);
    EXPECT_EQ(associated, QStringList());
}

TEST_F(FileAssociationsOnTheDesktop, EntryOfAnotherExecutableCountsAsNotAssociated)
{
    TFileAssociationList list;
    list.Refresh();
    Select(list, {QStringLiteral(".db")});
    list.Apply();
    QStringList associated;
    GetAssociatedExtensions(QStringLiteral("sqlitedb"), QCoreApplication::applicationFilePath(), associated);
    EXPECT_EQ(associated, QStringList{QStringLiteral(".db")});
    GetAssociatedExtensions(QStringLiteral("sqlitedb"), QStringLiteral("/usr/bin/elsewhere"), associated);
    EXPECT_EQ(associated, QStringList());
}

TEST_F(FileAssociationsOnTheDesktop, FilterListsTheMasksSortedOnce)
{
    EXPECT_EQ(DatabaseFileFilter(),
              QStringLiteral("SQLite database files (*.db, *.db3, *.dbsqlite, *.sqlite, *.sqlite3)|"
                             "*.db;*.db3;*.dbsqlite;*.sqlite;*.sqlite3|All files (*)|*"));
    // With no extensions the database part stays in the filter with empty masks, and the list has
    // nothing to offer either.
    StelvaneSettings().SetDefaultDBExtensions({});
    EXPECT_EQ(DatabaseFileFilter(), QStringLiteral("SQLite database files ()||All files (*)|*"));
    TFileAssociationList list;
    list.Refresh();
    EXPECT_EQ(list.Count(), 0);
}

// One call of AddRecentItem: Before and Item go in, After is the whole list expected out, newest
// first.
struct TRecentCase
{
    const char *Name;
    QStringList Before;
    QString Item;
    QStringList After;
};

// Both ends are included: numbered(1, 3) gives /t/1.db, /t/2.db and /t/3.db.
QStringList numbered(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QStringLiteral("/t/%1.db").arg(i);
    return list;
}

class RecentItems : public testing::TestWithParam<TRecentCase>
{};

TEST_P(RecentItems, FollowTheRule)
{
    QStringList list = GetParam().Before;
    AddRecentItem(GetParam().Item, list);
    EXPECT_EQ(list, GetParam().After);
}

// The cases pin a limit of ten. Moving the fifth item up gives 1 + 4 + 5 = 10 entries with none
// lost, while a new item in a full list gives 1 + 9, which pushes out /t/10.db.
INSTANTIATE_TEST_SUITE_P(
    Tools, RecentItems,
    testing::Values(
        TRecentCase{"EmptyChangesNothing", numbered(1, 3), QString(), numbered(1, 3)},
        TRecentCase{"FifthMovesToTheTop", numbered(1, 10), QStringLiteral("/t/5.db"),
                    QStringList{QStringLiteral("/t/5.db")} + numbered(1, 4) + numbered(6, 10)},
        TRecentCase{"EleventhDropsTheOldest", numbered(1, 10), QStringLiteral("/t/new.db"),
                    QStringList{QStringLiteral("/t/new.db")} + numbered(1, 9)},
        TRecentCase{"NamesDifferingInCaseAreTwoFiles", {QStringLiteral("/t/DB.db")}, QStringLiteral("/t/db.db"),
                    {QStringLiteral("/t/db.db"), QStringLiteral("/t/DB.db")}}),
    [](const testing::TestParamInfo<TRecentCase> &info) { return std::string(info.param.Name); });

} // namespace
