/*
 * Builds main menus, toolbars and popups on a form from an action list and menu descriptions, then
 * checks the bar items that come out. After binding, the tests change an action, an entry, a
 * setting or a recent-files list, or press a key, and look up the affected items by object name.
 * One fake settings object is registered as a service and shared by the whole process, so its
 * state carries over from test to test. The forms are widgets and need a QApplication to exist
 * before a test runs.
 */
#include "UI/DX.h"

#include "UI/ImageToolsIntf.h"

#include "System/NotifyProperty.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/Actions.h"
#include "UI/Menus.h"
#include "UI/SettingsIntfVcl.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Jorv;
using namespace Jorv::UI;

// The settings object as the bars see it: "ShowToolbar" by name, "LargeToolbarIcons"
// through the interface; the rest of the interface is never asked.
class TDXFakeUISettings : public System::TNotifyPropertyChanged, public IUISettings
{
    Q_OBJECT
    Q_PROPERTY(bool ShowToolbar READ ShowToolbar WRITE SetShowToolbar)

public:
    // Not part of IUISettings: it is reachable by name through the Q_PROPERTY above, which is why
    // the class needs the meta-object as well as the interface.
    bool ShowToolbar() const { return FShowToolbar; }
    void SetShowToolbar(bool value)
    {
        // Writing the value already held stays silent, so the SetShowToolbar(true) in SetUp
        // announces something only if an earlier test left the toolbars off.
        if (value == FShowToolbar)
            return;
        FShowToolbar = value;
        // The string has to be spelled like the Q_PROPERTY, since the name is all that tells a
        // listener which property to read.
        NotifyPropertyChanged(QStringLiteral("ShowToolbar"));
    }

    void SetApplicationFont(const TFont &) override {}
    void SetMenuFont(const TFont &) override {}
    void SetEditorFont(const TFont &) override {}
    // All three font getters hand out the same member, so a change made through one reference
    // shows in the others.
    TFont &ApplicationFont() override { return FFont; }
    TFont &MenuFont() override { return FFont; }
    TFont &EditorFont() override { return FFont; }
    bool ShowFilter() const override { return false; }
    void SetShowFilter(bool) override {}
    bool CellSelect() const override { return false; }
    void SetCellSelect(bool) override {}
    bool ShowCellHints() const override { return false; }
    void SetShowCellHints(bool) override {}
    bool CellAutoHeight() const override { return false; }
    void SetCellAutoHeight(bool) override {}
    bool ShowImages() const override { return false; }
    void SetShowImages(bool) override {}
    bool ShowNullValues() const override { return false; }
    void SetShowNullValues(bool) override {}
    bool ShowHyperlinks() const override { return false; }
    void SetShowHyperlinks(bool) override {}
    bool ThumbTracking() const override { return false; }
    void SetThumbTracking(bool) override {}
    int MaxTextSize() const override { return 0; }
    TShowResults ShowResults() const override { return TShowResults(); }
    void SetMaxTextSize(int) override {}
    void SetShowResults(TShowResults) override {}
    bool WordWrap() const override { return false; }
    void SetWordWrap(bool) override {}
    int TabWidth() const override { return 4; }
    void SetTabWidth(int) override {}
    bool AutoSaveFiles() const override { return false; }
    void SetAutoSaveFiles(bool) override {}
    bool ShowEditButtons() const override { return false; }
    void SetShowEditButtons(bool) override {}
    bool HighlightSuspiciousValues() const override { return false; }
    void SetHighlightSuspiciousValues(bool) override {}
    bool LargeToolbarIcons() const override { return FLargeToolbarIcons; }
    // Stored without an announcement, unlike ShowToolbar, so a new value is seen only by code that
    // asks for it afterwards.
    void SetLargeToolbarIcons(bool value) override { FLargeToolbarIcons = value; }
    bool SmartTabs() const override { return false; }
    void SetSmartTabs(bool) override {}
    System::TJorvObjectListBase &Highlighters() override { return FHighlighters; }
    void SetHighlighters(const System::TJorvObjectListBase &) override {}
    bool ImmediateEditor() const override { return false; }
    void SetImmediateEditor(bool) override {}
    TJorvHorzAlignment HorzAlignment() const override { return taDefault; }
    TJorvVertAlignment VertAlignment() const override { return taVDefault; }
    void SetHorzAlignment(TJorvHorzAlignment) override {}
    void SetVertAlignment(TJorvVertAlignment) override {}
    bool AlignmentFixed() const override { return false; }
    void SetAlignmentFixed(bool) override {}

private:
    bool FShowToolbar = true;
    bool FLargeToolbarIcons = false;
    TFont FFont;
    System::TJorvObjectList<QObject> FHighlighters;
};

