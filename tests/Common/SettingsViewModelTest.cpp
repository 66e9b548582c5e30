/*
 * Checks the view models behind the options dialog without opening a window: the pages and groups,
 * the rows found by property name, and the attributes and choices those rows hand to their
 * editors. Values picked from a row are written to a TStelvaneSettings by property name, so row
 * names and published settings have to agree. The SQLite library row is the one whose items depend
 * on the disk; its refresh handler is called directly on a temporary folder.
 */
#include "Common/Settings.h"
#include "Common/SettingsViewModel.h"
#include "Common/TypeMappingsViewModel.h"

#include "BuildTree.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace Stelvane;
using namespace Jorv::ObjectEditor;

TEST(SettingsViewModel, PagesComeInOrderWithTheStartupRowsOnTheFirst)
{
    TStelvaneSettingsViewModel model;
    QStringList pages;
    model.GetPages(pages);
    // Compared as a whole list, so a page that moves fails the test just as a missing one does.
    EXPECT_EQ(pages, (QStringList{"General", "Tree panel", "Editors", "Query History", "Designer", "Fonts", "Data",
                                  "Values", "Grids", "Grid contents", "Code generation", "Code completion",
                                  "SQLite library", "Type mappings", "File associations", "Themes", "Diagnostics",
                                  "Updates"}));
    QStringList groups;
    model.GetGroups(QStringLiteral("General"), groups);
    EXPECT_EQ(groups, (QStringList{"Tooltips", "Toolbar", "Startup"}));
    EXPECT_EQ(model.GetPropertyByName(QStringLiteral("SingleInstance"))->GetValue(QStringLiteral("Label")),
              QStringLiteral("Application is single instance"));
    EXPECT_EQ(model.Title(), QStringLiteral("Options"));
    EXPECT_TRUE(model.ShowResetButton);
    EXPECT_FALSE(model.ShowApplyButton);
    // Every row names a published setting.
    for (qsizetype i = 0; i < model.Properties().Count(); ++i) {
        const QString name = model.Properties().Items(i)->Name();
        // indexOfProperty gives -1 for an unknown name, so a setting renamed without its row is
        // caught here.
        EXPECT_GE(TStelvaneSettings::staticMetaObject.indexOfProperty(name.toLatin1().constData()), 0)
            << name.toStdString();
    }
}

struct TBoundsCase
{
    const char *Name;
    // Without a value, the row must give empty texts for both Min and Max.
    std::optional<std::pair<int, int>> Bounds;
};

class SettingsBounds : public testing::TestWithParam<TBoundsCase>
{};

TEST_P(SettingsBounds, AreGivenToTheIntegerEditor)
{
    TStelvaneSettingsViewModel model;
    const TProperty *row = model.GetPropertyByName(QString::fromLatin1(GetParam().Name));
    ASSERT_NE(row, nullptr);
    const QString min = row->GetValue(QStringLiteral("Min"));
    const QString max = row->GetValue(QStringLiteral("Max"));
    if (GetParam().Bounds) {
        EXPECT_EQ(min, QString::number(GetParam().Bounds->first));
        EXPECT_EQ(max, QString::number(GetParam().Bounds->second));
    } else {
        EXPECT_EQ(min, QString());
        EXPECT_EQ(max, QString());
    }
}

// Having no bounds in the editor does not mean that a value is unlimited: TabWidth has none here,
// yet its setter raises 1 to 2. Where bounds are given for MaxTextLength, MaxCellLines and
// QueryHistoryMaxEntries, they equal the limits their setters clamp to.
INSTANTIATE_TEST_SUITE_P(
    SettingsViewModel, SettingsBounds,
    testing::Values(TBoundsCase{"QueryHistoryMaxEntries", std::pair(100, 100000)},
                    TBoundsCase{"MaxTextLength", std::pair(128, 100000)},
                    TBoundsCase{"MaxCellLines", std::pair(1, 1000)},
                    TBoundsCase{"CodeCompletionDelay", std::pair(0, 10000)}, TBoundsCase{"TabWidth", std::nullopt},
                    TBoundsCase{"MaxBlobSize", std::nullopt}, TBoundsCase{"MaxTextSize", std::nullopt},
                    TBoundsCase{"CheckUpdateDays", std::nullopt}),
    [](const testing::TestParamInfo<TBoundsCase> &info) { return std::string(info.param.Name); });

// The value a choice's display text stands for, written as the editor writes it.
void choose(TStelvaneSettings &settings, const TStelvaneSettingsViewModel &model, const char *name,
            const QString &shown)
{
    // A failed ASSERT leaves this helper only, not the test that called it; the caller goes on to
    // its own EXPECT, which then reports a second failure.
    const auto *row = qobject_cast<const TPickListProperty *>(model.GetPropertyByName(QString::fromLatin1(name)));
    ASSERT_NE(row, nullptr);
    const qsizetype index = row->DisplayValues().IndexOf(shown);
    ASSERT_GE(index, 0) << shown.toStdString();
    // Each display text carries its value as the object at the same index. That value is what gets
    // stored, not the text or the index.
    ASSERT_TRUE(settings.setProperty(name, row->DisplayValues().Objects(index)));
}

