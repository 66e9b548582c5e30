#pragma once

#include "System/Platform/FuncMethod.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <array>
#include <vector>

class QEvent;

namespace Jorv::UI {

enum THookOrder {
    hoBeforeMsg,
    hoAfterMsg,
};

// Watches or intercepts one event of a control; true means handled: the hooks after it
// (and, for a before-hook, the control itself and the after-hooks) do not run.
using TControlHook = System::TFuncMethod<bool, QEvent &>;

class TWndProcHook;

struct THookInfo
{
    TControlHook Hook;
    THookInfo *Next = nullptr; // Not owned: the next of the list.
};

// Everything about one hooked control: its before and after lists and the cursors of
// the dispatches still running.
class THookInfos : public QObject
{
public:
    THookInfos(QObject *control, TWndProcHook *controller);
    ~THookInfos() override;

    void Add(THookOrder order, const TControlHook &hook);
    void Delete(THookOrder order, const TControlHook &hook);
    // Once only: nothing more is dispatched, and the entry is freed after the event.
    void ControlDestroyed();

    QObject *Control() const { return m_control; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using TFrame = std::array<THookInfo *, 2>; // the before and the after cursor

    // True when the event is done with: handled by a hook, or given to the control and
    // the after-hooks here; false lets it go on to the control the usual way.
    bool Dispatch(QEvent &event);
    // Runs the hooks of one order from the frame's cursor; true when one handled it.
    bool RunHooks(int frame, THookOrder order, QEvent &event);
    void InstallHook();
    void RemoveHook();

    std::array<THookInfo *, 2> m_first{}; // Owned: the heads of the two lists.
    std::array<THookInfo *, 2> m_last{};  // Not owned: their tails.
    std::vector<TFrame> m_stack;          // one frame per dispatch still running
    QObject *m_control;                   // Not owned; null once destroyed.
    bool m_controlDestroyed = false;
    bool m_hooked = false;
    TWndProcHook *m_controller; // Not owned; null once the entry left it.
};

// The registry of hooked controls. Each hooked control gets one event filter that runs
// the before-hooks; while the control has after-hooks it also runs the control's own
// event handler and the after-hooks, and consumes the event (the control's other event
// filters then do not see it); without after-hooks an event no before-hook handled
// goes on to the control's other filters and to the control.
class TWndProcHook : public QObject
{
public:
    TWndProcHook();
    ~TWndProcHook() override;

    // False for a missing control or an empty hook.
    bool RegisterWndProc(QObject *control, const TControlHook &hook, THookOrder order);
    // False for a missing control, an empty hook or a control never hooked; removes the
    // first hook of that order with the same code and object.
    bool UnRegisterWndProc(QObject *control, const TControlHook &hook, THookOrder order);

private:
    friend class THookInfos;
    THookInfos *Find(QObject *control) const;
    void Forget(THookInfos *infos);

    QList<THookInfos *> m_hookInfos; // Owned.
};

// The process-wide registry, made on first use.
TWndProcHook &GetWndProcHook();
bool RegisterControlHook(QObject *control, const TControlHook &hook, THookOrder order);
bool UnRegisterControlHook(QObject *control, const TControlHook &hook, THookOrder order);

// Frees objects after the event being handled, never from inside their own handlers.
class TReleaser
{
public:
    static TReleaser &Instance();
    ~TReleaser();

    // An object already waiting is not listed again.
    void Release(QObject *object);

private:
    TReleaser() = default;

    QList<QPointer<QObject>> m_releasing; // Not owned until the release: each frees itself.
};

} // namespace Jorv::UI
