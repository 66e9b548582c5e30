#pragma once

#include "System/Platform/Method.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QEvent;

namespace Jorv::UI {

// Files dropped: where (in the target's coordinates) and their names.
using TDropEvent = System::TMethod<QObject *, QPoint, const QStringList &>;

// Accepts files dropped from the desktop onto a control and hands their names on.
class TDragDrop : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AcceptDrag READ AcceptDrag WRITE SetAcceptDrag)
    Q_PROPERTY(QWidget *DropTarget READ DropTarget WRITE SetDropTarget)
    Q_PROPERTY(Jorv::UI::TDropEvent OnDrop READ OnDrop WRITE SetOnDrop)

public:
    // Accepts nothing until AcceptDrag is set.
    Q_INVOKABLE explicit TDragDrop(QObject *owner = nullptr);
    ~TDragDrop() override;

    bool AcceptDrag() const { return m_acceptDrag; }
    void SetAcceptDrag(bool value);
    QWidget *DropTarget() const { return m_dropTarget; }
    // Moves the acceptance to the new target.
    void SetDropTarget(QWidget *value);
    TDropEvent OnDrop() const { return m_onDrop; }
    void SetOnDrop(const TDropEvent &value) { m_onDrop = value; }

    // The names of the last drop, as the desktop gave them: files and folders, unchecked.
    const QStringList &Files() const { return m_files; }
    // Not owned; gets a copy of every drop's names.
    QStringList *TargetStrings() const { return m_targetStrings; }
    void SetTargetStrings(QStringList *value) { m_targetStrings = value; }

private:
    void HookTarget();
    void UnhookTarget();
    bool DropHook(QEvent &event);
    void HandleDropFiles(const QStringList &files, QPoint pos);
    void TargetDestroyed();

    bool m_acceptDrag = false;
    bool m_isHooked = false;
    bool m_targetAcceptedDrops = false; // the target's own setting before it took files
    QStringList m_files;
    TDropEvent m_onDrop;
    QStringList *m_targetStrings = nullptr; // Not owned.
    QPointer<QWidget> m_dropTarget;         // Not owned.
};

// Processes at once the events waiting for the main thread, with input let through
// only to Wnd and its children; the program's timers and queued calls wait (the pump
// guard), so the work that calls it is not entered again.
void DrainMessageQueue(QWidget *wnd);

} // namespace Jorv::UI
