/*
 * Checks how an object editor turns a described view model into calls on a toolkit, and how edits
 * travel between a view's buffer and its source object. The fake toolkit writes each slot it is
 * asked for into Calls, so the layout tests compare text and need no real controls. The buffer
 * tests build a view, give it a source, edit the buffer and then call Ok, Apply, Cancel or Reset,
 * watching the source, the recorded buffer changes and the order of the events. A fixture builds
 * its views into one container widget and deletes them before the objects they show.
 */
#include "ObjectEditor/Base.h"
#include "ObjectEditorTestSupport.h"
#include "System/Platform/Exception.h"
#include "UI/ViewFormVcl.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

using namespace Jorv::ObjectEditor;
using namespace ObjectEditorTest;
using Jorv::System::EAssertionFailed;

// Builds views of TSettingsSample on the fake toolkit.
class ObjectEditorBuild : public testing::Test
{
protected:
    // Has to run before a view is built, since a property that finds no editor gets no row.
    void SetUp() override { RegisterFakeEditors(); }
    // The views go before the objects they show.
    void TearDown() override
    {
        // Only direct children are listed, because deleting one takes its own children along; a
        // recursive list would hold pointers already deleted.
        qDeleteAll(container.findChildren<QObject *>(Qt::FindDirectChildrenOnly));
    }

    // A given context is used as it is and describe is then ignored; otherwise describe is wrapped
    // in a TPreparedContext. The cast relies on the fake toolkit making its own kind of helper.
    TFakeEditorHelper *Build(std::function<void(TObjectViewModel &)> describe,
                             std::shared_ptr<TObjectEditorContext> context = {})
    {
        if (!context)
            context = std::make_shared<TPreparedContext>(std::move(describe));
        TObjectEditorHelper *helper =
            toolkit.MakeObjectView(&TSettingsSample::staticMetaObject, &container, context);
        return static_cast<TFakeEditorHelper *>(helper);
    }

    TFakeObjectEditor toolkit;
    QWidget container;
};

// Of the six entries three become rows: Ratio has no editor, the first Path is hidden and Missing
// is not in the class. Name and enabled share a page, and the second Path gets the other.
TEST_F(ObjectEditorBuild, TwoPagesInSlotOrder)
{
    Build([](TObjectViewModel &vm) {
        vm.SetTitle("Options");
        vm.Add<TProperty>("Name", "Page=General,Label=Name");
        vm.Add<TProperty>("Ratio", "Page=General,Label=Ratio"); // no editor takes it
        // Page names match without regard to case, so this row joins Name on General instead of
        // opening a third page.
        vm.Add<TProperty>("enabled", "Page=general,Label=On");
        vm.Add<TProperty>("Path", "Page=General,ShowInEditor=false,Label=Hidden");
        vm.Add<TProperty>("Missing", "Page=General,Label=Missing"); // not in the class
        // Hiding Path on General does not stop a second entry for the same property from showing
        // it here.
        vm.Add<TProperty>("Path", "Page=Files,Group=Paths,AlignToClient=true");
    });
    // FinishGroup carries the rows made, 2 and then 1. AlignLabelList carries the labels: 2 for
    // General and 0 for Files, whose Path was given no label.
    const QStringList expected{
        "ClearContainer",
        "SetContainerTitle Options",
        "CreateHelper",
        "CreateButtons 1110",
        "CreateListBox",
        "CreatePageControl tabs=1",
        "CreateGroup '' align=0",
        "CreatePropertyContainer Name",
        "CreateLabel Name",
        "AddPropertyEditor Name",
        "SetPropertyHint Name",
        "AddSeparator",
        "CreatePropertyContainer enabled",
        "CreateLabel enabled",
        "AddPropertyEditor enabled",
        "SetPropertyHint enabled",
        "FinishGroup 2",
        "CreateGroup 'Paths' align=1",
        "CreatePropertyContainer Path",
        "AddPropertyEditor Path",
        "SetPropertyHint Path",
        "FinishGroup 1",
        "AlignLabelList 2",
        "AlignLabelList 0",
        "MapListBoxToPageControl",
        "FitContainer",
    };
    // The whole list is compared, so an extra, a missing or a misplaced call fails the test.
    EXPECT_EQ(toolkit.Calls, expected);
}

// The entries of present are complete calls, while those of absent are beginnings of calls, so
// that CreateButtons rules out the call with whatever arguments follow.
struct ObjectEditorLayoutCase
{
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // and underscores.
    const char *name;
    std::function<void(TObjectViewModel &)> describe;
    QStringList present;
    QStringList absent;
};

// GoogleTest finds this by argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const ObjectEditorLayoutCase &layoutCase, std::ostream *os)
{
    *os << layoutCase.name;
}

