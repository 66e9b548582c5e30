// The events and properties that the main window, the page factories and the pages
// bind by name, on one form that holds every wrapper that publishes them: bound through
// the process-wide bindings as the binding tables bind them, then driven as the user
// drives them (offscreen).

#include "QtPrinters.h"

#include "Binding/Action.h"
#include "Binding/Converters.h"
#include "Binding/Exceptions.h"
#include "Binding/Properties.h"
#include "Controls/ControlEvents.h"
#include "Controls/DockLayout.h"
#include "Controls/GroupBox.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/Splitter.h"
#include "Controls/SynMemo.h"
#include "Controls/TreeList.h"
#include "System/NotifyProperty.h"
#include "UI/DX.h"
#include "UI/FormPlacement.h"
#include "UI/Graphics.h"

#include <QMenuBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

using namespace Jorv;
using namespace Jorv::Controls;

namespace {

// What the settings and view models publish for these bindings.
class TWrapperSource : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int PaneHeight READ PaneHeight WRITE SetPaneHeight)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(bool ShowToolbar READ ShowToolbar WRITE SetShowToolbar)
    Q_PROPERTY(bool LargeToolbarIcons READ LargeToolbarIcons WRITE SetLargeToolbarIcons)
    Q_PROPERTY(Jorv::UI::TFont *EditorFont READ EditorFont)
    Q_PROPERTY(Jorv::UI::TFont *MenuFont READ MenuFont)

public:
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value) { set(FCaption, value, "Caption"); }
    int Tag() const { return FTag; }
    void SetTag(int value) { set(FTag, value, "Tag"); }
    int PaneHeight() const { return FPaneHeight; }
    void SetPaneHeight(int value) { set(FPaneHeight, value, "PaneHeight"); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { set(FWordWrap, value, "WordWrap"); }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value) { set(FTabWidth, value, "TabWidth"); }
    bool ShowToolbar() const { return FShowToolbar; }
    void SetShowToolbar(bool value) { set(FShowToolbar, value, "ShowToolbar"); }
    bool LargeToolbarIcons() const { return FLargeToolbarIcons; }
    void SetLargeToolbarIcons(bool value) { set(FLargeToolbarIcons, value, "LargeToolbarIcons"); }
    // The source owns both fonts and publishes them without a setter. A change inside a font
    // object therefore does not pass through set below.
    UI::TFont *EditorFont() const { return FEditorFont.get(); }
    UI::TFont *MenuFont() const { return FMenuFont.get(); }

private:
    // Notifies only on a real change, which also ends the round trip when two properties are bound
    // to each other. The field is assigned first, so that a binding that reads the property during
    // the notification gets the new value. The name has to match the Q_PROPERTY.
    template <class T>
    void set(T &field, const T &value, const char *name)
    {
        if (field == value)
            return;
        field = value;
        NotifyPropertyChanged(QString::fromLatin1(name));
    }

    // The tests look for these starting values on the controls, such as 77 for the pane heights
    // and 7 for the tab width.
    QString FCaption = QStringLiteral("Bound caption");
    int FTag = 1;
    int FPaneHeight = 77;
    bool FWordWrap = true;
    int FTabWidth = 7;
    bool FShowToolbar = true;
    bool FLargeToolbarIcons = false;
    std::unique_ptr<UI::TFont> FEditorFont = std::make_unique<UI::TFont>();
    std::unique_ptr<UI::TFont> FMenuFont = std::make_unique<UI::TFont>();
};