TEST(SettingsViewModel, ChoicesStoreTheValueOfTheirPlace)
{
    TStelvaneSettings settings;
    TStelvaneSettingsViewModel model;
    choose(settings, model, "ShowResults", QStringLiteral("As text, one field per line"));
    EXPECT_EQ(settings.ShowResults(), Jorv::UI::srTextRecords);
    // Two different choices in turn, so at least one of them has to change the value, whatever it
    // was before.
    choose(settings, model, "QuoteChars", QStringLiteral("Square brackets ([])"));
    EXPECT_EQ(settings.QuoteChars(), qcBrackets);
    choose(settings, model, "QuoteChars", QStringLiteral("Double quotes (\"\")"));
    EXPECT_EQ(settings.QuoteChars(), qcDoubleQuotes);
    choose(settings, model, "DiagnosticLevel", QStringLiteral("Nothing"));
    EXPECT_EQ(settings.DiagnosticLevel(), Jorv::System::dlOff);
}

TEST(SettingsViewModel, LibraryPageListsLoadableLibrariesAndRefreshFindsNewOnes)
{
    QTemporaryDir folder;
    const QString debian = QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0");
    // The test needs a real SQLite library to copy; on a system without this path it is skipped,
    // not failed.
    if (!QFile::exists(debian))
        GTEST_SKIP() << "no " << debian.toStdString();
    ASSERT_TRUE(QFile::copy(BuildTreePath("src/app/libsqlite3mc.so"), folder.filePath("libsqlite3mc.so")));
    ASSERT_TRUE(QFile::copy(debian, folder.filePath("libsqlite3.so.0")));
    // The name fits the pattern of the others but the content cannot be loaded, so the refresh has
    // to leave it out.
    QFile fake(folder.filePath("libsqlite3-fake.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();

    TStelvaneSettingsViewModel model;
    // Has to be set before the refresh, which then lists this folder and not the system's
    // libraries.
    model.LibraryFolder = folder.path();
    auto *row = qobject_cast<TPickListProperty *>(model.GetPropertyByName(QStringLiteral("SQLiteLibrary")));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->OnRefreshItems.IsAssigned());
    row->OnRefreshItems(row);
    // Reads the row's items at the time of the call, so the same lambda serves after the second
    // refresh. Sorting makes the result independent of the order in which the folder is listed.
    const auto fileNames = [row] {
        QStringList names;
        for (const QString &path : row->Items().Texts())
            names << QFileInfo(path).fileName();
        names.sort();
        return names;
    };
    const QStringList names = fileNames();
    EXPECT_EQ(names, (QStringList{"libsqlite3.so.0", "libsqlite3mc.so"}));
    EXPECT_EQ(row->EditorType, plRadioGroup);
    // An ASSERT, because the loop below reads the entries 0 and 1.
    ASSERT_EQ(row->DisplayValues().Count(), 2);
    for (qsizetype i = 0; i < 2; ++i)
        EXPECT_TRUE(row->DisplayValues().Strings(i).contains(QStringLiteral("SQLite"), Qt::CaseInsensitive))
            << row->DisplayValues().Strings(i).toStdString();
    EXPECT_EQ(row->GetValue(QStringLiteral("RefreshCaption")), QStringLiteral("Refresh"));

    ASSERT_TRUE(QFile::copy(debian, folder.filePath("libsqlite3-copy.so")));
    row->OnRefreshItems(row);
    // The refresh replaces the items: three names, not the two old ones plus three. The copy comes
    // first because '-' sorts before '.'.
    EXPECT_EQ(fileNames(), (QStringList{"libsqlite3-copy.so", "libsqlite3.so.0", "libsqlite3mc.so"}));
}

TEST(TypeMappingViewModel, OffersTheFourteenSupportedTypesSorted)
{
    TTypeMappingViewModel model;
    const auto *row = qobject_cast<const TPickListProperty *>(model.GetPropertyByName(QStringLiteral("DisplayType")));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->EditorType, plDropDownList);
    // Taken as the model gives them, without sorting here, so the order is tested too.
    EXPECT_EQ(row->Items().Texts(), (QStringList{"Blob", "Boolean", "Currency", "Date", "DateTime", "Float", "Graphic",
                                                 "Guid", "Largeint", "Memo", "String", "Time", "WideMemo",
                                                 "WideString"}));
    EXPECT_FALSE(model.ShowApplyButton);
}

} // namespace
