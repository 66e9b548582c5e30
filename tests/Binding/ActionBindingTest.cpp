/*
 * Exercises a binding table that routes an event property of a source object to target methods
 * given by name. Raising the event runs the handler that the table stored in the property, which
 * calls the bound targets one after another; the targets append to a shared log that the tests
 * compare with the expected calls. Hooks on the targets let a test change the bindings or destroy
 * objects in the middle of a dispatch. The check of a method's signature against an event type is
 * also run by itself, with exact error texts.
 */
#include "QtPrinters.h"
#include "Binding/ActionHandlersVcl.h"
#include "Binding/Exceptions.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

using namespace Jorv::Binding;
using namespace Jorv::System;

// A source with events of the three platform types, an event type nobody dispatches and
// a property that is no event. Raising copies the handler first, as a raiser that may
// be destroyed by a handler must.
class ActionBindingSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
    Q_PROPERTY(Jorv::System::TCloseEvent OnClose READ OnClose WRITE SetOnClose)
    Q_PROPERTY(Jorv::System::TCloseQueryEvent OnCloseQuery READ OnCloseQuery WRITE SetOnCloseQuery)
    Q_PROPERTY(Jorv::System::TMethod<QObject *, int> OnCount READ OnCount WRITE SetOnCount)
    Q_PROPERTY(int Size READ Size WRITE SetSize)

public:
    TNotifyEvent OnClick() const { return m_onClick; }
    void SetOnClick(const TNotifyEvent &e) { m_onClick = e; }
    TCloseEvent OnClose() const { return m_onClose; }
    void SetOnClose(const TCloseEvent &e) { m_onClose = e; }
    TCloseQueryEvent OnCloseQuery() const { return m_onCloseQuery; }
    void SetOnCloseQuery(const TCloseQueryEvent &e) { m_onCloseQuery = e; }
    TMethod<QObject *, int> OnCount() const { return m_onCount; }
    void SetOnCount(const TMethod<QObject *, int> &e) { m_onCount = e; }
    int Size() const { return 0; }
    void SetSize(int) {}

    void Click()
    {
        const TNotifyEvent event = m_onClick;
        // The handler may delete this object, so nothing after the call may touch a member.
        event(this);
    }
    bool CloseQuery(bool canClose)
    {
        const TCloseQueryEvent event = m_onCloseQuery;
        // The parameter itself is the variable the targets write to, so the value returned is what
        // the last of them left, and it stays valid even if a target deletes the source.
        event(this, canClose);
        return canClose;
    }
    TCloseAction Close(TCloseAction action)
    {
        const TCloseEvent event = m_onClose;
        event(this, action);
        return action;
    }

private:
    TNotifyEvent m_onClick;
    TCloseEvent m_onClose;
    TCloseQueryEvent m_onCloseQuery;
    // No handler is registered for this event type, so Add refuses OnCount although the property
    // is an event.
    TMethod<QObject *, int> m_onCount;
};

// A target that logs its calls as "Name:Method" and runs what a test asks of it.
class ActionBindingTarget : public QObject
{
    Q_OBJECT

public:
    ActionBindingTarget(const QString &name, QStringList *log)
        : m_name(name)
        , m_log(log)
    {}

    // Hooks left empty are skipped. OnCall runs after the call is logged, so the entry is there
    // whatever the hook does.
    std::function<void()> OnCall;
    std::function<void(bool &)> OnCloseQuery;

    Q_INVOKABLE void Clicked(QObject *) { called(QStringLiteral("Clicked")); }
    Q_INVOKABLE void ClickedAgain(QObject *) { called(QStringLiteral("ClickedAgain")); }
    Q_INVOKABLE void QueryClose(QObject *, bool &canClose)
    {
        // Logs the value on entry, before the hook can change it: a target that turns true into
        // false still logs "saw true".
        m_log->append(m_name + (canClose ? QStringLiteral(":saw true") : QStringLiteral(":saw false")));
        if (OnCloseQuery)
            OnCloseQuery(canClose);
    }
    Q_INVOKABLE void Closing(QObject *, Jorv::System::TCloseAction &action)
    {
        called(QStringLiteral("Closing"));
        // Flips the value: caHide becomes caFree, and whatever else comes in becomes caHide.
        // Starting from caHide, one target gives caFree and two give caHide again.
        action = action == caHide ? caFree : caHide;
    }

