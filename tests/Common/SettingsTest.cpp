/*
 * Exercises the settings object through its setters, its published properties, the service lookup
 * and its JSON form, and compares the results with fixed expectations. Most tests build their own
 * TStelvaneSettings, so their writes end with the test. Those that call StelvaneSettings() work on
 * the one process-wide object, whose state later tests in the same process see. An announcement
 * spy and the settings hooks record side effects; the hooks are process-wide too and capture
 * locals of a test, so they are cleared before that test returns.
 */
#include "Common/Settings.h"

#include "System/DebugSwitches.h"
#include "System/JSONSerialization.h"
#include "System/NotifyProperty.h"
#include "System/Platform/SpecialFolders.h"
#include "System/Rtti.h"
#include "System/Services.h"
#include "System/StelvaneFolders.h"
#include "UI/SettingsHooks.h"

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Stelvane;

namespace {

// Records every announcement of the object it watches.
class TSettingsAnnouncementSpy : public QObject
{
public:
    // The spy keeps a reference and deregisters in its destructor, so it has to be declared after
    // the settings it watches: locals are destroyed in reverse order, and the settings must still
    // exist when RemoveObserver runs.
    explicit TSettingsAnnouncementSpy(TStelvaneSettings &settings)
        : m_settings(settings)
    {
        settings.AddObserver({this, &TSettingsAnnouncementSpy::Changed});
    }
    ~TSettingsAnnouncementSpy() override
    {
        m_settings.RemoveObserver({this, &TSettingsAnnouncementSpy::Changed});
    }

    // Option names in the order they were announced; a name announced twice appears twice.
    QStringList Names;

private:
    void Changed(QObject *, const QString &name) { Names.append(name); }

    TStelvaneSettings &m_settings;
};

struct TSettingsClampCase
{
    const char *Option;
    int Written;
    int Stored;
};

} // namespace

TEST(SettingsWriters, ClampWhatTheyStore)
{
    // Each row crosses one bound: 999 is just under the minimum of MaxBlobSize and comes back as
    // 1000, while 2000000 comes back as the maximum 1000000. MaxTextSize, TabWidth and
    // CheckUpdateDays have a row for the lower bound alone.
    const TSettingsClampCase cases[] = {
        {"MaxBlobSize", 999, 1000},
        {"MaxBlobSize", 2000000, 1000000},
        {"MaxTextLength", 50, 128},
        {"MaxTextLength", 200000, 100000},
        {"MaxCellLines", 0, 1},
        {"MaxCellLines", 5000, 1000},
        {"MaxTextSize", -3, 1},
        {"TabWidth", 1, 2},
        {"CheckUpdateDays", -5, 0},
        {"QueryHistoryMaxEntries", 50, 100},
        {"QueryHistoryMaxEntries", 200000, 100000},
    };
    TStelvaneSettings settings;
    for (const TSettingsClampCase &c : cases) {
        // For a name that is no declared property, QObject::setProperty returns false and creates
        // a dynamic property, which would read back 999 unclamped. The ASSERT stops there and
        // names the option.
        ASSERT_TRUE(settings.setProperty(c.Option, c.Written)) << c.Option;
        EXPECT_EQ(settings.property(c.Option).toInt(), c.Stored) << c.Option << " " << c.Written;
    }
}

// Every published option written back with its own value: nothing may announce.
TEST(SettingsWriters, CurrentValueAnnouncesNothing)
{
    TStelvaneSettings settings;
    TSettingsAnnouncementSpy spy(settings);
    for (const QMetaProperty &property : Jorv::System::PublishedProperties(settings.metaObject())) {
        if (property.isWritable())
            property.write(&settings, property.read(&settings));
    }
    // An empty value removes a key, as the service test shows. Removing a key that was never
    // stored is no change either and must stay silent.
    settings.SetValues(QStringLiteral("Missing"), QString());
    EXPECT_TRUE(spy.Names.isEmpty()) << spy.Names.join(u',').toStdString();
}

