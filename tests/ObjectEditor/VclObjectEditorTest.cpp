/*
 * Drives the real windowed object editor through a sample object and checks what a user would see:
 * buttons, focus, page list, layout and the result of a modal edit. EditFormView does the common
 * setup: it puts the windowed editor in use, builds a view in a form or a panel and attaches a
 * source. The tests then change the helper's buffer, which stands between the controls and the
 * source. The main form and the kept settings are shared by the whole program, so a test that
 * alters the main font sets it back.
 */
#include "ObjectEditor/VclHelper.h"
#include "ObjectEditor/VclObjectEditor.h"

#include "Binding/PersistedPropertiesIntf.h"
#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/TreeList.h"
#include "VclEditFormTestSupport.h"
#include "System/Services.h"
#include "TestEventLoop.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "UI/ViewFormVcl.h"
#include "VclEditFormSample.h"

#include <QFontMetrics>
#include <QScrollArea>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Jorv;
using namespace Jorv::ObjectEditor;
using namespace VclEditFormSample;
using Jorv::System::Tests::RunEventsFor;
using Jorv::System::Tests::RunEventsUntil;

namespace {

// The settings' kept properties, as the settings object would keep them.
class TEditFormPersisted : public Binding::IPersistedProperties
{
public:
    // One list for the whole program, created on first use. It does not depend on a service
    // object, so what one form stores is there for the next.
    static QStringList &Lines()
    {
        static QStringList lines;
        return lines;
    }
    QStringList StoredProperties() const override { return Lines(); }
    void SetStoredProperties(const QStringList &lines) override { Lines() = lines; }
};

// Runs during static initialization, before any test, so the first form already finds the service.
const bool editFormPersistedRegistered = [] {
    System::RegisterServiceFactory<System::TServiceFactoryOf<TEditFormPersisted, Binding::IPersistedProperties>>();
    return true;
}();

// One built view of the sample object, in a form or in a panel.
struct EditFormView
{
    // Declared first, it is also destroyed last, so the windowed editor is still in use while the
    // view is taken down.
    VclEditFormTests::VclEditorInUse editorInUse; // First: the view is built by it.

    explicit EditFormView(bool inForm, std::shared_ptr<TSampleContext> context = std::make_shared<TSampleContext>(),
                          bool noContext = false)
    {
        // Has to come before the view is built, since building it is when property editors are
        // looked up.
        RegisterSampleEditors();
        VclEditFormTests::ObjectEditorMainForm();
        if (inForm)
            container.reset(VclObjectEditor().CreateFormContainer(QStringLiteral("TSampleObject_Editor")));
        else
            container = std::make_unique<Controls::TJorvPanel>();
        Context = noContext ? nullptr : context;
        helper = qobject_cast<TVclHelper *>(
            VclObjectEditor().MakeObjectView(&TSampleObject::staticMetaObject, container.get(), Context));
        // Attached after building, so the rows and buttons already exist when the buffer is
        // filled.
        helper->SetSource(&source);
    }

    template <class T>
    T *Find(const QString &name) const { return container->findChild<T *>(name); }
    // The unchecked cast relies on the buffer having the source's class. Changing the buffer
    // leaves the source as it is.
    TSampleObject *Buffer() const { return static_cast<TSampleObject *>(helper->Buffer()); }

    // Declared before the container, so the view and its helper are gone before the object they
    // work on is destroyed.
    TSampleObject source;
    std::unique_ptr<QWidget> container;
    std::shared_ptr<TSampleContext> Context;
    TVclHelper *helper = nullptr;
};

} // namespace

