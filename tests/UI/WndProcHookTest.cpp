#include "UI/WndProcHook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Jorv::UI;

namespace {

const QEvent::Type HookProbeEvent = QEvent::Type(QEvent::User + 41);

// A control that notes when its own handler sees the probe event.
class THookedWidget : public QWidget
{
public:
    explicit THookedWidget(QStringList &log)
        : m_log(log)
    {}

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == HookProbeEvent)
            m_log.append(QStringLiteral("control"));
        return QWidget::event(event);
    }

private:
    QStringList &m_log;
};

// Hooks by name: each notes itself and then does what the test gave it.
class THookParty : public QObject
{
public:
    THookParty(QStringList &log, const QString &name, bool handles = false)
        : m_log(log)
        , m_name(name)
        , m_handles(handles)
    {}

    bool Hook(QEvent &event)
    {
        if (event.type() != HookProbeEvent)
            return false;
        m_log.append(m_name);
        if (then)
            then();
        return m_handles;
    }

    TControlHook AsHook() { return TControlHook(this, &THookParty::Hook); }

    std::function<void()> then;

private:
    QStringList &m_log;
    QString m_name;
    bool m_handles;
};

QStringList SendHookProbe(QObject *to, QStringList &log)
{
    log.clear();
    QEvent probe(HookProbeEvent);
    QCoreApplication::sendEvent(to, &probe);
    return log;
}

struct THookOrderCase
{
    const char *name;
    bool bHandles;
    const char *seen;
};

class WndProcHookOrder : public testing::TestWithParam<THookOrderCase>
{};

} // namespace

TEST_P(WndProcHookOrder, BeforeHooksRunInOrderAndOneThatHandlesEndsTheDispatch)
{
    QStringList log;
    THookedWidget control(log);
    THookParty a(log, "A"), b(log, "B", GetParam().bHandles), c(log, "C"), after(log, "after");
    ASSERT_TRUE(RegisterControlHook(&control, after.AsHook(), hoAfterMsg));
    for (THookParty *party : {&a, &b, &c})
        ASSERT_TRUE(RegisterControlHook(&control, party->AsHook(), hoBeforeMsg));
    EXPECT_EQ(SendHookProbe(&control, log).join(u' '), QString::fromUtf8(GetParam().seen));
    for (THookParty *party : {&a, &b, &c})
        EXPECT_TRUE(UnRegisterControlHook(&control, party->AsHook(), hoBeforeMsg));
    EXPECT_TRUE(UnRegisterControlHook(&control, after.AsHook(), hoAfterMsg));
    EXPECT_EQ(SendHookProbe(&control, log).join(u' '), QStringLiteral("control"));
}

INSTANTIATE_TEST_SUITE_P(WndProcHook, WndProcHookOrder,
                         testing::Values(THookOrderCase{"BPasses", false, "A B C control after"},
                                         THookOrderCase{"BHandles", true, "A B"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A hook that leaves and brings another: the running dispatch calls the new one, as it
// lies behind it; the one that left is never called again. A nested dispatch from a
// hook keeps its own place.
TEST(WndProcHook, HooksChangedDuringADispatchTakeEffectWhereTheyLie)
{
    QStringList log;
    THookedWidget control(log);
    THookParty a(log, "A"), b(log, "B"), d(log, "D"), after(log, "after");
    a.then = [&] {
        UnRegisterControlHook(&control, a.AsHook(), hoBeforeMsg);
        RegisterControlHook(&control, d.AsHook(), hoBeforeMsg);
    };
    bool nested = false;
    b.then = [&] {
        if (std::exchange(nested, true))
            return;
        QEvent inner(HookProbeEvent);
        QCoreApplication::sendEvent(&control, &inner);
    };
    RegisterControlHook(&control, a.AsHook(), hoBeforeMsg);
    RegisterControlHook(&control, b.AsHook(), hoBeforeMsg);
    RegisterControlHook(&control, after.AsHook(), hoAfterMsg);
    EXPECT_EQ(SendHookProbe(&control, log).join(u' '),
              QStringLiteral("A B B D control after D control after"));
    EXPECT_EQ(SendHookProbe(&control, log).join(u' '), QStringLiteral("B D control after"));
}

// A before-hook that destroys its control: nothing more runs, and the entry goes only
// after the event has returned (the sanitizer build sees any use after free).
TEST(WndProcHook, AHookThatDestroysItsControlEndsTheDispatch)
{
    QStringList log;
    QPointer<THookedWidget> control = new THookedWidget(log);
    THookParty killer(log, "killer"), next(log, "next"), after(log, "after");
    killer.then = [&] { delete control.data(); };
    RegisterControlHook(control, killer.AsHook(), hoBeforeMsg);
    RegisterControlHook(control, next.AsHook(), hoBeforeMsg);
    RegisterControlHook(control, after.AsHook(), hoAfterMsg);
    EXPECT_EQ(SendHookProbe(control, log).join(u' '), QStringLiteral("killer"));
    EXPECT_TRUE(control.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A new control at the same place starts afresh.
    THookedWidget again(log);
    EXPECT_TRUE(RegisterControlHook(&again, next.AsHook(), hoBeforeMsg));
    EXPECT_EQ(SendHookProbe(&again, log).join(u' '), QStringLiteral("next control"));
    EXPECT_FALSE(RegisterControlHook(nullptr, next.AsHook(), hoBeforeMsg));
    EXPECT_FALSE(RegisterControlHook(&again, TControlHook(), hoBeforeMsg));
    EXPECT_TRUE(UnRegisterControlHook(&again, next.AsHook(), hoBeforeMsg));
}

namespace {

// An event filter of some other party, installed on the control before any hook.
class TOtherFilter : public QObject
{
public:
    explicit TOtherFilter(QStringList &log)
        : m_log(log)
    {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == HookProbeEvent)
            m_log.append(QStringLiteral("filter"));
        return false;
    }

private:
    QStringList &m_log;
};

} // namespace

// An editor that takes dropped files through a before-hook keeps the filters others
// installed on it earlier (the completion popup's keys): an event no hook handles
// reaches them and then the control; one a hook handles reaches neither.
TEST(WndProcHook, BeforeHooksKeepTheControlsOtherFilters)
{
    QStringList log;
    THookedWidget control(log);
    TOtherFilter other(log);
    control.installEventFilter(&other);
    THookParty passes(log, "passes"), handles(log, "handles", true);
    ASSERT_TRUE(RegisterControlHook(&control, passes.AsHook(), hoBeforeMsg));
    EXPECT_EQ(SendHookProbe(&control, log).join(u' '), QStringLiteral("passes filter control"));
    ASSERT_TRUE(RegisterControlHook(&control, handles.AsHook(), hoBeforeMsg));
    EXPECT_EQ(SendHookProbe(&control, log).join(u' '), QStringLiteral("passes handles"));
    EXPECT_TRUE(UnRegisterControlHook(&control, handles.AsHook(), hoBeforeMsg));
    EXPECT_TRUE(UnRegisterControlHook(&control, passes.AsHook(), hoBeforeMsg));
    EXPECT_EQ(SendHookProbe(&control, log).join(u' '), QStringLiteral("filter control"));
}