// The recent-files source, as the settings publish their lists.
class TDXRecentSource : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QStringList RecentDatabases READ RecentDatabases WRITE SetRecentDatabases)

public:
    QStringList RecentDatabases() const { return FFiles; }
    void SetRecentDatabases(const QStringList &files)
    {
        // There is no comparison with the old list here, so writing an equal list is announced
        // too.
        FFiles = files;
        NotifyPropertyChanged(QStringLiteral("RecentDatabases"));
    }

private:
    QStringList FFiles;
};

TDXFakeUISettings &DXSettings()
{
    // Made on first use and never deleted, so whatever still refers to the settings while the
    // process shuts down does not meet a destroyed object.
    static auto *settings = new TDXFakeUISettings;
    return *settings;
}

// Serves the one fake settings object, as the program's factory serves its settings.
class TDXSettingsFactory : public System::TServiceFactory
{
public:
    std::shared_ptr<System::IInterface> CreateService() const override
    {
        // The empty deleter keeps the shared object alive. Each call creates a separate reference
        // count, so with the default deleter the first one to reach zero would delete the object
        // under all the others.
        return std::shared_ptr<System::IInterface>(&DXSettings(), [](System::IInterface *) {});
    }
    const System::TServiceClass &ClassType() const override
    {
        // Static because a reference is returned; the interface list is what ties this factory to
        // requests for IUISettings.
        static const System::TServiceClass cls{QStringLiteral("TDXFakeUISettings"), {IUISettings::IID()}};
        return cls;
    }
};

void RegisterDXSettingsOnce()
{
    // The initialiser of a local static runs once per process, so however many tests call this, a
    // single factory is registered. The bool exists only to give the static something to hold.
    static const bool registered = [] {
        System::RegisterServiceFactory(std::make_unique<TDXSettingsFactory>());
        return true;
    }();
    (void)registered;
}

// Counts the runs of a command.
class TDXCommandCounter : public QObject
{
public:
    void Run(QObject *) { ++Count; }
    int Count = 0;
};