TEST(SettingsWriters, ProcessWideObjectReachesTheHooks)
{
    TStelvaneSettings &settings = StelvaneSettings();
    QList<int> gridLengths;
    QList<int> historyMaxima;
    Jorv::UI::TSettingsHooks::SetGridMaxTextLengthHook([&](int value) { gridLengths.append(value); });
    Jorv::UI::TSettingsHooks::SetQueryHistoryMaxEntriesHook([&](int value) { historyMaxima.append(value); });
    settings.SetMaxTextLength(4000);
    // The same value again: gridLengths is expected to hold 4000 once, so the hook must not be
    // called when nothing changes.
    settings.SetMaxTextLength(4000);
    // Below the minimum of 100. The hook must get the stored value, 100, and not the 50 passed in.
    settings.SetQueryHistoryMaxEntries(50);
    // A copy is no process-wide object: it keeps its changes to itself.
    TStelvaneSettings copy;
    copy.SetMaxTextLength(5000);
    // The lambdas refer to the local lists, so the hooks have to be emptied before the lists go,
    // and before the two closing writes.
    Jorv::UI::TSettingsHooks::SetGridMaxTextLengthHook({});
    Jorv::UI::TSettingsHooks::SetQueryHistoryMaxEntriesHook({});
    EXPECT_EQ(gridLengths, QList<int>{4000});
    EXPECT_EQ(historyMaxima, QList<int>{100});
    settings.SetMaxTextLength(1024);
    settings.SetQueryHistoryMaxEntries(5000);
}

TEST(SettingsWriters, DiagnosticLevelReadFromTheFileChangesNothing)
{
    TStelvaneSettings &settings = StelvaneSettings();
    const TDiagnosticLevel before = Jorv::System::ReadDebugLevelSetting();
    // The level tried has to differ from the current one, or a write that got through would go
    // unseen: from dlDeep it is dlOff, from anything else dlDeep.
    const TDiagnosticLevel other = before == Jorv::System::dlDeep ? Jorv::System::dlOff : Jorv::System::dlDeep;
    // Between BeginLoading and EndLoading the write counts as read from a file, and then it must
    // replace neither the debug setting nor the property's value.
    settings.BeginLoading();
    settings.setProperty("DiagnosticLevel", QVariant::fromValue(other));
    settings.EndLoading();
    EXPECT_EQ(Jorv::System::ReadDebugLevelSetting(), before);
    EXPECT_EQ(settings.DiagnosticLevel(), before);
}

TEST(SettingsService, NineIdentifiersServeOneObjectThatOutlivesThem)
{
    const QList<QUuid> identifiers = {
        IStelvaneBaseSettings::IID(), Jorv::UI::IKeyValueSettings::IID(),
        Jorv::Binding::IPersistedProperties::IID(), Jorv::ObjectEditor::IResetable::IID(),
        IStelvaneStartupSettings::IID(), IStelvaneUISettings::IID(),
        IStelvaneDbCacheSettings::IID(), Jorv::UI::IPlacementSettings::IID(),
        Jorv::UI::IUISettings::IID()};
    const void *object = &StelvaneSettings();
    {
        // Holds all nine references at once and releases them together at the end of the block.
        // What follows then shows that the object does not depend on them.
        QList<std::shared_ptr<Jorv::System::IInterface>> held;
        for (const QUuid &iid : identifiers) {
            held.append(Jorv::System::GetService(iid));
            // An interface pointer may point inside the object, at an offset that differs by
            // interface. A dynamic_cast to const void * gives the address of the complete object,
            // so this compares identity, and a null service fails.
            EXPECT_EQ(dynamic_cast<const void *>(held.last().get()), object) << iid.toString().toStdString();
        }
        EXPECT_EQ(dynamic_cast<const void *>(Jorv::UI::UISettings().get()), object);
        EXPECT_EQ(dynamic_cast<const void *>(StelvaneDbCacheSettings().get()), object);
    }
    // Every reference is gone: the object must still be usable.
    StelvaneSettings().SetValues(QStringLiteral("SettingsTestKey"), QStringLiteral("1"));
    EXPECT_EQ(Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("settingstestkey")), QStringLiteral("1"));
    // The empty value removes the entry, under yet another spelling of the key, so the
    // process-wide object is left without it.
    StelvaneSettings().SetValues(QStringLiteral("SETTINGSTESTKEY"), QString());
    EXPECT_FALSE(StelvaneSettings().StoredValues().join(u'\n').contains(QLatin1String("SettingsTestKey")));

    const QUuid unknown(QStringLiteral("{00000000-1111-2222-3333-444444444444}"));
    try {
        // Has to throw. If it returns, the next line records a failure, since a try block that
        // ends normally would otherwise pass unnoticed.
        Jorv::System::GetService(unknown);
        ADD_FAILURE() << "an unknown identifier was served";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Service factory not found for {00000000-1111-2222-3333-444444444444}"));
    }
}