TEST(VclObjectEditorTest, ButtonsFollowChangeValidityAndContext)
{
    enum Kind { NoContext, Plain, AcceptSame };
    struct Case
    {
        const char *name;
        bool inForm;
        Kind kind;
        QString newName; // empty: the buffer stays equal to the source
        // The rows follow four rules. OK needs a valid change, unless there is no context or the
        // same value is accepted. Apply needs a valid change. Cancel is on in a form, and in a
        // panel once something changed. Messages show only after a refusal: "bad" turns OK and
        // Apply off, leaves Cancel on and shows the text.
        bool ok, apply, cancel, messages;
    } const cases[] = {
        {"form, no context, unchanged", true, NoContext, "", true, false, true, false},
        {"form, context, unchanged", true, Plain, "", false, false, true, false},
        {"form, same value accepted, unchanged", true, AcceptSame, "", true, false, true, false},
        {"form, context, changed", true, Plain, "fine", true, true, true, false},
        {"form, context, refused", true, Plain, "bad", false, false, true, true},
        {"panel, context, unchanged", false, Plain, "", false, false, false, false},
        {"panel, no context, changed", false, NoContext, "fine", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_shared<TSampleContext>();
        // Set before the view is built, so the buttons' first state already takes it into account.
        context->SetAcceptSameValue(c.kind == AcceptSame);
        EditFormView view(c.inForm, context, c.kind == NoContext);
        if (!c.newName.isEmpty())
            view.Buffer()->SetName(c.newName);
        EXPECT_EQ(view.helper->FOkButton->isEnabled(), c.ok);
        EXPECT_EQ(view.helper->FApplyButton->isEnabled(), c.apply);
        EXPECT_EQ(view.helper->FCancelButton->isEnabled(), c.cancel);
        auto *const memo = view.Find<Controls::TJorvMemo>(QStringLiteral("mmoValidator"));
        // The message box exists only when there is a context that can validate.
        ASSERT_EQ(memo != nullptr, c.kind != NoContext);
        if (memo) {
            // The window is never shown here, so isVisible would be false throughout; isVisibleTo
            // asks whether the box would appear with its container.
            EXPECT_EQ(memo->isVisibleTo(view.container.get()), c.messages);
            EXPECT_EQ(memo->toPlainText(), c.messages ? QStringLiteral("The name \"bad\" is refused") : QString());
        }
        if (c.messages) {
            // A valid name after the refused one has to hide the messages and enable OK again,
            // without rebuilding the view.
            view.Buffer()->SetName(QStringLiteral("good"));
            EXPECT_FALSE(memo->isVisibleTo(view.container.get()));
            EXPECT_TRUE(view.helper->FOkButton->isEnabled());
        }
    }
}

TEST(VclObjectEditorTest, EscapeEndsACellEditOrClosesAnOpenListBeforeItCancels)
{
    EditFormView view(true);
    auto *const form = static_cast<UI::TViewForm *>(view.container.get());
    QWidget *const page = view.helper->Pages().first().Container;
    // The grid and the list are added to the first page by hand, since the sample has neither; the
    // page owns them.
    auto *const grid = new QTableWidget(1, 1, page);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("cell")));
    auto *const combo = new Controls::TJorvComboBox(page);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    form->show();
    // Focus can only be given in a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // Makes the buffer differ from the source, so a cancel that came too early would show as a
    // lost "edited".
    view.Buffer()->SetName(QStringLiteral("edited"));

    grid->setFocus();
    grid->editItem(grid->item(0, 0));
    // The cell's editor is a child of the grid's viewport, so focus inside the viewport means that
    // editing has begun.
    ASSERT_TRUE(RunEventsUntil([&] { return grid->viewport()->isAncestorOf(QApplication::focusWidget()); }, 2000));
    // The first cancel may only end the cell edit: the form stays open and the buffer keeps its
    // change.
    view.helper->CancelClick(nullptr);
    RunEventsFor(20);
    EXPECT_FALSE(grid->viewport()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(view.Buffer()->Name(), QStringLiteral("edited"));

    combo->showPopup();
    ASSERT_TRUE(combo->IsDroppedDown());
    // The second one may only close the list, which can take some events, hence the wait below.
    view.helper->CancelClick(nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(view.Buffer()->Name(), QStringLiteral("edited"));
    ASSERT_TRUE(RunEventsUntil([&] { return !combo->IsDroppedDown(); }, 2000));

    // With nothing left open, a real key press now reaches the form. It closes with mrCancel and
    // the buffer returns to the source's empty name.
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), UI::mrCancel);
    EXPECT_EQ(view.Buffer()->Name(), QString());
    EXPECT_EQ(view.source.Name(), QString());
}