// The handlers, as a view model publishes them: each call is logged with the sender's
// name, and the vetoes answer as the test sets them.
class TWrapperHandlers : public QObject
{
    Q_OBJECT

public:
    // The bindings find these methods by name through the meta-object, which is why they are
    // invokable. The parameter list has to fit the event: this one suits events that pass just a
    // sender.
    Q_INVOKABLE void Notified(QObject *sender) { log(QStringLiteral("Notified"), sender); }
    Q_INVOKABLE void Shown(QObject *sender) { log(QStringLiteral("Shown"), sender); }
    Q_INVOKABLE void Resized(QObject *sender) { log(QStringLiteral("Resized"), sender); }
    // The answer goes back through the reference. The call is logged before it is answered, so a
    // refused close shows in Calls as well.
    Q_INVOKABLE void CloseQuery(QObject *sender, bool &canClose)
    {
        log(QStringLiteral("CloseQuery"), sender);
        canClose = AllowClose;
    }
    Q_INVOKABLE void Closing(QObject *sender, Jorv::System::TCloseAction &action)
    {
        log(QStringLiteral("Closing"), sender);
        action = CloseAction;
    }
    // Logs the page that is about to open, as in "PageChanging:Pages SheetDDL", before it answers
    // with AllowPageChange.
    Q_INVOKABLE void PageChanging(QObject *sender, QObject *newPage, bool &allowChange)
    {
        log(QStringLiteral("PageChanging"), sender, newPage ? newPage->objectName() : QString());
        allowChange = AllowPageChange;
    }
    // Turns the reported position back into a tab, which also checks that the coordinates fit
    // TabSheetAt. A left press on the third tab logs "MouseDown:Pages 0 SheetDDL"; a right press
    // beside the tabs logs "MouseDown:Pages 1 none".
    Q_INVOKABLE void MouseDown(QObject *sender, Jorv::Controls::TMouseButton button,
                               Jorv::Controls::TShiftState, int x, int y)
    {
        auto *control = qobject_cast<TJorvPageControl *>(sender);
        const TJorvTabSheet *sheet = control ? control->TabSheetAt(QPoint(x, y)) : nullptr;
        log(QStringLiteral("MouseDown"), sender,
            QString::number(button) + u' ' + (sheet ? sheet->objectName() : QStringLiteral("none")));
    }
    // Logs the move from node to node, as in "main > temp", with "none" for a missing node on
    // either side.
    Q_INVOKABLE void FocusedNodeChanged(QObject *sender, QTreeWidgetItem *previous, QTreeWidgetItem *focused)
    {
        log(QStringLiteral("FocusedNodeChanged"), sender,
            (previous ? previous->text(0) : QStringLiteral("none")) + QStringLiteral(" > ")
                + (focused ? focused->text(0) : QStringLiteral("none")));
    }
    // Asks the tree for the hit node while the drop is still being handled, and logs source and
    // target together, as in "Grid on aux".
    Q_INVOKABLE void Dropped(QObject *sender, QObject *source, int, int)
    {
        auto *tree = qobject_cast<TJorvTreeList *>(sender);
        const QTreeWidgetItem *hit = tree ? tree->HitNode() : nullptr;
        log(QStringLiteral("Dropped"), sender,
            (source ? source->objectName() : QStringLiteral("none")) + QStringLiteral(" on ")
                + (hit ? hit->text(0) : QStringLiteral("none")));
    }

    // The lines in the order the calls came in; tests clear it between steps. The three fields
    // after it are the answers, which by default allow everything and hide a closed form.
    QStringList Calls;
    bool AllowClose = true;
    bool AllowPageChange = true;
    System::TCloseAction CloseAction = System::caHide;

    // Adds the colon itself, so it takes the bare method name: "Closing" finds "Closing:MainForm".
    // The match is by substring.
    QStringList CallsOf(const QString &method) const { return Calls.filter(method + u':'); }

private:
    // Writes "method:sender", followed by a space and the detail if there is one. The expected
    // strings in the tests spell out this format, so a change here has to be made there too.
    void log(const QString &method, QObject *sender, const QString &detail = {})
    {
        QString line = method + u':' + (sender ? sender->objectName() : QStringLiteral("?"));
        if (!detail.isEmpty())
            line += u' ' + detail;
        Calls << line;
    }
};

// One row of the binding table: a source's event and the handler's method.
struct TEventRow
{
    const char *source;
    const char *event;
    const char *method;
};

// One row of the property table: the source's property and the control's.
struct TPropertyRow
{
    const char *sourceProperty;
    const char *target;
    const char *targetProperty;
};