TEST(SettingsReset, LeavesWhatItDoesNotOwnAndRestoresTheFiveExtensions)
{
    // Two groups are filled before Reset. Paths, caches, placements, stored values, associations
    // and the three flags have to survive; TabWidth has to go from 8 back to 2 and ThemeMode from
    // Dark to empty.
    TStelvaneSettings settings;
    settings.SetSQLiteLibrary(QStringLiteral("/opt/sqlite/libsqlite3.so"));
    settings.SetRecentDatabases({QStringLiteral("/data/a.db")});
    settings.DbCache().Add(new TDbCacheItem);
    const QStringList columns{QStringLiteral("id")};
    settings.ColumnsCache().SetColumns(QStringLiteral("main"), QStringLiteral("t"), &columns);
    settings.SetPlacements({QStringLiteral("Main=1,2,3,4")});
    settings.SetValues(QStringLiteral("TreeWidth"), QStringLiteral("250"));
    TFileAssociationList associations;
    associations.Add(new TFileAssociation(QStringLiteral(".xyz"), true));
    settings.SetFileAssociations(associations);
    settings.SetAlignmentFixed(true);
    settings.SetConstraintNamesDefaulted(true);
    settings.SetThemesDefaulted(true);
    settings.SetThemeMode(QStringLiteral("Dark"));
    settings.SetTabWidth(8);

    int skinFixes = 0;
    // Hook and spy are installed after the values are set, so that they record what Reset does and
    // nothing of the preparation.
    Jorv::UI::TSettingsHooks::SetFixBuiltInSkinHook([&](const QString &) { ++skinFixes; });
    TSettingsAnnouncementSpy spy(settings);
    settings.Reset();
    Jorv::UI::TSettingsHooks::SetFixBuiltInSkinHook({});

    EXPECT_EQ(settings.SQLiteLibrary(), QStringLiteral("/opt/sqlite/libsqlite3.so"));
    EXPECT_EQ(settings.RecentDatabases(), QStringList{QStringLiteral("/data/a.db")});
    EXPECT_EQ(settings.DbCache().Count(), 1);
    EXPECT_NE(settings.ColumnsCache().Find(QStringLiteral("main"), QStringLiteral("t")), nullptr);
    EXPECT_EQ(settings.Placements(), QStringList{QStringLiteral("Main=1,2,3,4")});
    EXPECT_EQ(settings.GetValues(QStringLiteral("TreeWidth")), QStringLiteral("250"));
    ASSERT_EQ(settings.FileAssociations().Count(), 1);
    EXPECT_TRUE(settings.AlignmentFixed());
    EXPECT_TRUE(settings.ConstraintNamesDefaulted());
    EXPECT_TRUE(settings.ThemesDefaulted());
    // The association list still has its entry, but the extension it brought in is gone: only the
    // built-in ones are left.
    EXPECT_EQ(settings.DefaultDBExtensions(), TStelvaneBaseSettings::BuiltInDBExtensions());
    EXPECT_EQ(settings.TabWidth(), 2);
    EXPECT_TRUE(settings.ThemeMode().isEmpty());
    EXPECT_EQ(skinFixes, 0);
    EXPECT_FALSE(spy.Names.contains(QStringLiteral("LookAndFeel")));
}

TEST(SettingsFileAssociations, RebuildTheSortedDatabaseExtensions)
{
    TStelvaneSettings settings;
    TFileAssociationList associations;
    associations.Add(new TFileAssociation(QStringLiteral(".xyz"), true));
    // Differs from the built-in .db in case alone; the result must hold .db once and no .DB.
    associations.Add(new TFileAssociation(QStringLiteral(".DB"), false));
    settings.SetFileAssociations(associations);
    const QStringList expected{QStringLiteral(".db"), QStringLiteral(".db3"),
                               QStringLiteral(".dbsqlite"), QStringLiteral(".sqlite"),
                               QStringLiteral(".sqlite3"), QStringLiteral(".xyz")};
    EXPECT_EQ(settings.DefaultDBExtensions(), expected);
    // Removing an association takes its extension out again.
    TFileAssociationList &own = settings.FileAssociations();
    // Runs from the end, because a deletion moves the later items down by one; going forwards, the
    // item after a deleted one would be skipped.
    for (qsizetype i = own.Count() - 1; i >= 0; --i) {
        if (own.Items(i)->Extension() == QLatin1String(".xyz"))
            own.Delete(i);
    }
    EXPECT_EQ(settings.DefaultDBExtensions(), TStelvaneBaseSettings::BuiltInDBExtensions());
}