// A form with a File menu (Open, then a group with Save and Recent), a Help entry that
// runs nothing, two toolbars and two popups filled from one description.
class DXBarsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDXSettingsOnce();
        // The settings object outlives each test, so the toolbars are switched on again before the
        // bars are bound to it.
        DXSettings().SetShowToolbar(true);
        Actions.Add(QStringLiteral("acOpen"), QStringLiteral("Open"), {},
                    System::TNotifyEvent(&Opened, &TDXCommandCounter::Run), QKeySequence(QStringLiteral("Ctrl+O")));
        Actions.Add(QStringLiteral("acSave"), QStringLiteral("Save"), {});

        // An empty parent name puts an entry at the top level. An entry with an empty action name,
        // such as miHelp, shows its own caption and runs nothing.
        Menu.AddSubItem(QStringLiteral("miFile"), {}, QStringLiteral("File"));
        Menu.Add(QStringLiteral("miOpen"), QStringLiteral("miFile"), QStringLiteral("acOpen"), {});
        // The separator gets no item name of its own; it shows up as BeginGroup on the entry that
        // follows, here miSave.
        Menu.AddSeparator(QStringLiteral("miFile"));
        Menu.Add(QStringLiteral("miSave"), QStringLiteral("miFile"), QStringLiteral("acSave"), {});
        Menu.AddSubItem(QStringLiteral("miFileReopen"), QStringLiteral("miFile"), QStringLiteral("Reopen"));
        Menu.Add(QStringLiteral("miHelp"), {}, {}, QStringLiteral("Help"));

        // In a toolbar description the top-level entries become the bars and their children the
        // buttons, so this one yields two bars with one button each.
        Toolbars.Add(QStringLiteral("tbFile"), {}, {}, QStringLiteral("File"));
        Toolbars.Add(QStringLiteral("tbOpen"), QStringLiteral("tbFile"), QStringLiteral("acOpen"), {});
        Toolbars.Add(QStringLiteral("tbEdit"), {}, {}, QStringLiteral("Edit"));
        Toolbars.Add(QStringLiteral("tbSave"), QStringLiteral("tbEdit"), QStringLiteral("acSave"), {});

        BindActionsToBarManager(&Actions, &Menu, &Toolbars, &Form);
        PopupA = new QMenu(&Form);
        // The name has to be set before the popup is filled, because the names of its items start
        // with it.
        PopupA->setObjectName(QStringLiteral("pmA"));
        PopupB = new QMenu(&Form);
        PopupB->setObjectName(QStringLiteral("pmB"));
        BindMenuToPopupMenu(&Actions, &Menu, PopupA, &Form);
        BindMenuToPopupMenu(&Actions, &Menu, PopupB, &Form);
    }

    TJorvBarItem *Item(const QString &name) const
    {
        // A missing item is recorded as a failure with its name, and null goes back to the caller.
        // ASSERT_NE cannot be used here because it needs a function that returns void.
        auto *item = Form.findChild<TJorvBarItem *>(name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item;
    }
    // The popup's items all carry one fill number: "pmA_<n>_miOpen".
    QString PopupPrefix(QMenu *popup) const
    {
        // Relies on miFile being the popup's first entry. From "pmA_7_miFile" the text before
        // "_miFile" is kept, which gives "pmA_7"; the tests append an entry name to it.
        const QString name = popup->actions().value(0)->objectName();
        return name.left(name.indexOf(QStringLiteral("_miFile")));
    }
    TJorvBarManager *Manager() const { return Form.findChild<TJorvBarManager *>(QStringLiteral("BarManager")); }

    // Declared first and so destroyed last: the items on the form outlive the actions, the
    // descriptions and the counter they were bound to.
    QDialog Form;
    TJorvActionList Actions;
    TJorvMenu Menu;
    TJorvMenu Toolbars;
    // Both popups are children of Form, which deletes them.
    QMenu *PopupA = nullptr;
    QMenu *PopupB = nullptr;
    TDXCommandCounter Opened;
};

TEST_F(DXBarsTest, AnActionsStateReachesEveryItemThatShowsIt)
{
    // SetUp fills PopupA right before PopupB, so if one prefix is "pmA_7" the other is "pmB_8".
    // The mid(4) below skips the four characters in front of the number.
    const QString prefixA = PopupPrefix(PopupA);
    const QString prefixB = PopupPrefix(PopupB);
    ASSERT_TRUE(prefixA.startsWith(QStringLiteral("pmA_")));
    ASSERT_TRUE(prefixB.startsWith(QStringLiteral("pmB_")));
    // Two fills of one description never share item names.
    EXPECT_EQ(prefixB.mid(4).toInt(), prefixA.mid(4).toInt() + 1);
    // One action shown in four places: the main menu, a toolbar and both popups. A change to the
    // action has to reach all of them without binding again.
    const QList<TJorvBarItem *> items{Item(QStringLiteral("bar_MainMenu_miOpen")), Item(QStringLiteral("tbitem_tbOpen")),
                                      Item(prefixA + QStringLiteral("_miOpen")), Item(prefixB + QStringLiteral("_miOpen"))};

    TJorvAction *open = Actions.GetItemByName(QStringLiteral("acOpen"));
    open->SetEnabled(false);
    for (TJorvBarItem *item : items)
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    open->SetEnabled(true);
    open->SetCaption(QStringLiteral("Öffnen"));
    open->SetHint(QStringLiteral("Opens a database"));
    for (TJorvBarItem *item : items) {
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        EXPECT_EQ(item->text(), QStringLiteral("Öffnen")) << item->objectName().toStdString();
    }
    EXPECT_EQ(Item(QStringLiteral("tbitem_tbOpen"))->toolTip(), QStringLiteral("Opens a database"));
    open->SetVisible(false);
    EXPECT_FALSE(Item(QStringLiteral("bar_MainMenu_miOpen"))->isVisible());

    // An entry that runs nothing keeps its caption in step with the entry.
    Menu.GetItemByName(QStringLiteral("miHelp"))->SetCaption(QStringLiteral("Hilfe"));
    EXPECT_EQ(Item(QStringLiteral("bar_MainMenu_miHelp"))->text(), QStringLiteral("Hilfe"));
}