// The form of the main window in small: bars, a popup menu, a tree with a splitter on the
// left, a group box and a panel at the bottom, and a page control filling the rest
// with an SQL editor on its first page.
class WrapperBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The controls made below have the form or one of its pages as parent and go with it. The
        // fixture's raw pointers to them are therefore valid only until TearDown resets the form.
        form = std::make_unique<UI::TJorvForm>();
        form->setObjectName(QStringLiteral("MainForm"));
        form->SetPersistPlacement(false);
        form->resize(640, 480);
        auto *dock = new TDockLayout(form.get());

        bars = UI::GetBarManager(form.get());
        bars->AddMainMenuBar(QStringLiteral("bar_MainMenu"), QStringLiteral("Main Menu"));
        toolbar = bars->AddToolBar(QStringLiteral("bar_Main"), QStringLiteral("Main"));
        popup = new UI::TJorvPopupMenu(form.get());
        popup->setObjectName(QStringLiteral("TreePopupMenu"));
        popup->addAction(QStringLiteral("Copy"));

        tree = new TJorvTreeList(form.get());
        // The object names set in here are what the binding tables look up and what the log
        // prints, so they have to agree with both.
        tree->setObjectName(QStringLiteral("Tree"));
        tree->resize(150, 100);
        // The row order counts: a step down from main reaches temp, and the third row, aux, is the
        // target of the double click and of the drop.
        for (const char *name : {"main", "temp", "aux"})
            tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(name)}));
        splitter = new TJorvSplitter(form.get());
        splitter->setObjectName(QStringLiteral("TreeSplitter"));
        splitter->SetAlign(alLeft);
        group = new TJorvGroupBox(form.get());
        group->setObjectName(QStringLiteral("Group"));
        group->SetAutoSize(false);
        group->resize(100, 60);
        panel = new TJorvPanel(form.get());
        panel->setObjectName(QStringLiteral("ResultsPanel"));
        panel->resize(100, 50);
        pages = new TJorvPageControl(form.get());
        pages->setObjectName(QStringLiteral("Pages"));
        for (const char *name : {"SQL", "Data", "DDL"}) {
            TJorvTabSheet *sheet = pages->AddTab(QString::fromLatin1(name));
            // Gives SheetSQL, SheetData and SheetDDL, the names used in the property table and in
            // the expected calls.
            sheet->setObjectName(QStringLiteral("Sheet") + QString::fromLatin1(name));
        }
        memo = new TJorvSynMemo(pages->widget(0));
        memo->setObjectName(QStringLiteral("Editor"));

        dock->AddControl(tree, alLeft);
        dock->AddControl(splitter, alLeft);
        dock->AddControl(group, alBottom);
        dock->AddControl(panel, alBottom);
        dock->AddControl(pages, alClient);
        handlers.setObjectName(QStringLiteral("Handlers"));
    }

    // The binding objects are shared by the whole process and outlive the fixture. The bindings go
    // first, while the controls they point to still exist, and the form after them.
    void TearDown() override
    {
        Binding::PropertyBinding().RemoveBindingsForObject(&source);
        Binding::ActionBinding().RemoveBindingsForObject(&handlers);
        form.reset();
    }

    // findChild looks at descendants only, so the form itself has to be answered by hand, and the
    // bar manager is returned from its member. An unknown name gives null, which BindEverything
    // checks for.
    QObject *object(const char *name)
    {
        const QString wanted = QString::fromLatin1(name);
        if (wanted == QLatin1String("MainForm"))
            return form.get();
        if (wanted == QLatin1String("BarManager"))
            return bars;
        return form->findChild<QObject *>(wanted);
    }

    // The binding table of the shell and the pages, events first.
    void BindEverything()
    {
        // Several events share the Notified and Resized handlers, so the log tells them apart by
        // the sender's name. Two events of one sender on one handler, as with the popup menu, give
        // identical lines.
        const TEventRow events[] = {
            {"MainForm", "OnCloseQuery", "CloseQuery"},
            {"MainForm", "OnClose", "Closing"},
            {"MainForm", "OnShow", "Shown"},
            {"MainForm", "OnResize", "Resized"},
            {"TreePopupMenu", "OnPopup", "Notified"},
            {"TreePopupMenu", "OnCloseUp", "Notified"},
            {"Pages", "OnChange", "Notified"},
            {"Pages", "onchanging", "PageChanging"}, // names bind without case
            {"Pages", "OnMouseDown", "MouseDown"},
            {"TreeSplitter", "OnMoved", "Notified"},
            {"Tree", "OnFocusedNodeChanged", "FocusedNodeChanged"},
            {"Tree", "OnDblClick", "Notified"},
            {"Tree", "OnDragDrop", "Dropped"},
            {"Group", "OnResize", "Resized"},
            {"ResultsPanel", "OnResize", "Resized"},
            {"Pages", "OnResize", "Resized"},
            {"Tree", "OnResize", "Resized"},
        };
        for (const TEventRow &row : events) {
            SCOPED_TRACE(std::string(row.source) + "." + row.event);
            QObject *const eventSource = object(row.source);
            // ASSERT returns from the current function only: a missing object ends BindEverything,
            // and the test that called it goes on.
            ASSERT_NE(eventSource, nullptr);
            EXPECT_NO_THROW(Binding::ActionBinding().Add(eventSource, QString::fromLatin1(row.event),
                                                         &handlers, QString::fromLatin1(row.method)));
        }
        // One source property may feed several controls: Caption goes to the form's title and to
        // the Data tab, MenuFont to the popup menu and the bars. Adding a binding also copies the
        // current value at once, which the first test relies on when it checks the controls
        // without changing the source.
        const TPropertyRow properties[] = {
            {"Caption", "MainForm", "Caption"},
            {"Caption", "SheetData", "Caption"},
            {"Tag", "SheetData", "Tag"},
            {"PaneHeight", "Group", "Height"},
            {"PaneHeight", "ResultsPanel", "Height"},
            {"PaneHeight", "Pages", "Height"},
            {"PaneHeight", "Tree", "Height"},
            {"WordWrap", "Editor", "WordWrap"},
            {"TabWidth", "Editor", "TabWidth"},
            {"ShowToolbar", "bar_Main", "Visible"},
            {"LargeToolbarIcons", "BarManager", "LargeIcons"},
            {"EditorFont", "Editor", "Font"},
            {"MenuFont", "TreePopupMenu", "Font"},
            {"MenuFont", "BarManager", "Font"},
        };
        for (const TPropertyRow &row : properties) {
            SCOPED_TRACE(std::string(row.sourceProperty) + " > " + row.target + "." + row.targetProperty);
            QObject *const target = object(row.target);
            ASSERT_NE(target, nullptr);
            EXPECT_NO_THROW(Binding::PropertyBinding().Add(&source, QString::fromLatin1(row.sourceProperty),
                                                           target, QString::fromLatin1(row.targetProperty)));
        }
    }

    // To be called after BindEverything. Binding and first showing can fire events such as OnShow
    // and OnResize; clearing the log afterwards leaves the tests with the calls they cause
    // themselves.
    void Show()
    {
        form->show();
        // Mouse tests need a window that is on screen and laid out, since they compute their
        // positions from tab and row rectangles.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        handlers.Calls.clear();
    }

    // In the tab bar's own coordinates, so the mouse events have to be sent to the tab bar and not
    // to the page control.
    QPoint TabCentre(int index) const { return pages->tabBar()->tabRect(index).center(); }

    TWrapperSource source;
    TWrapperHandlers handlers;
    std::unique_ptr<UI::TJorvForm> form;
    UI::TJorvBarManager *bars = nullptr;
    UI::TJorvToolBar *toolbar = nullptr;
    UI::TJorvPopupMenu *popup = nullptr;
    TJorvTreeList *tree = nullptr;
    TJorvSplitter *splitter = nullptr;
    TJorvGroupBox *group = nullptr;
    TJorvPanel *panel = nullptr;
    TJorvPageControl *pages = nullptr;
    TJorvSynMemo *memo = nullptr;
};