TEST(VclObjectEditorTest, ChoosingAPageFocusesItsFirstEditingControl)
{
    EditFormView view(true);
    auto *const list = view.helper->FTreeList.data();
    auto *const pages = view.helper->FPageControl.data();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_FALSE(pages->tabBar()->isHidden());
    view.container->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.container.get()));
    // Focus is set by a queued call, so the test waits for it instead of checking at once.
    EXPECT_TRUE(RunEventsUntil([&] { return QApplication::focusWidget() == view.Find<QWidget>("edName"); }, 2000));

    // Choosing in the list has to move the page control and the helper's index along; the calls to
    // SetTabIndex below test the other direction.
    list->SetItemIndex(2);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(view.helper->TabIndex(), 2);
    EXPECT_TRUE(RunEventsUntil([&] { return QApplication::focusWidget() == view.Find<QWidget>("edNotes"); }, 2000));

    // Several changes before the queued focus runs: it lands on the last page chosen.
    view.helper->SetTabIndex(0);
    // Page 1 is Files, whose only row is Path, so focus must end in edPath and not in the edName
    // of the page chosen before.
    view.helper->SetTabIndex(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(RunEventsUntil([&] { return QApplication::focusWidget() == view.Find<QWidget>("edPath"); }, 2000));
}

TEST(VclObjectEditorTest, PageListWidthIsKeptAcrossForms)
{
    ASSERT_TRUE(editFormPersistedRegistered);
    {
        // The inner block destroys the first form before the stored lines are read and the second
        // form is built.
        EditFormView first(true);
        QObject *const width = first.container->findChild<QObject *>(QStringLiteral("ListWidth"));
        ASSERT_NE(width, nullptr);
        // Sets the width through the object that keeps it, as if the user had moved the splitter;
        // 263 must then appear both in the stored line and in the next form.
        width->setProperty("Width", 263);
    }
    EXPECT_TRUE(TEditFormPersisted::Lines().contains(QStringLiteral("ObjectEditorListWidth=263")));
    EditFormView second(true);
    EXPECT_EQ(second.Find<QWidget>(QStringLiteral("pnlPageList"))->width(), 263);
}

TEST(VclObjectEditorTest, LayoutFollowsLabelsGroupsAndTheMainFont)
{
    EditFormView view(true);
    const auto guide = UI::UxGuide();
    // Labels of one page share the widest caption plus 4 pixels.
    QList<Controls::TJorvLabel *> general = view.helper->Pages().at(0).Container->findChildren<Controls::TJorvLabel *>();
    // With three pages only Name and Title are on General, which makes two labels.
    ASSERT_EQ(general.size(), 2);
    const QFontMetrics metrics(general.first()->font());
    // "Display title" is the wider caption, so the Name label gets its width as well and the edit
    // boxes line up.
    const int expected = qMax(metrics.horizontalAdvance(QStringLiteral("Name")),
                              metrics.horizontalAdvance(QStringLiteral("Display title"))) + 4;
    for (auto *label : general)
        EXPECT_EQ(label->width(), expected);

    // A named group is a dialog margin below the page top only when nothing lies above.
    auto *const identity = view.helper->Pages().at(0).Container->findChild<Controls::TJorvGroupBox *>();
    auto *const location = view.helper->Pages().at(1).Container->findChild<Controls::TJorvGroupBox *>();
    ASSERT_TRUE(identity && location);
    // The Name row lies above Identity, so that group has no top margin; Location is the first
    // thing on its page and has one.
    EXPECT_EQ(UI::AlignedMargins(identity).top(), 0);
    EXPECT_EQ(UI::AlignedMargins(location).top(), guide->GetSpacingDialogBoxMarginVert());

    // A row aligned to the client fills its group, and the group fills the page.
    view.container->show();
    view.helper->SetTabIndex(2);
    // The page must be shown and its events handled before its geometry means anything.
    RunEventsFor(20);
    QWidget *const notesRow = view.Find<QWidget>(QStringLiteral("rowNotes"));
    QWidget *const content = view.helper->Pages().at(2).Container;
    ASSERT_TRUE(notesRow && content);
    // The group takes the page height less the small space at one end and the last control's space
    // at the other; the row then fills the group.
    EXPECT_EQ(notesRow->parentWidget()->geometry().height(),
              content->height() - guide->GetSpacingSmallestSpaceBetweenControlsVert() - guide->GetSpacingLastControlInGroupBoxVert());
    EXPECT_EQ(notesRow->height(), notesRow->parentWidget()->height());

    // A new main font lays the rows out again.
    QWidget *const nameRow = view.Find<QWidget>(QStringLiteral("rowName"));
    const int before = nameRow->height();
    // Only the main form's font changes; the view is not rebuilt, so the row must grow by reacting
    // to the new metrics.
    VclEditFormTests::ObjectEditorMainForm(22);
    // A row of one unit is a text box plus the space to the next control.
    EXPECT_EQ(nameRow->height(), guide->GetTextBoxHeight() + guide->GetSpacingRelatedControlsVert());
    EXPECT_GT(nameRow->height(), before);
    // The main form outlives this test, so its font goes back to 13 pixels for the others.
    VclEditFormTests::ObjectEditorMainForm();
}