TEST_F(DXBarsTest, TheShortcutRunsTheCommandOnceWhileTheFormIsActive)
{
    Form.show();
    // Qt matches shortcuts against the active window, so the form is shown and activated before
    // the key is sent.
    QApplication::setActiveWindow(&Form);
    QTest::keyClick(&Form, Qt::Key_O, Qt::ControlModifier);
    // Four items show this action, yet one press must count once. If several enabled shortcuts
    // carried the same key in this window, Qt would call it ambiguous and trigger none of them.
    EXPECT_EQ(Opened.Count, 1);
    Item(QStringLiteral("bar_MainMenu_miOpen"))->trigger();
    EXPECT_EQ(Opened.Count, 2);
}

// Three commands on one key, as Del is shared by the tree, the text and the grid: a
// press runs the first enabled, visible one in list order, and only that one; with
// none of them runnable the key is left to the focused control.
struct TSharedKeyCase
{
    const char *Name;
    // Enabled, Visible and Runs share one index: the position of the command in the action list,
    // which also decides who comes first.
    bool Enabled[3];
    bool Visible[3];
    int Runs; // the index of the command that runs, -1 for none
};

class DXSharedKeyTest : public testing::TestWithParam<TSharedKeyCase>
{
};

TEST_P(DXSharedKeyTest, APressRunsExactlyTheFirstRunnableCarrier)
{
    const TSharedKeyCase &c = GetParam();
    QDialog form;
    TJorvActionList actions;
    TDXCommandCounter counters[3];
    const char *names[3] = {"acDeleteItem", "acDeleteText", "acDeleteSelectedRows"};
    // The commands are added in index order with the same key, so the list order is the priority
    // that the cases count on.
    for (int i = 0; i < 3; ++i)
        actions.Add(QString::fromLatin1(names[i]), QString::fromLatin1(names[i]), {},
                    System::TNotifyEvent(&counters[i], &TDXCommandCounter::Run), QKeySequence(Qt::Key_Delete));
    // Without a menu or toolbar description there are no items to carry the key, so the press can
    // only arrive through what the binding sets up for the actions themselves.
    BindActionsToBarManager(&actions, nullptr, nullptr, &form);
    // The states change after binding, so the choice of command has to follow later changes and
    // cannot be settled once while binding.
    for (int i = 0; i < 3; ++i) {
        actions.Items(i)->SetEnabled(c.Enabled[i]);
        actions.Items(i)->SetVisible(c.Visible[i]);
    }
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_Delete);
    // With Runs at -1 no index matches, so all three counters must stay at 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(counters[i].Count, i == c.Runs ? 1 : 0) << names[i];
    TJorvMainActionList *list = GetMainActionList(&form);
    ASSERT_NE(list->Dispatcher(QKeySequence(Qt::Key_Delete)), nullptr);
    // The key has one dispatcher for all its commands. It must be disabled when none can run,
    // because an enabled shortcut would swallow the key before the focused control sees it.
    EXPECT_EQ(list->Dispatcher(QKeySequence(Qt::Key_Delete))->isEnabled(), c.Runs >= 0);
    // The menu items still show the key.
    EXPECT_EQ(list->FindAction(QString::fromLatin1(names[0]))->Shortcut(), QKeySequence(Qt::Key_Delete));
}