// Checks three things in turn: the values copied when the bindings are made, the heights once the
// form is laid out, and the changes that follow later through the source's notifications.
TEST_F(WrapperBindingsTest, EveryEventAndPropertyBindsByNameAndTakesTheSourcesValue)
{
    // The fonts are filled in before the bindings are made, so the controls receive them with the
    // first copy.
    source.EditorFont()->SetName(QStringLiteral("DejaVu Sans Mono"));
    source.EditorFont()->SetSize(13);
    source.MenuFont()->SetName(QStringLiteral("DejaVu Serif"));
    source.MenuFont()->SetSize(11);
    BindEverything();

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Bound caption"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Bound caption"));
    EXPECT_EQ(qobject_cast<TJorvTabSheet *>(pages->widget(1))->Tag(), 1);
    EXPECT_TRUE(memo->WordWrap());
    EXPECT_EQ(memo->tabWidth(), 7);
    EXPECT_EQ(memo->font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(memo->font().pointSize(), 13);
    EXPECT_EQ(popup->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(bars->MainMenuBar()->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(toolbar->font().family(), QStringLiteral("DejaVu Serif"));

    Show();
    // A stored pane height is the height the pane is laid out with.
    EXPECT_EQ(group->height(), 77);
    EXPECT_EQ(panel->height(), 77);
    // Goes through the source's set, whose notification makes the bindings copy the new height to
    // both panes without another call.
    source.SetPaneHeight(90);
    EXPECT_EQ(group->height(), 90);
    EXPECT_EQ(panel->height(), 90);
    source.SetCaption(QStringLiteral("Renamed"));
    EXPECT_EQ(qobject_cast<TJorvTabSheet *>(pages->widget(1))->Caption(), QStringLiteral("Renamed"));
    source.SetWordWrap(false);
    EXPECT_FALSE(memo->WordWrap());
    source.EditorFont()->SetSize(15);
    // The size was changed inside the font object, past the source's own setters. ComponentChange
    // has the bindings of this source copy their values again, and the editor's font follows to 15
    // points.
    Binding::PropertyBinding().ComponentChange(&source);
    EXPECT_EQ(memo->font().pointSize(), 15);
}

// The one font converter also copies a control's font into a font object.
TEST_F(WrapperBindingsTest, AControlsFontGoesIntoAFontObject)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(12);
    font.setBold(true);
    group->setFont(font);
    // The usual direction is turned round: the control is the source here. MenuFont has no setter,
    // so the values must be written into the font object that is already there, and the same
    // object is read afterwards.
    Binding::PropertyBinding().Add(group, QStringLiteral("Font"), &source, QStringLiteral("MenuFont"));
    EXPECT_EQ(source.MenuFont()->Name(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(source.MenuFont()->Size(), 12);
    EXPECT_TRUE(source.MenuFont()->Style().testFlag(UI::TFont::fsBold));
}

// Three kinds of mismatch: an event the page control does not publish, a handler whose parameters
// do not fit the event, and a property the splitter does not have. Each must throw when the
// binding is added rather than fail later when the event fires.
TEST_F(WrapperBindingsTest, NamesThatDoNotExistOrDoNotFitRaiseBindingErrors)
{
    EXPECT_THROW(Binding::ActionBinding().Add(pages, QStringLiteral("OnTabClick"), &handlers,
                                              QStringLiteral("Notified")),
                 Binding::EBindingException);
    // A notify handler cannot take the veto of a page change.
    EXPECT_THROW(Binding::ActionBinding().Add(pages, QStringLiteral("OnChanging"), &handlers,
                                              QStringLiteral("Notified")),
                 Binding::EBindingException);
    EXPECT_THROW(Binding::PropertyBinding().Add(&source, QStringLiteral("Caption"), splitter,
                                                QStringLiteral("Caption")),
                 Binding::EBindingException);
}

TEST_F(WrapperBindingsTest, ATabClickChangesThePageOnceAndReportsThePressedTab)
{
    BindEverything();
    Show();
    // One click must give exactly one question, naming the page to come, one press report, and one
    // change. Pages has just OnChange bound to Notified, so the last filter counts page changes
    // alone.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, TabCentre(2));

    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("PageChanging")),
              QStringList{QStringLiteral("PageChanging:Pages SheetDDL")});
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("MouseDown")),
              QStringList{QStringLiteral("MouseDown:Pages 0 SheetDDL")});
    EXPECT_EQ(handlers.Calls.filter(QStringLiteral("Notified:Pages")).size(), 1);
}

