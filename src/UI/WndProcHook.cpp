#include "UI/WndProcHook.h"

#include <QEvent>
#include <QScopeGuard>

#include <utility>

namespace Jorv::UI {

// Several independent parties watch the events of one control (file drop on an editor,
// a tool that also wants its key presses) without each installing a filter of its own
// whose order nobody controls. Each registers a hook before or after the control's own
// handler:
//
//     RegisterControlHook(editor, TControlHook(this, &TMyTool::EditorEvent), hoBeforeMsg);
//     ...
//     UnRegisterControlHook(editor, TControlHook(this, &TMyTool::EditorEvent), hoBeforeMsg);
//
// A hook may register and unregister hooks, send events to the same control (a nested
// dispatch) or destroy the control, all while it is being called. Every running
// dispatch keeps its own cursor into each list in a frame, and a change of the lists
// moves the cursors that it touches: a hook added behind a running dispatch is still
// called by it, a removed one never again. Once the control is destroyed nothing more
// runs, and the entry is freed by the releaser after the event, as the dispatch that
// noticed it still stands in the entry's own frames.
//
// Hooks cannot reach bare native windows here: Qt gives no window procedure to replace.

THookInfos::THookInfos(QObject *control, TWndProcHook *controller)
    : m_control(control)
    , m_controller(controller)
{
    connect(control, &QObject::destroyed, this, &THookInfos::ControlDestroyed);
}

THookInfos::~THookInfos()
{
    if (m_controller)
        m_controller->Forget(this);
    RemoveHook();
    for (THookInfo *head : m_first) {
        while (head)
            delete std::exchange(head, head->Next);
    }
}

void THookInfos::Add(THookOrder order, const TControlHook &hook)
{
    auto *info = new THookInfo{hook, nullptr};
    if (m_last[order])
        m_last[order]->Next = info;
    else
        m_first[order] = info;
    m_last[order] = info;
    // A dispatch that has called every hook of this order calls the new one too.
    for (TFrame &frame : m_stack) {
        if (!frame[order])
            frame[order] = info;
    }
    InstallHook();
}

void THookInfos::Delete(THookOrder order, const TControlHook &hook)
{
    THookInfo *previous = nullptr;
    THookInfo *info = m_first[order];
    while (info && info->Hook != hook)
        previous = std::exchange(info, info->Next);
    if (!info)
        return;
    (previous ? previous->Next : m_first[order]) = info->Next;
    if (m_last[order] == info)
        m_last[order] = previous;
    for (TFrame &frame : m_stack) {
        if (frame[order] == info)
            frame[order] = info->Next;
    }
    delete info;
    if (!m_first[hoBeforeMsg] && !m_first[hoAfterMsg])
        RemoveHook();
}

void THookInfos::ControlDestroyed()
{
    if (m_controlDestroyed)
        return;
    m_controlDestroyed = true;
    m_hooked = false; // the filter went with the control
    m_control = nullptr;
    if (m_controller)
        std::exchange(m_controller, nullptr)->Forget(this);
    TReleaser::Instance().Release(this);
}

bool THookInfos::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control || m_controlDestroyed || !m_hooked)
        return false;
    return Dispatch(*event);
}

// Without after-hooks an event that no before-hook handled goes on as Qt delivers it,
// through the control's other event filters to the control: the hook's filter is the
// last one installed and so the first to run, and calling the control itself would
// keep those filters from ever seeing the event (the completion popup's keys on an
// editor that takes dropped files). Only after-hooks need the control called here.
bool THookInfos::Dispatch(QEvent &event)
{
    m_stack.push_back({m_first[hoBeforeMsg], nullptr});
    const int frame = int(m_stack.size()) - 1;
    // Also when a hook or the control raises.
    const auto popFrame = qScopeGuard([this] { m_stack.pop_back(); });
    if (RunHooks(frame, hoBeforeMsg, event) || m_controlDestroyed)
        return true;
    if (!m_first[hoAfterMsg])
        return false;
    // QObject::event is public where QWidget's override is not.
    static_cast<QObject *>(m_control)->event(&event);
    if (m_controlDestroyed)
        return true;
    m_stack[frame][hoAfterMsg] = m_first[hoAfterMsg];
    RunHooks(frame, hoAfterMsg, event);
    return true;
}

bool THookInfos::RunHooks(int frame, THookOrder order, QEvent &event)
{
    while (THookInfo *info = m_stack[frame][order]) {
        m_stack[frame][order] = info->Next;
        // A copy: the hook may delete its own entry.
        const TControlHook hook = info->Hook;
        if (hook(event) || m_controlDestroyed)
            return true;
    }
    return false;
}

void THookInfos::InstallHook()
{
    if (m_hooked || m_controlDestroyed)
        return;
    m_control->installEventFilter(this);
    m_hooked = true;
}

void THookInfos::RemoveHook()
{
    if (!m_hooked || m_controlDestroyed)
        return;
    m_control->removeEventFilter(this);
    m_hooked = false;
}

TWndProcHook::TWndProcHook() = default;

TWndProcHook::~TWndProcHook()
{
    // Each entry leaves the list as it goes.
    while (!m_hookInfos.isEmpty())
        delete m_hookInfos.constLast();
}

bool TWndProcHook::RegisterWndProc(QObject *control, const TControlHook &hook, THookOrder order)
{
    if (!control || !hook.IsAssigned())
        return false;
    THookInfos *infos = Find(control);
    if (!infos) {
        infos = new THookInfos(control, this);
        m_hookInfos.append(infos);
    }
    infos->Add(order, hook);
    return true;
}

bool TWndProcHook::UnRegisterWndProc(QObject *control, const TControlHook &hook, THookOrder order)
{
    if (!control || !hook.IsAssigned())
        return false;
    THookInfos *infos = Find(control);
    if (!infos)
        return false;
    infos->Delete(order, hook);
    return true;
}

THookInfos *TWndProcHook::Find(QObject *control) const
{
    for (THookInfos *infos : m_hookInfos) {
        if (infos->Control() == control)
            return infos;
    }
    return nullptr;
}

void TWndProcHook::Forget(THookInfos *infos)
{
    m_hookInfos.removeOne(infos);
}

TWndProcHook &GetWndProcHook()
{
    // Never destroyed: controls that outlive the program's statics keep their filters.
    static auto *instance = new TWndProcHook;
    return *instance;
}

bool RegisterControlHook(QObject *control, const TControlHook &hook, THookOrder order)
{
    return GetWndProcHook().RegisterWndProc(control, hook, order);
}

bool UnRegisterControlHook(QObject *control, const TControlHook &hook, THookOrder order)
{
    return GetWndProcHook().UnRegisterWndProc(control, hook, order);
}

// Freeing goes through the event loop (deleteLater), which runs it once the event
// being handled, and every nested one, has returned.
TReleaser &TReleaser::Instance()
{
    static TReleaser instance;
    return instance;
}

TReleaser::~TReleaser()
{
    for (const QPointer<QObject> &object : std::exchange(m_releasing, {}))
        delete object.data();
}

void TReleaser::Release(QObject *object)
{
    if (!object)
        return;
    m_releasing.removeAll(nullptr);
    for (const QPointer<QObject> &waiting : std::as_const(m_releasing)) {
        if (waiting == object)
            return;
    }
    m_releasing.append(object);
    object->deleteLater();
}

} // namespace Jorv::UI