// In HiddenSkipped the first command is disabled and the second enabled but hidden, so index 2
// runs. In NoneLeavesTheKey the third is enabled but hidden, so nothing runs. The names become
// part of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Carriers, DXSharedKeyTest,
    testing::Values(TSharedKeyCase{"AllRunnableFirstWins", {true, true, true}, {true, true, true}, 0},
                    TSharedKeyCase{"FirstDisabled", {false, true, true}, {true, true, true}, 1},
                    TSharedKeyCase{"HiddenSkipped", {false, true, true}, {true, false, true}, 2},
                    TSharedKeyCase{"NoneLeavesTheKey", {false, false, true}, {true, true, false}, -1}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(DXSharedKeyMove, AKeyTakenFromOneActionAndGivenToAnotherFollows)
{
    QDialog form;
    TJorvActionList actions;
    TDXCommandCounter find;
    TDXCommandCounter findInDatabase;
    actions.Add(QStringLiteral("acFindInDatabase"), QStringLiteral("Find in Database"), {},
                System::TNotifyEvent(&findInDatabase, &TDXCommandCounter::Run), {});
    actions.Add(QStringLiteral("acFind"), QStringLiteral("Find"), {}, System::TNotifyEvent(&find, &TDXCommandCounter::Run),
                QKeySequence(Qt::CTRL | Qt::Key_F));
    BindActionsToBarManager(&actions, nullptr, nullptr, &form);
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    // The key is taken away before it is given to the other action, so at no moment do two actions
    // carry it.
    actions.Items(1)->SetShortcut({});
    actions.Items(0)->SetShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    // The first press accounts for this one; the second press must reach only the new carrier, so
    // both counters end at 1.
    EXPECT_EQ(find.Count, 1);
    EXPECT_EQ(findInDatabase.Count, 1);
}

TEST_F(DXBarsTest, ASeparatorStartsAGroupAndTheFirstEntryNever)
{
    // The main menu and a popup are filled from the same description and must group their entries
    // alike.
    for (const QString &prefix : {QStringLiteral("bar_MainMenu"), PopupPrefix(PopupA)}) {
        EXPECT_FALSE(Item(prefix + QStringLiteral("_miFile"))->BeginGroup());
        EXPECT_FALSE(Item(prefix + QStringLiteral("_miOpen"))->BeginGroup());
        EXPECT_TRUE(Item(prefix + QStringLiteral("_miSave"))->BeginGroup());
        EXPECT_FALSE(Item(prefix + QStringLiteral("_miFileReopen"))->BeginGroup());
    }
    // The group shows as a line between Open and Save.
    QMenu *file = Item(QStringLiteral("bar_MainMenu_miFile"))->menu();
    ASSERT_NE(file, nullptr);
    const QList<QAction *> links = file->actions();
    // The line is an action of its own in the menu, so Open, the line and Save take places 0 to 2,
    // which must exist before at() may read them.
    ASSERT_GE(links.size(), 3);
    EXPECT_EQ(links.at(0)->objectName(), QStringLiteral("bar_MainMenu_miOpen"));
    EXPECT_TRUE(links.at(1)->isSeparator());
    EXPECT_EQ(links.at(2)->objectName(), QStringLiteral("bar_MainMenu_miSave"));
    // A sub-menu without children is still one.
    EXPECT_TRUE(Item(QStringLiteral("bar_MainMenu_miFileReopen"))->IsSubItem());
}

TEST_F(DXBarsTest, TheRecentListShowsTenFilesAndOpensTheOneClicked)
{
    TDXRecentSource source;
    QStringList files;
    for (int i = 1; i <= 12; ++i)
        files << QStringLiteral("/data/db%1 & co.sqlite").arg(i);
    // Written before the list is attached, so the list has to read the current value when it is
    // attached and cannot wait for an announcement.
    source.SetRecentDatabases(files);
    QStringList opened;
    // The item is named by the end of its name, because the part in front differs from menu to
    // menu: "bar_MainMenu" here, "pmA_" and a number in a popup.
    AttachRecentFilesList(Manager(), QStringLiteral("_miFileReopen"),
                          [&opened](const QString &file) { opened << file; }, &source,
                          QStringLiteral("RecentDatabases"));

    auto *list = Item(QStringLiteral("bar_MainMenu_miFileReopen"))->menu()->findChild<TJorvRecentFilesList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->EntryActions().size(), 10);
    // Entry 2 is the third file, db3. A single "&" in an action's text marks a shortcut letter, so
    // it is doubled for display, while the callback below gets the path as it was stored.
    EXPECT_EQ(list->EntryActions().at(2)->text(), QStringLiteral("/data/db3 && co.sqlite"));
    list->EntryActions().at(2)->trigger();
    EXPECT_EQ(opened, QStringList{files.at(2)});

    // This write reaches the list through the source's announcement. The same list object is
    // refreshed, and the empty name still takes up an entry.
    source.SetRecentDatabases({QStringLiteral("/data/only.sqlite"), QString()});
    ASSERT_EQ(list->EntryActions().size(), 2);
    list->EntryActions().at(1)->trigger();
    EXPECT_EQ(opened.size(), 1) << "an empty entry opens nothing";
}