TEST_F(WrapperBindingsTest, AVetoedPageChangeLeavesThePageByMouseKeyAndWheel)
{
    BindEverything();
    Show();
    // Set after Show, so that the form comes up in its normal state with the first page open.
    handlers.AllowPageChange = false;

    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, TabCentre(1));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("SheetSQL"));

    pages->tabBar()->setFocus();
    QTest::keyClick(pages->tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 0);
    // The tab bar is checked as well as the pages: after a veto the marked tab must not run ahead
    // of the page that is shown.
    EXPECT_EQ(pages->tabBar()->currentIndex(), 0);

    // One question for the click and one for the key: a refused change is not asked about again,
    // and OnChange does not fire for it.
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("PageChanging")).size(), 2);
    EXPECT_TRUE(handlers.Calls.filter(QStringLiteral("Notified:Pages")).isEmpty());

    // Allowed, the same key turns the page once.
    handlers.AllowPageChange = true;
    // The refused attempts have left the page at 0, so a single step to the right ends on page 1.
    QTest::keyClick(pages->tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->currentWidget(), pages->widget(1));
    EXPECT_EQ(handlers.Calls.filter(QStringLiteral("Notified:Pages")).size(), 1);
}

TEST_F(WrapperBindingsTest, APressBesideTheTabsReportsNoTab)
{
    BindEverything();
    Show();
    const QRect last = pages->tabBar()->tabRect(2);
    // Twenty pixels to the right of the last tab, level with its middle, where TabSheetAt finds no
    // sheet. The press is still reported, with "none" for the tab, and the page stays.
    const QPoint beyond(last.right() + 20, last.center().y());
    QTest::mousePress(pages->tabBar(), Qt::RightButton, {}, beyond);
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("MouseDown")),
              QStringList{QStringLiteral("MouseDown:Pages 1 none")});
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(WrapperBindingsTest, ASplitterDragReportsOneMoveAfterTheHandleIsLetGo)
{
    BindEverything();
    Show();
    const int before = tree->width();
    // The points are kept in screen coordinates and mapped back for each event. The splitter may
    // move under the mouse during the drag, and a fixed local point would then mean another place
    // on the screen.
    const QPoint start = splitter->mapToGlobal(splitter->rect().center());
    QTest::mousePress(splitter, Qt::LeftButton, {}, splitter->mapFromGlobal(start));
    QTest::mouseMove(splitter, splitter->mapFromGlobal(start + QPoint(30, 0)));
    EXPECT_TRUE(handlers.CallsOf(QStringLiteral("Notified:TreeSplitter")).isEmpty());
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, splitter->mapFromGlobal(start + QPoint(40, 0)));

    // The release point decides: the last move was at +30, but the button came up at +40, so the
    // tree grows by 40.
    EXPECT_EQ(tree->width(), before + 40);
    EXPECT_EQ(handlers.Calls.filter(QStringLiteral("Notified:TreeSplitter")).size(), 1);
}