class ObjectEditorLayout : public ObjectEditorBuild,
                           public testing::WithParamInterface<ObjectEditorLayoutCase>
{};

TEST_P(ObjectEditorLayout, SlotsAskedFor)
{
    Build(GetParam().describe);
    for (const QString &call : GetParam().present)
        EXPECT_TRUE(toolkit.Calls.contains(call)) << call.toStdString();
    for (const QString &call : GetParam().absent) {
        for (const QString &made : toolkit.Calls)
            EXPECT_FALSE(made.startsWith(call)) << made.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectEditorLayout,
    testing::Values(
        ObjectEditorLayoutCase{"OnePageGetsNoPageList",
                               [](TObjectViewModel &vm) {
                                   // A list is asked for, but A and a are one page, and a single
                                   // page needs no list to choose from.
                                   vm.ShowList = true;
                                   vm.Add<TProperty>("Name", "Page=A");
                                   vm.Add<TProperty>("Path", "Page=a");
                               },
                               {"CreatePageControl tabs=1"},
                               {"CreateListBox"}},
        ObjectEditorLayoutCase{"ResetButtonAloneMakesNoButtons",
                               [](TObjectViewModel &vm) {
                                   vm.ShowOkButton = vm.ShowCancelButton = false;
                                   vm.ShowApplyButton = false;
                                   vm.ShowResetButton = true;
                                   vm.Add<TProperty>("Name", "");
                               },
                               {"AddPropertyEditor Name"},
                               {"CreateButtons"}},
        ObjectEditorLayoutCase{"RowsWithoutSeparatorEditorsGetNone",
                               [](TObjectViewModel &vm) {
                                   // Ratio drops out for want of an editor, so two rows are
                                   // finished out of three entries.
                                   vm.Add<TProperty>("Name", "");
                                   vm.Add<TProperty>("Ratio", "");
                                   vm.Add<TProperty>("Path", "");
                               },
                               {"AddPropertyEditor Path", "FinishGroup 2"},
                               {"AddSeparator", "CreateLabel"}},
        ObjectEditorLayoutCase{"RowAfterASeparatedRowGetsASeparator",
                               [](TObjectViewModel &vm) {
                                   // In the page test the separator stands before enabled, here
                                   // after Enabled. One such row of the two is enough, whichever
                                   // comes first.
                                   vm.Add<TProperty>("Enabled", "");
                                   vm.Add<TProperty>("Name", "");
                               },
                               {"AddSeparator", "FinishGroup 2"},
                               {}},
        ObjectEditorLayoutCase{"FirstRowOfAGroupGetsNoSeparator",
                               [](TObjectViewModel &vm) {
                                   // The rows are neighbours but in different groups, and the
                                   // separator rule starts afresh with each group.
                                   vm.Add<TProperty>("Enabled", "Group=G");
                                   vm.Add<TProperty>("Name", "Group=H");
                               },
                               {"FinishGroup 1"},
                               {"AddSeparator"}},
        ObjectEditorLayoutCase{"ExplicitEditorClassWinsOverTheRegistry",
                               [](TObjectViewModel &vm) {
                                   // The registry has no editor for Ratio, as the page test shows,
                                   // so this row can come only from the class set here.
                                   vm.Add<TProperty>("Ratio", "")->SetEditorClass(
                                       &TFakeTextEditor::staticMetaObject);
                               },
                               {"AddPropertyEditor Ratio"},
                               {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ObjectEditorBuild, ReadOnlyContextMarksEveryRowReadOnly)
{
    // The property asks for ReadOnly=False itself, and the context must win over it.
    auto described = std::make_shared<TPreparedContext>([](TObjectViewModel &vm) {
        vm.Add<TProperty>("Name", "ReadOnly=False");
    });
    described->SetReadOnly(true);
    // This context describes no properties, so the ones checked below have to come from elsewhere
    // than a description.
    auto automatic = std::make_shared<TObjectEditorContext>();
    automatic->SetReadOnly(true);
    for (const auto &context : {std::shared_ptr<TObjectEditorContext>(described), automatic}) {
        TFakeEditorHelper *helper = Build({}, context);
        const auto &properties = helper->ViewModel()->Properties();
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(properties.IsEmpty());
        for (qsizetype i = 0; i < properties.Count(); ++i)
            EXPECT_EQ(properties[i]->GetValue("ReadOnly"), "True") << properties[i]->Name().toStdString();
    }
}

TEST_F(ObjectEditorBuild, ProgrammingErrorsStopWithTheUnitsAssertion)
{
    EXPECT_THROW(toolkit.MakeObjectView(nullptr, &container, {}), EAssertionFailed);
    // With neither list nor tabs there is no way to show pages, and the build stops even though
    // there is just one.
    EXPECT_THROW(Build([](TObjectViewModel &vm) {
                     vm.ShowList = vm.ShowTabs = false;
                     vm.Add<TProperty>("Name", "");
                 }),
                 EAssertionFailed);

    // The finished view already holds a buffer, so loading another must be refused.
    TFakeEditorHelper *helper = Build({});
    try {
        helper->LoadBuffer();
        FAIL() << "a second buffer was loaded";
    } catch (const EAssertionFailed &e) {
        EXPECT_TRUE(e.Failure().contains("Jorv.ObjectEditor.Base")) << e.Message().toStdString();
    }
    // The view was built for TSettingsSample, so an object of another class is turned away as its
    // source.
    TSample other;
    EXPECT_THROW(helper->SetSource(&other), EAssertionFailed);
}

TEST(ObjectEditorService, AbstractSlotsRaiseTheAbstractError)
{
    TSettingsSample source;
    // No fake toolkit takes part here, so the call runs into a slot without an implementation and
    // must raise instead of returning quietly.
    EXPECT_THROW(ObjectEditor().EditObject(&source), Jorv::System::EAbstractError);
}

// The buffer of a built view over a real source object.
class ObjectEditorBuffer : public ObjectEditorBuild
{
protected:
    void SetUp() override
    {
        // The override replaces the base method, so without this call the fake editors would not
        // be registered.
        ObjectEditorBuild::SetUp();
        source.SetName("saved");
    }

    // The three buttons decide about buffering: with them the view edits a copy, without them the
    // source itself.
    TFakeEditorHelper *Edit(bool buffered = true)
    {
        TFakeEditorHelper *helper = Build([buffered](TObjectViewModel &vm) {
            vm.ShowOkButton = vm.ShowCancelButton = vm.ShowApplyButton = buffered;
            vm.Add<TProperty>("Name", "");
        });
        helper->SetSource(&source);
        helper->OnCancelChanges = Jorv::System::TNotifyEvent(&events, &Events::Cancelled);
        helper->OnApplyChanges = TApplyChangesEvent(&events, &Events::Apply);
        helper->BeforeApplyChanges = TApplyChangesEvent(&events, &Events::Before);
        helper->AfterApplyChanges = TApplyChangesEvent(&events, &Events::After);
        // Setting the source has already recorded changes, and the tests want to see just those
        // they cause themselves.
        helper->BufferChanges.clear();
        return helper;
    }

    TSettingsSample *BufferOf(TObjectEditorHelper *helper)
    {
        return static_cast<TSettingsSample *>(helper->Buffer());
    }

    // Notes the handlers in the order they run. Apply notes itself before it throws, so a refused
    // apply still appears in calls.
    struct Events : QObject
    {
        void Cancelled(QObject *) { calls << "cancel"; }
        void Before(QObject *, QObject *, QObject *) { calls << "before"; }
        void Apply(QObject *, QObject *, QObject *target)
        {
            calls << "apply";
            if (raise)
                throw Jorv::System::Exception("refused " +
                                              static_cast<TSettingsSample *>(target)->Name());
        }
        void After(QObject *, QObject *, QObject *) { calls << "after"; }
        QStringList calls;
        bool raise = false;
    } events;

    TSettingsSample source;
};

TEST_F(ObjectEditorBuffer, CancelRestoresAnEditedBufferAndAlwaysTellsSo)
{
    TFakeEditorHelper *helper = Edit();
    // Nothing has been edited, so the buffer is not reloaded, yet the event is sent.
    helper->Cancel(nullptr);
    EXPECT_EQ(events.calls, QStringList{"cancel"});
    EXPECT_TRUE(helper->BufferChanges.isEmpty());

    BufferOf(helper)->SetName("edited");
    // The edit itself was recorded, so the list is emptied to leave what Cancel does.
    helper->BufferChanges.clear();
    helper->Cancel(nullptr);
    EXPECT_EQ(BufferOf(helper)->Name(), "saved");
    EXPECT_EQ(source.Name(), "saved");
    // Nothing follows the space because the whole buffer was replaced; an edit of one property
    // puts its name there, as in 1 Name.
    EXPECT_EQ(helper->BufferChanges.last(), "1 ");
    EXPECT_EQ(events.calls, (QStringList{"cancel", "cancel"}));
}

TEST_F(ObjectEditorBuffer, ApplyCopiesAndReloadsAFreshCopy)
{
    TFakeEditorHelper *helper = Edit();
    BufferOf(helper)->SetName("edited");
    helper->Ok(nullptr);
    EXPECT_EQ(source.Name(), "edited");
    ASSERT_NE(helper->Buffer(), &source);
    EXPECT_EQ(BufferOf(helper)->Name(), "edited");
    EXPECT_EQ(helper->BufferChanges.last(), "1 ");
    // Had the view gone on with the source itself after Ok, this edit would show up in it.
    BufferOf(helper)->SetName("later");
    EXPECT_EQ(source.Name(), "edited");
}

TEST_F(ObjectEditorBuffer, CustomApplyLeavesTheSourceAndRunsAfterEvenOnError)
{
    TFakeEditorHelper *helper = Edit();
    // Copying is now left to the handler, and this one copies nothing, so the source keeps its
    // name.
    helper->CustomApplyChanges = true;
    BufferOf(helper)->SetName("edited");
    helper->Apply(nullptr);
    EXPECT_EQ(events.calls, (QStringList{"before", "apply", "after"}));
    EXPECT_EQ(source.Name(), "saved");

    events.calls.clear();
    events.raise = true;
    // The handler's exception reaches the caller, but only after the closing event has been sent.
    EXPECT_THROW(helper->Apply(nullptr), Jorv::System::Exception);
    EXPECT_EQ(events.calls, (QStringList{"before", "apply", "after"}));
    EXPECT_EQ(source.Name(), "saved");
}

TEST_F(ObjectEditorBuffer, UnbufferedViewEditsTheSourceAtOnce)
{
    TFakeEditorHelper *helper = Edit(false);
    ASSERT_EQ(helper->Buffer(), &source);
    BufferOf(helper)->SetName("edited");
    EXPECT_EQ(helper->BufferChanges, QStringList{"1 Name"});
    // Neither call has anything to copy or restore here. Apply sends no events at all, and Cancel
    // sends its own but cannot take the edit back.
    helper->Apply(nullptr);
    helper->Cancel(nullptr);
    EXPECT_EQ(source.Name(), "edited");
    EXPECT_EQ(events.calls, QStringList{"cancel"});
}

TEST_F(ObjectEditorBuffer, ContextDefaultsFillEveryLoadedBuffer)
{
    struct Defaults : TObjectEditorContext
    {
        void SetDefault(QObject *source) override
        {
            static_cast<TSettingsSample *>(source)->SetPath("default path");
        }
    };
    TFakeEditorHelper *helper = Build({}, std::make_shared<Defaults>());
    EXPECT_EQ(BufferOf(helper)->Path(), "default path"); // a new object before the source
    source.SetPath("own path");
    helper->SetSource(&source);
    // The defaults are put in after the copy is made, so they cover the source's own path in the
    // buffer while the source keeps it.
    EXPECT_EQ(BufferOf(helper)->Path(), "default path"); // the copy of the source too
    EXPECT_EQ(source.Path(), "own path");
}

TEST_F(ObjectEditorBuffer, ResetAsksFirstAndChangesOnlyTheBuffer)
{
    TFakeEditorHelper *helper = Edit();
    QStringList asked;
    // The hook reads this by reference, so changing it later changes the next answer.
    int answer = Jorv::UI::mrNo;
    // The hook outlasts this test unless the previous one is put back, which the last line does.
    const TObjectEditorMessageHook previous = SetObjectEditorMessageHook(
        [&](const QString &msg, Jorv::Controls::TMsgDlgType type,
            Jorv::Controls::TMsgDlgButtons buttons) {
            EXPECT_EQ(type, Jorv::Controls::mtWarning);
            EXPECT_TRUE(buttons.Contains(Jorv::Controls::mbYes));
            EXPECT_TRUE(buttons.Contains(Jorv::Controls::mbNo));
            asked << msg;
            return answer;
        });
    helper->Reset();
    EXPECT_EQ(asked, QStringList{"Reset to default values?"});
    EXPECT_EQ(BufferOf(helper)->Name(), "saved");

    // The same question is now answered with yes, and the buffer takes the default values, while
    // the source would need an apply to follow.
    answer = Jorv::UI::mrYes;
    helper->Reset();
    EXPECT_EQ(BufferOf(helper)->Name(), "default");
    EXPECT_TRUE(BufferOf(helper)->Enabled());
    EXPECT_EQ(source.Name(), "saved");
    SetObjectEditorMessageHook(previous);
}

TEST_F(ObjectEditorBuffer, EditObjectNamesItsFormAfterTheClass)
{
    // Plays the user while the form is shown: edits the buffer, presses Ok and reports the form as
    // accepted.
    toolkit.OnShow = [](TFakeEditorHelper *helper) {
        static_cast<TSettingsSample *>(helper->Buffer())->SetName("accepted");
        helper->Ok(nullptr);
        return true;
    };
    EXPECT_TRUE(toolkit.EditObject(&source));
    EXPECT_EQ(toolkit.Calls.first(), "CreateFormContainer TSettingsSample_Editor");
    EXPECT_EQ(toolkit.Calls.last(), "ShowFormContainer");
    EXPECT_EQ(source.Name(), "accepted");
}

} // namespace