TEST_F(DXBarsTest, RecentFilesRefuseAnItemThatIsNoSubMenu)
{
    TDXRecentSource source;
    // miHelp is a plain entry without a sub-menu to put files in. The call has to fail while
    // attaching, so the empty callback is never used.
    EXPECT_THROW(AttachRecentFilesList(PopupA, QStringLiteral("_miHelp"), {}, &source,
                                       QStringLiteral("RecentDatabases")),
                 System::EInvalidCast);
}

TEST_F(DXBarsTest, TheToolbarSettingShowsAndHidesEveryToolbar)
{
    // Two bars come from the top-level entries tbFile and tbEdit. Without this check the loops
    // below would pass on an empty list.
    ASSERT_EQ(Manager()->ToolBars().size(), 2);
    DXSettings().SetShowToolbar(false);
    // The form is never shown in this test, so isVisible would be false in either case; isHidden
    // tells whether the bar itself was hidden.
    for (TJorvToolBar *bar : Manager()->ToolBars())
        EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();
    DXSettings().SetShowToolbar(true);
    for (TJorvToolBar *bar : Manager()->ToolBars())
        EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
    EXPECT_FALSE(Manager()->ToolBars().at(0)->isMovable());
    EXPECT_FALSE(Manager()->ToolBars().at(0)->isFloatable());
}

// A description with one entry that cannot be bound, and the exact failure text it has to produce.
struct TDXDescriptionErrorCase
{
    const char *Name;
    // Chooses which description receives the faulty entry: the toolbars if true, the menu if
    // false.
    bool InToolbar;
    const char *ParentName;
    const char *ActionName;
    const char *Failure;
};

class DXDescriptionErrorTest : public testing::TestWithParam<TDXDescriptionErrorCase>
{};

TEST_P(DXDescriptionErrorTest, FailsWithWhatIsMissing)
{
    const TDXDescriptionErrorCase &c = GetParam();
    QDialog form;
    TJorvActionList actions;
    // acOpen is the one action that exists, so a case naming acX fails on the action, and a case
    // naming acOpen gets past that to the missing bar.
    actions.Add(QStringLiteral("acOpen"), QStringLiteral("Open"), {});
    TJorvMenu menu;
    TJorvMenu toolbars;
    toolbars.Add(QStringLiteral("tbFile"), {}, {}, QStringLiteral("File"));
    TJorvMenu &target = c.InToolbar ? toolbars : menu;
    // The toolbar description's parent need not exist as an entry for the bar to be missing.
    if (c.InToolbar && QString::fromLatin1(c.ParentName) == QLatin1String("tbMissing"))
        toolbars.Add(QStringLiteral("tbMissing"), QStringLiteral("tbFile"), {}, {});
    target.Add(QStringLiteral("miX"), QString::fromLatin1(c.ParentName), QString::fromLatin1(c.ActionName), {});
    // Caught by hand because the failure text is compared as well as the type. ADD_FAILURE covers
    // a binding that wrongly succeeds, which would otherwise pass unnoticed.
    try {
        BindActionsToBarManager(&actions, &menu, &toolbars, &form);
        ADD_FAILURE() << "no failure";
    } catch (const System::EAssertionFailed &e) {
        EXPECT_EQ(e.Failure(), QString::fromLatin1(c.Failure));
    }
}

// In the Toolbar case tbMissing is added beneath tbFile, so it exists as an entry but is no bar.
// miX names it as parent and its action is found, so the failure is "Bar not found: tbMissing".
INSTANTIATE_TEST_SUITE_P(
    DX, DXDescriptionErrorTest,
    testing::Values(TDXDescriptionErrorCase{"MenuAction", false, "", "acX", "Action not found: acX"},
                    TDXDescriptionErrorCase{"ToolbarAction", true, "tbFile", "acX", "Action not found: acX"},
                    TDXDescriptionErrorCase{"Toolbar", true, "tbMissing", "acOpen", "Bar not found: tbMissing"}),
    [](const testing::TestParamInfo<TDXDescriptionErrorCase> &info) { return std::string(info.param.Name); });