    // Methods that do not fit a notify event, one way each.
    Q_INVOKABLE int Answering(QObject *) { return 0; }
    Q_INVOKABLE void TakingTwo(QObject *, int) {}
    Q_INVOKABLE void TakingAnInt(int) {}
    // Two parameters with the second by reference, as in a close query, but int & where that event
    // has bool &.
    Q_INVOKABLE void TakingAnIntByReference(QObject *, int &) {}
    Q_INVOKABLE QString Naming(QObject *) { return {}; }

private:
    void called(const QString &method)
    {
        m_log->append(m_name + QLatin1Char(':') + method);
        if (OnCall)
            OnCall();
    }

    QString m_name;
    QStringList *m_log; // Not owned.
};

namespace {

// Each test has a binding of its own, set up as the process-wide one is.
class ActionBindingTest : public testing::Test
{
protected:
    // Has to come before a test's first Add, which refuses an event type without a registered
    // handler.
    ActionBindingTest() { RegisterVclActionHandlers(binding); }

    std::unique_ptr<ActionBindingTarget> target(const QString &name)
    {
        return std::make_unique<ActionBindingTarget>(name, &log);
    }

    // Turns an exception into its message, so a refusal can be compared as a string. It catches
    // Exception and what derives from it; anything else escapes and fails the test.
    QString raisedBy(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QStringLiteral("(nothing raised)");
    }