TEST_F(WrapperBindingsTest, ATreeFocusMoveReportsThePreviousAndTheNewNodeOnce)
{
    BindEverything();
    // The starting node is chosen before Show, which clears the log, so this first focus change is
    // not among the calls compared below.
    tree->setCurrentItem(tree->topLevelItem(0));
    Show();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);

    EXPECT_EQ(handlers.CallsOf(QStringLiteral("FocusedNodeChanged")),
              QStringList{QStringLiteral("FocusedNodeChanged:Tree main > temp")});

    // visualItemRect answers in the coordinates of the tree's viewport, so the double click goes
    // to the viewport and not to the tree itself.
    const QRect row = tree->visualItemRect(tree->topLevelItem(2));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    // The filter also fits TreeSplitter and TreePopupMenu, but neither is used in this test, so
    // the one line found is the double click.
    EXPECT_EQ(handlers.Calls.filter(QStringLiteral("Notified:Tree")).size(), 1);
}

TEST_F(WrapperBindingsTest, ADropIsReportedWithTheNodeUnderIt)
{
    BindEverything();
    Show();
    // Qt names a drop's source only for a drag of its own; one from another control is
    // handed in as the drag machinery hands it.
    QWidget origin(form.get());
    origin.setObjectName(QStringLiteral("Grid"));
    tree->setCurrentItem(tree->topLevelItem(0));
    // The drop point is the middle of the third row, so the hit node is aux, while the current
    // node was set to main. That keeps the two apart: the report must name aux and the focus must
    // stay on main.
    tree->DragDrop(&origin, tree->visualItemRect(tree->topLevelItem(2)).center());

    EXPECT_EQ(handlers.CallsOf(QStringLiteral("Dropped")), QStringList{QStringLiteral("Dropped:Tree Grid on aux")});
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)); // a foreign drop moves no focus
    // A drop from another control is only reported; the tree neither adds nor removes a node for
    // it.
    EXPECT_EQ(tree->topLevelItemCount(), 3);
}

