#include "UI/DragDrop.h"

#include "UI/MessagePump.h"
#include "UI/WndProcHook.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace Jorv::UI {

// A drop of files from the desktop is taken before the target sees it, through a
// before-hook on the target, so an editor that would paste the names as text (or
// refuse the drag) still hands the files to its owner:
//
//     m_drop.SetDropTarget(m_editor);
//     m_drop.SetOnDrop(TDropEvent(this, &TMyView::FilesDropped));
//     m_drop.SetAcceptDrag(true);
//
// Only drags that carry local file names are taken; any other drag reaches the target
// as before.

namespace {

QStringList LocalNamesOf(const QMimeData *data)
{
    QStringList names;
    if (!data || !data->hasUrls())
        return names;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    }
    return names;
}

} // namespace

TDragDrop::TDragDrop(QObject *owner)
    : QObject(owner)
{}

TDragDrop::~TDragDrop()
{
    UnhookTarget();
}

void TDragDrop::SetAcceptDrag(bool value)
{
    if (value == m_acceptDrag)
        return;
    m_acceptDrag = value;
    if (!m_dropTarget)
        return;
    // A target that takes drags of its own keeps taking them once the files go.
    if (value)
        m_targetAcceptedDrops = m_dropTarget->acceptDrops();
    m_dropTarget->setAcceptDrops(value || m_targetAcceptedDrops);
    if (value)
        HookTarget();
    else
        UnhookTarget();
}

void TDragDrop::SetDropTarget(QWidget *value)
{
    if (value == m_dropTarget)
        return;
    const bool accepting = m_acceptDrag;
    SetAcceptDrag(false);
    if (m_dropTarget)
        disconnect(m_dropTarget, &QObject::destroyed, this, nullptr);
    m_dropTarget = value;
    if (value)
        connect(value, &QObject::destroyed, this, &TDragDrop::TargetDestroyed);
    SetAcceptDrag(accepting);
}

void TDragDrop::TargetDestroyed()
{
    // The hook went with the target.
    m_isHooked = false;
    m_dropTarget = nullptr;
}

void TDragDrop::HookTarget()
{
    if (m_isHooked || !m_dropTarget)
        return;
    m_isHooked = RegisterControlHook(m_dropTarget, TControlHook(this, &TDragDrop::DropHook), hoBeforeMsg);
}

void TDragDrop::UnhookTarget()
{
    if (!m_isHooked)
        return;
    m_isHooked = false;
    UnRegisterControlHook(m_dropTarget, TControlHook(this, &TDragDrop::DropHook), hoBeforeMsg);
}

bool TDragDrop::DropHook(QEvent &event)
{
    switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto &drag = static_cast<QDragMoveEvent &>(event);
        if (LocalNamesOf(drag.mimeData()).isEmpty())
            return false;
        drag.acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto &drop = static_cast<QDropEvent &>(event);
        const QStringList names = LocalNamesOf(drop.mimeData());
        if (names.isEmpty())
            return false;
        drop.acceptProposedAction();
        HandleDropFiles(names, drop.position().toPoint());
        return true;
    }
    default:
        return false;
    }
}

void TDragDrop::HandleDropFiles(const QStringList &files, QPoint pos)
{
    m_files = files;
    if (m_targetStrings)
        *m_targetStrings = m_files;
    if (m_onDrop.IsAssigned())
        m_onDrop(this, pos, m_files);
}

void DrainMessageQueue(QWidget *wnd)
{
    PumpEventsFor(wnd, TPumpInputTarget::WindowAndChildren);
}

} // namespace Jorv::UI