TEST(DXBarStyles, FiveStylesComeFirstThenTheSkinsSorted)
{
    const QStringList names = GetBarStyleNames();
    // The number of names after the first five is left open, and the comparison below covers just
    // those five places.
    ASSERT_GE(names.size(), 5);
    EXPECT_EQ(names.mid(0, 5), (QStringList{QStringLiteral("Flat"), QStringLiteral("Standard"),
                                           QStringLiteral("Ultra Flat"), QStringLiteral("Office"),
                                           QStringLiteral("Native")}));
}

} // namespace

#include "DXTest.moc"

// Glyphs come from the resources at the bars' two sizes; a shipped hot form is taken,
// missing disabled forms are derived, and a glyph missing at one size fails as the
// image tools fail.
TEST(DXGlyphsTest, ItemsTakeTheirGlyphsAtBothSizesWithShippedOrDerivedStates)
{
    // This test has no fixture, so it registers the settings service itself; if an earlier test
    // already has, the call does nothing.
    RegisterDXSettingsOnce();
    QDialog form;
    TJorvActionList actions;
    actions.Add(QStringLiteral("acGlyph"), QStringLiteral("Glyph"), QStringLiteral("pngDXGlyph"));
    TJorvMenu menu;
    menu.AddSubItem(QStringLiteral("miFile"), {}, QStringLiteral("File"));
    menu.Add(QStringLiteral("miGlyph"), QStringLiteral("miFile"), QStringLiteral("acGlyph"), {});
    TJorvMenu toolbars;
    toolbars.Add(QStringLiteral("tbFile"), {}, {}, QStringLiteral("File"));
    toolbars.Add(QStringLiteral("tbGlyph"), QStringLiteral("tbFile"), QStringLiteral("acGlyph"), {});
    BindActionsToBarManager(&actions, &menu, &toolbars, &form);

    auto *manager = form.findChild<TJorvBarManager *>(QStringLiteral("BarManager"));
    ASSERT_NE(manager, nullptr);
    const TBarImageLists &lists = manager->Images();
    // The lists hold one entry per item that shows a glyph, not per action: acGlyph appears twice,
    // while miFile and tbFile have no image. The menu is filled first, so its item is 0 and the
    // button is 1.
    ASSERT_EQ(lists.Normal.size(), 2); // the menu item and the button
    const std::shared_ptr<IImageTools> tools = ImageTools();
    QImage shippedHot;
    // The resource name is the image name followed by the size and a letter for the state, so this
    // is the hot form at 16 pixels.
    tools->LoadBitmapFromRCData(shippedHot, QStringLiteral("pngDXGlyph_16_h"));
    QImage derivedDisabled;
    // The expected image is made with the same tool from the normal glyph in the list, so the test
    // holds whatever the exact look of a disabled glyph is.
    tools->MakeDisabled(lists.Normal.at(0), derivedDisabled);
    EXPECT_EQ(lists.Normal.at(0).size(), QSize(lists.SmallSize, lists.SmallSize));
    EXPECT_EQ(lists.Large.at(0).size(), QSize(24, 24));
    EXPECT_EQ(lists.Hot.at(0), shippedHot);
    EXPECT_EQ(lists.Disabled.at(0), derivedDisabled);
    auto *button = form.findChild<TJorvBarItem *>(QStringLiteral("tbitem_tbGlyph"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ImageIndex(), 1);
    // The button's icon carries both sizes at once, so switching between large and small icons
    // needs no new icon.
    EXPECT_TRUE(button->icon().availableSizes().contains(QSize(24, 24)));
    EXPECT_TRUE(button->icon().availableSizes().contains(QSize(16, 16)));

    QDialog other;
    TJorvActionList plain;
    plain.Add(QStringLiteral("acPlain"), QStringLiteral("Plain"), QStringLiteral("pngImageToolsPlain"));
    TJorvMenu plainMenu;
    plainMenu.AddSubItem(QStringLiteral("miFile"), {}, QStringLiteral("File"));
    plainMenu.Add(QStringLiteral("miPlain"), QStringLiteral("miFile"), QStringLiteral("acPlain"), {});
    // Empty but not null, so the failure below can come only from the glyph of the menu entry.
    TJorvMenu noToolbars;
    // The missing glyph has to surface as an exception from the binding itself and not as an item
    // without a picture.
    EXPECT_THROW(BindActionsToBarManager(&plain, &plainMenu, &noToolbars, &other), EResNotFound);
}