// Binds this one event and does not show the form, so the whole log can be compared. The second
// call with true changes nothing and must add no line; going back to false is the second change.
TEST_F(WrapperBindingsTest, LargeIconsRaiseTheirChangeOnceAChange)
{
    Binding::ActionBinding().Add(bars, QStringLiteral("OnLargeIconsChange"), &handlers, QStringLiteral("Notified"));
    bars->SetLargeIcons(true);
    bars->SetLargeIcons(true);
    EXPECT_EQ(handlers.Calls, QStringList{QStringLiteral("Notified:BarManager")});
    EXPECT_EQ(toolbar->iconSize(), QSize(bars->Images().LargeSize, bars->Images().LargeSize));
    bars->SetLargeIcons(false);
    EXPECT_EQ(handlers.Calls.size(), 2);
}

// The setting follows the bar manager's flag through its change event, and back.
TEST_F(WrapperBindingsTest, LargeIconsAndTheirSettingFollowEachOther)
{
    BindEverything();
    // BindEverything has bound the setting to the manager; this adds the way back and names the
    // event that tells of a change. The two do not chase each other, because an equal value is not
    // announced on either side: set returns early, and SetLargeIcons raises its event just for a
    // change.
    Binding::PropertyBinding().Add(bars, QStringLiteral("LargeIcons"), &source, QStringLiteral("LargeToolbarIcons"),
                                   QStringLiteral("OnLargeIconsChange"));
    bars->SetLargeIcons(true);
    EXPECT_TRUE(source.LargeToolbarIcons());
    source.SetLargeToolbarIcons(false);
    EXPECT_FALSE(bars->LargeIcons());
}

TEST_F(WrapperBindingsTest, APopupMenuReportsItsShowingAndItsClosing)
{
    BindEverything();
    Show();
    // popup returns while the menu is still open, unlike exec, so the test can check it and then
    // hide it itself.
    popup->popup(form->mapToGlobal(QPoint(50, 50)));
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("Notified")), QStringList{QStringLiteral("Notified:TreePopupMenu")});
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    // OnPopup and OnCloseUp are bound to the same handler, so showing and closing leave the same
    // line twice.
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("Notified")), QStringList(2, QStringLiteral("Notified:TreePopupMenu")));
}

// Goes through the outcomes in turn: the question refuses, the question allows but the action is
// caNone, and both let the form go. OnClose may be called only after OnCloseQuery has agreed.
TEST_F(WrapperBindingsTest, CloseQueryKeepsTheFormOpenAndOnCloseChoosesItsFate)
{
    BindEverything();
    Show();
    handlers.AllowClose = false;
    form->close();
    EXPECT_TRUE(form->isVisible());
    // Accepting the form asks the same question as closing it, so there are two queries, and
    // neither gets as far as OnClose.
    form->accept();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("CloseQuery")), QStringList(2, QStringLiteral("CloseQuery:MainForm")));
    EXPECT_TRUE(handlers.CallsOf(QStringLiteral("Closing")).isEmpty());

    handlers.Calls.clear();
    handlers.AllowClose = true;
    // With caNone the form stays open although the question allowed the close, so the action has
    // the last word.
    handlers.CloseAction = System::caNone;
    form->close();
    EXPECT_TRUE(form->isVisible());
    const QStringList askedThenClosing{QStringLiteral("CloseQuery:MainForm"), QStringLiteral("Closing:MainForm")};
    // The first filter keeps the form's lines and the second those beginning with C, which drops
    // Resized and Shown. Comparing the list checks the order as well: the question first, then the
    // closing.
    EXPECT_EQ(handlers.Calls.filter(QStringLiteral(":MainForm")).filter(QRegularExpression(QStringLiteral("^C"))),
              askedThenClosing);

    handlers.Calls.clear();
    handlers.CloseAction = System::caHide;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(handlers.Calls.filter(QRegularExpression(QStringLiteral("^Clos"))), askedThenClosing);
}

