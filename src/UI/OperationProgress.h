#pragma once

#include "System/Platform/Method.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace Jorv::System {
class TThreadTimer;
}

namespace Jorv::UI {

// Milliseconds since some start, as a 32-bit count that wraps.
using TTickSource = std::function<quint32()>;

// The panel with progress text and a Stop button for long work on the main thread.
class TJorvOperationProgress : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active)
    Q_PROPERTY(bool Cancelled READ Cancelled)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnCancelled READ OnCancelled WRITE SetOnCancelled)

public:
    Q_INVOKABLE explicit TJorvOperationProgress(QWidget *owner = nullptr);
    ~TJorvOperationProgress() override;

    // Nested calls only count.
    void BeginOperation();
    // From the work's progress callback, as often as it comes.
    void Report(const QString &text);
    // Also after failed work; an unmatched call does nothing.
    void EndOperation();
    // As a click on the Stop button.
    void Stop();

    bool Active() const { return m_active; }
    bool Cancelled() const { return m_cancelled; }
    // Busy time in ms before the panel shows.
    int Delay() const { return m_delayMs; }
    void SetDelay(int value) { m_delayMs = value; }
    System::TNotifyEvent OnCancelled() const { return m_onCancelled; }
    void SetOnCancelled(const System::TNotifyEvent &value) { m_onCancelled = value; }

    // The clock of every time the panel reads; the system's tick count by default.
    void SetTickSource(const TTickSource &source);

    QString Text() const;
    QPushButton *StopButton() const { return m_stopButton; }
    // The Stop button whole and room for a short report ("Scanning..."):
    // what a crowded bar may narrow the panel to.
    QSize minimumSizeHint() const override;

protected:
    // When the panel has been held on screen after the last operation.
    void HoldTimerFired(QObject *sender);

private:
    void RevealPanel();
    void HidePanel();

    QLabel *m_text;            // Owned by the panel (child).
    QPushButton *m_stopButton; // Owned by the panel (child).
    int m_delayMs = 200;
    quint32 m_opStart = 0;
    quint32 m_busyMs = 0;
    bool m_active = false;
    int m_depth = 0;
    bool m_revealed = false;
    bool m_cancelled = false;
    bool m_gestureStopped = false;
    std::unique_ptr<System::TThreadTimer> m_hold;
    Qt::CursorShape m_savedCursor = Qt::ArrowCursor;
    bool m_cursorPushed = false;
    QPointer<QWidget> m_savedFocus;
    quint32 m_stoppedTick = 0;
    quint32 m_endTick = 0;
    bool m_everStopped = false;
    quint32 m_lastPump = 0;
    System::TNotifyEvent m_onCancelled;
    TTickSource m_ticks;
};

} // namespace Jorv::UI