    // Members are destroyed in reverse order: the source goes first, while the table is still
    // there to drop its records. The targets are locals of the test bodies and go before either,
    // so the log outlives them.
    TActionBinding binding;
    QStringList log;
    ActionBindingSource source;
};

// The event is spelled in two ways, yet the three bindings land in one list. Binding B before A
// shows that the order of the Adds counts, not that of creation.
TEST_F(ActionBindingTest, CallsTargetsInBindingOrderWithNamesInAnyCase)
{
    auto a = target(QStringLiteral("A"));
    auto b = target(QStringLiteral("B"));
    binding.Add(&source, QStringLiteral("OnClick"), b.get(), QStringLiteral("Clicked"));
    binding.Add(&source, QStringLiteral("onclick"), a.get(), QStringLiteral("CLICKED"));
    binding.Add(&source, QStringLiteral("OnClick"), b.get(), QStringLiteral("clickedagain"));

    EXPECT_TRUE(binding.Has(&source, QStringLiteral("ONCLICK"), a.get(), QStringLiteral("clicked")));
    EXPECT_FALSE(binding.Has(&source, QStringLiteral("OnClose"), a.get(), QStringLiteral("Clicked")));
    source.Click();
    EXPECT_EQ(log, QStringList({"B:Clicked", "A:Clicked", "B:ClickedAgain"}));
}

TEST_F(ActionBindingTest, ByReferenceArgumentIsOneVariableForEveryTarget)
{
    auto a = target(QStringLiteral("A"));
    auto b = target(QStringLiteral("B"));
    binding.Add(&source, QStringLiteral("OnCloseQuery"), a.get(), QStringLiteral("QueryClose"));
    binding.Add(&source, QStringLiteral("OnCloseQuery"), b.get(), QStringLiteral("QueryClose"));
    a->OnCloseQuery = [](bool &canClose) { canClose = false; };

    EXPECT_FALSE(source.CloseQuery(true));
    EXPECT_EQ(log, QStringList({"A:saw true", "B:saw false"}));

    // A still answers false, then B overwrites it with true: the last target decides.
    b->OnCloseQuery = [](bool &canClose) { canClose = true; };
    EXPECT_TRUE(source.CloseQuery(true));

    // Both targets of a close event turn Hide into Free and back.
    binding.Add(&source, QStringLiteral("OnClose"), a.get(), QStringLiteral("Closing"));
    binding.Add(&source, QStringLiteral("OnClose"), b.get(), QStringLiteral("Closing"));
    // A turns caHide into caFree and B turns it back; if just one of them ran, the result would be
    // caFree.
    EXPECT_EQ(source.Close(caHide), caHide);
}

// A removed target is skipped in the running dispatch, while an added one waits for the next
// event. The first click thus logs A alone, with B already unbound and C not yet due; the second
// logs A and C.
TEST_F(ActionBindingTest, ChangesDuringDispatchTakeEffectAtOnceOrOnTheNextEvent)
{
    auto a = target(QStringLiteral("A"));
    auto b = target(QStringLiteral("B"));
    auto c = target(QStringLiteral("C"));
    binding.Add(&source, QStringLiteral("OnClick"), a.get(), QStringLiteral("Clicked"));
    binding.Add(&source, QStringLiteral("OnClick"), b.get(), QStringLiteral("Clicked"));
    bool changed = false;
    a->OnCall = [&] {
        // exchange hands back the old value: false on the first call, which goes on, and true on
        // the second, which returns. Without it the second click would bind C again, and Add
        // raises on a duplicate.
        if (std::exchange(changed, true))
            return;
        binding.Remove(&source, QStringLiteral("OnClick"), b.get(), QStringLiteral("Clicked"));
        binding.Add(&source, QStringLiteral("OnClick"), c.get(), QStringLiteral("Clicked"));
    };

    source.Click();
    EXPECT_EQ(log, QStringList({"A:Clicked"}));
    source.Click();
    EXPECT_EQ(log, QStringList({"A:Clicked", "A:Clicked", "C:Clicked"}));
}

// Each case pulls the ground from under the dispatch inside its first target: the
// second target must not be called and nothing freed may be touched (the sanitizer
// tree checks the latter).
struct ActionBindingEndCase
{
    const char *name;
    // Runs inside the call of self, the first target bound. The objects come as references to the
    // test's own QPointers, which turn null when their object is deleted.
    std::function<void(TActionBinding &, QPointer<ActionBindingSource> &,
                       QPointer<ActionBindingTarget> &self, QPointer<ActionBindingTarget> &other)>
        end;
    bool sourceSurvives;
    QStringList secondClick; // what the next event calls, when the source survives
};

class ActionBindingEndTest : public ActionBindingTest,
                             public testing::WithParamInterface<ActionBindingEndCase>
{};

TEST_P(ActionBindingEndTest, EndsCleanly)
{
    // The objects are held by QPointer rather than by owning pointers, because a case may delete
    // one in the middle of the test. release() gives up ownership, and the deletes at the end take
    // it over.
    QPointer<ActionBindingSource> own = new ActionBindingSource;
    QPointer<ActionBindingTarget> a = target(QStringLiteral("A")).release();
    QPointer<ActionBindingTarget> b = target(QStringLiteral("B")).release();
    binding.Add(own, QStringLiteral("OnClick"), a, QStringLiteral("Clicked"));
    binding.Add(own, QStringLiteral("OnClick"), b, QStringLiteral("Clicked"));
    bool ended = false;
    a->OnCall = [&] {
        // Acts during the first click alone, so the second click shows the aftermath instead of
        // repeating the step.
        if (!std::exchange(ended, true))
            GetParam().end(binding, own, a, b);
    };

    own->Click();
    // B is bound after A and must be missing here in each case: unbound, deleted, or bound to a
    // source that is gone.
    EXPECT_EQ(log, QStringList({"A:Clicked"}));
    ASSERT_EQ(bool(own), GetParam().sourceSurvives);
    if (own) {
        log.clear();
        // In the case that removes both bindings the event is unassigned by now, so this also
        // shows that raising an unassigned event calls nothing.
        own->Click();
        EXPECT_EQ(log, GetParam().secondClick);
        EXPECT_EQ(own->OnClick().IsAssigned(), !GetParam().secondClick.isEmpty());
    }

    // Deleting a null pointer does nothing, so these lines also suit the cases in which the source
    // or B is already gone.
    delete own;
    delete a;
    delete b;
    EXPECT_EQ(binding.ActionSourceInfos().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ActionBinding, ActionBindingEndTest,
    testing::Values(
        ActionBindingEndCase{"TargetRemovesTheLastBinding",
                             [](TActionBinding &binding, QPointer<ActionBindingSource> &source,
                                QPointer<ActionBindingTarget> &self,
                                QPointer<ActionBindingTarget> &other) {
                                 // The other target goes first, then the one being called, so the
                                 // event loses its last target while the dispatch is still inside
                                 // it.
                                 binding.Remove(source, QStringLiteral("OnClick"), other,
                                                QStringLiteral("Clicked"));
                                 binding.Remove(source, QStringLiteral("OnClick"), self,
                                                QStringLiteral("Clicked"));
                             },
                             true, {}},
        ActionBindingEndCase{"TargetDestroysTheSource",
                             [](TActionBinding &, QPointer<ActionBindingSource> &source,
                                QPointer<ActionBindingTarget> &, QPointer<ActionBindingTarget> &) {
                                 // The source is in the middle of its own Click here; the handler
                                 // copied there is what keeps that call valid.
                                 delete source.data();
                             },
                             false, {}},
        ActionBindingEndCase{"TargetDestroysTheOtherTarget",
                             [](TActionBinding &, QPointer<ActionBindingSource> &,
                                QPointer<ActionBindingTarget> &, QPointer<ActionBindingTarget> &other) {
                                 // B is next in line, so the running dispatch must notice that
                                 // this target has gone.
                                 delete other.data();
                             },
                             true, {"A:Clicked"}}),
    [](const testing::TestParamInfo<ActionBindingEndCase> &info) { return info.param.name; });

TEST_F(ActionBindingTest, DestroyingEitherSideRemovesItsBindings)
{
    auto a = target(QStringLiteral("A"));
    auto b = target(QStringLiteral("B"));
    auto other = std::make_unique<ActionBindingSource>();
    binding.Add(&source, QStringLiteral("OnClick"), a.get(), QStringLiteral("Clicked"));
    binding.Add(&source, QStringLiteral("OnClick"), b.get(), QStringLiteral("Clicked"));
    binding.Add(other.get(), QStringLiteral("OnClick"), a.get(), QStringLiteral("Clicked"));

    b.reset();
    source.Click();
    EXPECT_EQ(log, QStringList({"A:Clicked"}));

    // A was bound to both sources; losing one must leave its binding to the other.
    other.reset();
    EXPECT_TRUE(binding.Has(&source, QStringLiteral("OnClick"), a.get(), QStringLiteral("Clicked")));
    EXPECT_EQ(binding.ActionSourceInfos().Count(), 1);

    // A was the last target, so its end also clears the handler from the property and the source
    // from the table.
    a.reset();
    EXPECT_FALSE(source.OnClick().IsAssigned());
    EXPECT_EQ(binding.ActionSourceInfos().Count(), 0);
}

// Remove is silent about a method not bound to the event and about an event with no bindings, and
// A's real binding survives both.
TEST_F(ActionBindingTest, RemovingWhatWasNeverBoundChangesNothing)
{
    auto a = target(QStringLiteral("A"));
    binding.Add(&source, QStringLiteral("OnClick"), a.get(), QStringLiteral("Clicked"));
    binding.Remove(&source, QStringLiteral("OnClick"), a.get(), QStringLiteral("ClickedAgain"));
    binding.Remove(&source, QStringLiteral("OnClose"), a.get(), QStringLiteral("Closing"));
    source.Click();
    EXPECT_EQ(log, QStringList({"A:Clicked"}));
}

// The texts of a method that does not fit its event type, one case per way of not
// fitting; the function event type answers a number.
struct ActionBindingMismatchCase
{
    const char *name;
    bool functionEvent;
    const char *method;
    QString message;
};

class ActionBindingMismatchTest : public testing::TestWithParam<ActionBindingMismatchCase>
{};

TEST_P(ActionBindingMismatchTest, SaysWhatDoesNotFit)
{
    const TEventTypeInfo notify = DescribeEventType<TNotifyEvent>(QStringLiteral("TNotifyEvent"));
    // The result type comes first, then the parameters: this event takes a QObject * and answers
    // an int.
    const TEventTypeInfo count =
        DescribeEventType<TFuncMethod<int, QObject *>>(QStringLiteral("TCountQuery"));
    const ActionBindingMismatchCase &c = GetParam();
    try {
        CheckMethodCompatibility(c.functionEvent ? count : notify,
                                 &ActionBindingTarget::staticMetaObject,
                                 QString::fromLatin1(c.method));
        // Reached when the check lets the method through. An exception of another type is not
        // caught below and fails the test too.
        FAIL() << "nothing raised";
    } catch (const EBindingException &e) {
        EXPECT_EQ(e.Message(), c.message);
    }
}

// Naming returns a value as TCountQuery does, but a QString for an int. TakingAnInt has the one
// parameter of TNotifyEvent, but an int for a QObject *. QueryClose would suit a close query and
// fails here on two parameters against one.
INSTANTIATE_TEST_SUITE_P(
    ActionBinding, ActionBindingMismatchTest,
    testing::Values(
        ActionBindingMismatchCase{"NoSuchMethod", false, "Vanished",
                                  "Method Vanished not found in ActionBindingTarget"},
        ActionBindingMismatchCase{"FunctionForProcedure", false, "Answering",
                                  "Method types do not match for Answering and TNotifyEvent"},
        ActionBindingMismatchCase{"ProcedureForFunction", true, "Clicked",
                                  "Method types do not match for Clicked and TCountQuery"},
        ActionBindingMismatchCase{"OtherResult", true, "Naming",
                                  "Method return types do not match for Naming and TCountQuery"},
        ActionBindingMismatchCase{"ParameterTooMany", false, "TakingTwo",
                                  "Number of parameters do not match for TakingTwo and TNotifyEvent"},
        ActionBindingMismatchCase{"OtherParameter", false, "TakingAnInt",
                                  "Type of parameters do not match for TakingAnInt and TNotifyEvent"},
        ActionBindingMismatchCase{"FitsButNotThisEvent", false, "QueryClose",
                                  "Number of parameters do not match for QueryClose and TNotifyEvent"}),
    [](const testing::TestParamInfo<ActionBindingMismatchCase> &info) { return info.param.name; });

// Both events take a sender and one value by reference, so the number of parameters matches
// throughout and the type behind the reference decides.
TEST_F(ActionBindingTest, ReferenceParametersAreComparedByType)
{
    const TEventTypeInfo closeQuery =
        DescribeEventType<TCloseQueryEvent>(QStringLiteral("TCloseQueryEvent"));
    const TEventTypeInfo close = DescribeEventType<TCloseEvent>(QStringLiteral("TCloseEvent"));
    const QMetaObject *cls = &ActionBindingTarget::staticMetaObject;
    EXPECT_NO_THROW(CheckMethodCompatibility(closeQuery, cls, QStringLiteral("QueryClose")));
    EXPECT_NO_THROW(CheckMethodCompatibility(close, cls, QStringLiteral("Closing")));
    EXPECT_EQ(raisedBy([&] { CheckMethodCompatibility(close, cls, QStringLiteral("QueryClose")); }),
              "Type of parameters do not match for QueryClose and TCloseEvent");
    EXPECT_EQ(raisedBy([&] {
                  CheckMethodCompatibility(closeQuery, cls, QStringLiteral("TakingAnIntByReference"));
              }),
              "Type of parameters do not match for TakingAnIntByReference and TCloseQueryEvent");
}

// What Add refuses, and that a refusal leaves the source as it was.
TEST_F(ActionBindingTest, RefusedBindingsLeaveNothingBehind)
{
    auto a = target(QStringLiteral("A"));
    const struct
    {
        // The first four cases fail on the event: a name refused outright, no such property, a
        // property that is no event, an event type without a handler. The last two get past the
        // event and fail on the method's signature.
        const char *event;
        const char *method;
        QString message;
    } cases[] = {
        {"OnDestroy", "Clicked", "OnDestroy cannot be bound"},
        {"OnVanished", "Clicked", "Method not found ActionBindingSource.OnVanished"},
        {"Size", "Clicked", "Property ActionBindingSource.Size is not an event"},
        {"OnCount", "Clicked", "Event handler not found for Jorv::System::TMethod<QObject*,int>"},
        {"OnClick", "Answering", "Method types do not match for Answering and TNotifyEvent"},
        {"OnCloseQuery", "Clicked", "Number of parameters do not match for Clicked and TCloseQueryEvent"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(raisedBy([&] {
                      binding.Add(&source, QString::fromLatin1(c.event), a.get(),
                                  QString::fromLatin1(c.method));
                  }),
                  c.message);
    }
    EXPECT_EQ(binding.ActionSourceInfos().Count(), 0);
    // These two events passed the checks on the event itself, so a handler stored before the
    // method was checked would show here.
    EXPECT_FALSE(source.OnClick().IsAssigned());
    EXPECT_FALSE(source.OnCloseQuery().IsAssigned());
}

TEST_F(ActionBindingTest, RefusesASecondHandlerButKeepsTheFirstBinding)
{
    auto a = target(QStringLiteral("A"));
    auto b = target(QStringLiteral("B"));
    binding.Add(&source, QStringLiteral("OnClick"), a.get(), QStringLiteral("Clicked"));
    EXPECT_EQ(raisedBy([&] {
                  binding.Add(&source, QStringLiteral("OnClick"), a.get(), QStringLiteral("clicked"));
              }),
              "Action binding already exists");
    // A later target must fit the event as the first did.
    EXPECT_EQ(raisedBy([&] {
                  binding.Add(&source, QStringLiteral("OnClick"), b.get(), QStringLiteral("TakingTwo"));
              }),
              "Number of parameters do not match for TakingTwo and TNotifyEvent");
    // One entry shows that neither refusal added a call or dropped the first binding.
    source.Click();
    EXPECT_EQ(log, QStringList({"A:Clicked"}));

    // Code other than the binding handles OnClose already.
    source.SetOnClose(TCloseEvent(b.get(), &ActionBindingTarget::Closing));
    EXPECT_EQ(raisedBy([&] {
                  binding.Add(&source, QStringLiteral("OnClose"), a.get(), QStringLiteral("Closing"));
              }),
              "Source event handler already assigned");
    // One flip from caHide to caFree means that the foreign handler alone ran; with A bound as
    // well, the value would have been flipped back.
    EXPECT_EQ(source.Close(caHide), caFree);
    EXPECT_EQ(log, QStringList({"A:Clicked", "B:Closing"}));
}

// Uses the shared table without registering handlers here, so they must be in place already. The
// table outlives the test, and the bindings leave it when the local source and target are
// destroyed.
TEST(ActionBindingProcessWide, DispatchesThePlatformEvents)
{
    // Declared first so that it is destroyed after the target that points to it.
    QStringList log;
    ActionBindingSource source;
    ActionBindingTarget a(QStringLiteral("A"), &log);
    ActionBinding().Add(&source, QStringLiteral("OnCloseQuery"), &a, QStringLiteral("QueryClose"));
    ActionBinding().Add(&source, QStringLiteral("OnClose"), &a, QStringLiteral("Closing"));
    ActionBinding().Add(&source, QStringLiteral("OnClick"), &a, QStringLiteral("Clicked"));
    source.CloseQuery(true);
    EXPECT_EQ(source.Close(caHide), caFree);
    source.Click();
    EXPECT_EQ(log, QStringList({"A:saw true", "A:Closing", "A:Clicked"}));
    EXPECT_EQ(&ActionBinding(), &ActionBinding());
}

} // namespace

#include "ActionBindingTest.moc"