TEST_F(WrapperBindingsTest, TheMainWindowIgnoresEscapeAndRejectButClosesThroughTheQuestions)
{
    // Done before the form is shown, since Qt hides a visible window when its flags change. The
    // type and the two buttons are read back from the flags below.
    form->MakeMainWindow();
    BindEverything();
    Show();
    EXPECT_EQ(form->windowType(), Qt::Window);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // A Qt dialog turns Escape into reject, which hides it. The main window must ignore both, and
    // without asking the close question, which remains for a real close.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    form->reject();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(handlers.CallsOf(QStringLiteral("CloseQuery")).isEmpty());

    handlers.AllowClose = false;
    form->close();
    EXPECT_TRUE(form->isVisible());
    handlers.AllowClose = true;
    form->close();
    EXPECT_FALSE(form->isVisible());
    // The refused and the allowed close each asked once, but only the allowed one reached OnClose.
    // Its default answer, caHide, is what hides the form.
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("CloseQuery")).size(), 2);
    EXPECT_EQ(handlers.CallsOf(QStringLiteral("Closing")).size(), 1);
}

TEST_F(WrapperBindingsTest, ShowAndResizeOfTheFormAreReportedOnce)
{
    BindEverything();
    // Shown directly and not through Show, which would clear the very call that is to be counted.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(handlers.Calls.count(QStringLiteral("Shown:MainForm")), 1);
    handlers.Calls.clear();
    form->resize(700, 500);
    // Lets a resize event that is still queued arrive before the calls are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(handlers.Calls.count(QStringLiteral("Resized:MainForm")), 1);
    EXPECT_EQ(handlers.Calls.count(QStringLiteral("Shown:MainForm")), 0);
}

// A tool bar whose setting is on reads visible before its form first shows, so that a
// binding leaves it as it is and the form shows it; a setting that is off hides it.
TEST_F(WrapperBindingsTest, AToolBarBoundBeforeTheFirstShowReadsItsOwnFlag)
{
    // Looks up the tool bar's published Visible, which is not Qt's isVisible: before the first
    // show the one reads true and the other false.
    const QMetaProperty visible = Binding::FindPublishedProperty(toolbar->metaObject(), QStringLiteral("Visible"));
    ASSERT_TRUE(visible.isValid());
    EXPECT_FALSE(toolbar->isVisible()); // not on screen yet
    EXPECT_EQ(Binding::ReadGenericValue(toolbar, visible), QVariant(true));

    Binding::PropertyBinding().Add(&source, QStringLiteral("ShowToolbar"), toolbar, QStringLiteral("Visible"));
    // Chains the tool bar's flag on to the group. Were the flag read from the screen state, this
    // would copy false and hide the group before the form ever showed.
    Binding::PropertyBinding().Add(toolbar, QStringLiteral("Visible"), group, QStringLiteral("Visible"));
    Show();
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(group->isVisible());

    // After the first show the flag and the screen state agree again: the setting hides the bar,
    // and the property reads false.
    source.SetShowToolbar(false);
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(Binding::ReadGenericValue(toolbar, visible), QVariant(false));
}

TEST_F(WrapperBindingsTest, AHiddenSettingHidesTheToolBarBeforeTheFirstShow)
{
    // The setting is already off when the binding is added, so the first copy alone has to hide
    // the bar, and showing the form must not bring it back.
    source.SetShowToolbar(false);
    Binding::PropertyBinding().Add(&source, QStringLiteral("ShowToolbar"), toolbar, QStringLiteral("Visible"));
    Show();
    EXPECT_FALSE(toolbar->isVisible());
    // isVisible is also false for a child of an unshown window; isHidden tells that the bar itself
    // was hidden.
    EXPECT_TRUE(toolbar->isHidden());
}

} // namespace

#include "WrapperBindingsTest.moc"