TEST(VclObjectEditorTest, OnePageHasNeitherPageListNorTabs)
{
    auto context = std::make_shared<TSampleContext>();
    // With one page Path joins General and Notes is hidden.
    context->Pages = 1;
    EditFormView view(true, context);
    EXPECT_EQ(view.helper->FTreeList, nullptr);
    EXPECT_EQ(view.Find<QWidget>(QStringLiteral("pnlPageList")), nullptr);
    // The page control is still there to hold the rows; only its tabs are hidden.
    EXPECT_TRUE(view.helper->FPageControl->tabBar()->isHidden());
    // The natural size holds the rows: 50 base units for the editor beside the label.
    EXPECT_GE(view.container->width(), 50 * UI::UxGuide()->GetHorzBaseUnits());
    // mapTo gives the top of the last row in container coordinates, so the form has to reach at
    // least that far down.
    EXPECT_GE(view.container->height(), view.Find<QWidget>("rowPath")->mapTo(view.container.get(), QPoint(0, 0)).y());
}

TEST(VclObjectEditorTest, EditObjectTakesTheValueOnlyWhenTheContextAcceptsIt)
{
    RegisterSampleEditors();
    VclEditFormTests::ObjectEditorMainForm();
    const VclEditFormTests::VclEditorInUse editorInUse;
    TSampleObject sample;
    sample.SetName(QStringLiteral("old"));
    // Both flags start with the value that fails, so the test cannot pass if the code in the modal
    // loop never runs.
    bool refusedShown = false;
    bool okWhileRefused = true;
    // Queued before EditObject, which blocks in its own loop until the form closes. The locals
    // captured by reference stay valid, as this function is still waiting in that call.
    VclEditFormTests::WhenModalShows<UI::TViewForm>([&](UI::TViewForm &form) {
        auto *const edit = form.findChild<QLineEdit *>(QStringLiteral("edName"));
        auto *const ok = form.findChildren<Controls::TJorvButton *>().at(0);
        edit->selectAll();
        // Typing replaces the selected "old" and reaches the buffer with each key, so the name is
        // refused once the "d" arrives.
        QTest::keyClicks(edit, QStringLiteral("bad"));
        refusedShown = form.findChild<QWidget *>(QStringLiteral("mmoValidator"))->isVisible();
        for (auto *button : form.findChildren<Controls::TJorvButton *>())
            if (button->Caption() == u"OK")
                okWhileRefused = button->isEnabled();
        (void)ok;
        // Completes the text to "badge", which the context accepts, so Return can then close the
        // form with OK.
        QTest::keyClicks(edit, QStringLiteral("ge"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(Jorv::ObjectEditor::ObjectEditor().EditObject(&sample, std::make_shared<TSampleContext>()));
    EXPECT_TRUE(refusedShown);
    EXPECT_FALSE(okWhileRefused);
    // The source holds the final text: the refused "bad" got no further than the buffer.
    EXPECT_EQ(sample.Name(), QStringLiteral("badge"));
}