// However an association leaves the list, its extension leaves the database extensions.
struct AssociationLeaving
{
    const char *name;
    // Takes the item out of the live list. It may be deleted in the process, so the test does not
    // touch it afterwards.
    std::function<void(TFileAssociationList &, TFileAssociation *)> take;
};

class SettingsAssociationLeaves : public testing::TestWithParam<AssociationLeaving>
{};

TEST_P(SettingsAssociationLeaves, ItsExtensionGoesWithIt)
{
    TStelvaneSettings settings;
    TFileAssociationList &own = settings.FileAssociations();
    own.Add(new TFileAssociation(QStringLiteral(".xyz"), true));
    own.Add(new TFileAssociation(QStringLiteral(".abc"), true));
    ASSERT_TRUE(settings.DefaultDBExtensions().contains(QStringLiteral(".xyz")));
    // Items(0) is .xyz, the first one added, so .abc has to remain. It sorts before .db, which is
    // why it goes to the front of the expected list.
    GetParam().take(own, own.Items(0));
    QStringList expected = TStelvaneBaseSettings::BuiltInDBExtensions();
    expected.prepend(QStringLiteral(".abc"));
    EXPECT_EQ(settings.DefaultDBExtensions(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SettingsAssociationLeaves,
    testing::Values(
        AssociationLeaving{"Remove",
                           [](TFileAssociationList &list, TFileAssociation *item) { list.Remove(item); }},
        AssociationLeaving{"Extract",
                           [](TFileAssociationList &list, TFileAssociation *item) {
                               // Extract hands the item over undeleted, so the caller owns it; the
                               // unique_ptr deletes it when the lambda returns.
                               std::unique_ptr<TFileAssociation> taken(list.Extract(item));
                           }},
        AssociationLeaving{"RemoveInsideAnUpdate",
                           [](TFileAssociationList &list, TFileAssociation *item) {
                               // The extensions are compared after EndUpdate, so they may be
                               // rebuilt at the removal or at the end of the update, but the
                               // change must not be lost.
                               list.BeginUpdate();
                               list.Remove(item);
                               list.EndUpdate();
                           }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsFixes, AfterLoadingAndAtStart)
{
    TStelvaneSettings settings;
    settings.SetHorzAlignment(Jorv::UI::taCenter);
    settings.SetVertAlignment(Jorv::UI::taBottomJustify);
    settings.SetShowConstraintNames(false);
    // The three compare placements have to go and Main has to stay; schemacompare in small letters
    // shows that case does not matter.
    settings.SetPlacements({QStringLiteral("Main=1"), QStringLiteral("DDLCompare=2"),
                            QStringLiteral("schemacompare=3"), QStringLiteral("DataCompare=4")});
    settings.TypeMappings().Clear();
    settings.ApplyFixesAfterLoading();
    EXPECT_EQ(settings.HorzAlignment(), Jorv::UI::taDefault);
    EXPECT_EQ(settings.VertAlignment(), Jorv::UI::taVDefault);
    EXPECT_TRUE(settings.AlignmentFixed());
    EXPECT_TRUE(settings.ShowConstraintNames());
    EXPECT_EQ(settings.Placements(), QStringList{QStringLiteral("Main=1")});
    EXPECT_FALSE(settings.TypeMappings().IsEmpty());

    // No fix is called here: setting the former name is enough for the present one to be read
    // back.
    settings.SetLookAndFeel(QStringLiteral("tarqenblack"));
    EXPECT_EQ(settings.LookAndFeel(), QStringLiteral("DeepBlack"));
}

TEST(SettingsFixes, ThemeDefaultsFollowThePreviousVersionsSkin)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString xdg = home.filePath(QStringLiteral("share"));
    const QString oldFolder = xdg + QStringLiteral("/Stelvane/Orlith 5 - 64bit/Settings/");
    ASSERT_TRUE(QDir().mkpath(oldFolder));
    QFile file(oldFolder + QStringLiteral("Settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"Type":"TStelvaneSettings","Value":{"LookAndFeel":"TarqenBlack"}})");
    // Closing flushes the buffered text, so the file is complete before ApplyThemeDefaults reads
    // it.
    file.close();
    const Jorv::System::TStelvaneAppFolders folders(
        false, Jorv::System::TSpecialFolders(QStringLiteral("/opt/stelvane/stelvane"), home.path(), xdg));
    const QString found = Jorv::System::TSettingsMigration(folders).FindPreviousSettingsFolder();
    ASSERT_FALSE(found.isEmpty());

    TStelvaneSettings settings;
    settings.SetThemeMode(QStringLiteral("Light"));
    // A light theme of deepblack must give way to DeepWhite, whereas Cobalt stays as the dark
    // theme. With the mode at Light, the skin in use is then DeepWhite.
    settings.SetLightTheme(QStringLiteral("deepblack"));
    settings.SetDarkTheme(QStringLiteral("Cobalt"));
    settings.ApplyThemeDefaults(found);
    EXPECT_EQ(settings.LightTheme(), QStringLiteral("DeepWhite"));
    EXPECT_EQ(settings.DarkTheme(), QStringLiteral("Cobalt"));
    EXPECT_EQ(settings.LookAndFeel(), QStringLiteral("DeepWhite"));
    EXPECT_TRUE(settings.ThemesDefaulted());

    TStelvaneSettings fresh;
    // An empty folder name stands for no previous version.
    fresh.ApplyThemeDefaults(QString());
    EXPECT_EQ(fresh.ThemeMode(), QStringLiteral("System"));
    EXPECT_EQ(fresh.DarkTheme(), QStringLiteral("DeepBlack"));
}

// fontconfig, not Qt, is the outside word on which faces are installed.
TEST(SettingsFonts, EditorFontIsTheFirstInstalledOfTheTwo)
{
    QProcess fcList;
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
    // Waits without a time limit. The result is false if fc-list cannot be started, so the test
    // fails here rather than taking an empty list for a missing font.
    ASSERT_TRUE(fcList.waitForFinished(-1));
    QStringList families;
    // One line can carry several names of one face, separated by commas; each becomes an entry, so
    // a match on any of them counts.
    for (const QString &line : QString::fromUtf8(fcList.readAllStandardOutput()).split(u'\n'))
        families += line.split(u',');
    const auto installed = [&](const QString &name) {
        return std::any_of(families.cbegin(), families.cend(), [&](const QString &family) {
            return family.trimmed().compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    const QString expected = installed(QStringLiteral("Consolas")) ? QStringLiteral("Consolas")
                                                                  : QStringLiteral("Courier New");
    TStelvaneSettings settings;
    EXPECT_EQ(settings.EditorFont().Name(), expected);
    EXPECT_EQ(settings.EditorFont().Size(), settings.ApplicationFont().Size());
}

// The whole tree as the settings file stores it reads back completely into a new object.
TEST(SettingsFile, WholeTreeReadsBack)
{
    TStelvaneSettings settings;
    settings.SetQuoteChars(qcDoubleQuotes);
    settings.SetTimeType(Jorv::SQLite3::ttNumeric);
    settings.SetShowResults(Jorv::UI::srTextRecords);
    settings.EditorFont().SetStyle(Jorv::UI::TFont::fsBold | Jorv::UI::TFont::fsItalic);
    // Decimal in the JSON: 18 * 65536 + 52 * 256 + 86 = 1193046.
    settings.EditorFont().SetColor(0x123456);
    settings.SetExpandedNodes({QStringLiteral("main/Tables")});
    settings.DbCache().Add(new TDbCacheItem);
    const QString json = Jorv::System::ObjectToJSON(&settings);
    EXPECT_TRUE(json.contains(QLatin1String("\"QuoteChars\":\"qcDoubleQuotes\"")));
    EXPECT_TRUE(json.contains(QLatin1String("\"TimeType\":\"ttNumeric\"")));
    EXPECT_TRUE(json.contains(QLatin1String("\"Color\":1193046")));
    EXPECT_TRUE(json.contains(QLatin1String("\"Style\":\"fsBold,fsItalic\"")));
    EXPECT_LT(json.indexOf(QLatin1String("\"BooleanFalseValues\"")), json.indexOf(QLatin1String("\"ApplicationFont\"")));

    TStelvaneSettings read;
    read.BeginLoading();
    EXPECT_TRUE(Jorv::System::TryLoadObjectFromJSON(json, &read));
    read.EndLoading();
    // Comparing the two texts covers the whole tree at once: a changed value that is written but
    // not read back would return to its default and show up here.
    EXPECT_EQ(Jorv::System::ObjectToJSON(&read), json);
}
