#include "UI/OperationProgress.h"

#include "System/Platform/Format.h"
#include "System/Platform/TickCount.h"
#include "System/ThreadTimer.h"
#include "UI/MessagePump.h"

#include <QApplication>

#include <algorithm>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace Jorv::UI {

// A page puts the panel into its status area and brackets its work with it; the work
// reports from its progress callback, and asks Cancelled after each report:
//
//     m_progress->BeginOperation();
//     try { RunStatement(); } catch (...) { m_progress->EndOperation(); throw; }
//     m_progress->EndOperation();
//     ...
//     void TMyPage::Progress(QObject *, bool &Continue)   // SQLite, every 100 steps
//     {
//         m_progress->Report(tr("Executing..."));
//         Continue = !m_progress->Cancelled();
//     }
//
// The work never yields itself: the panel processes the waiting events for it from the
// reports, at most every 250 ms, with only the Stop button taking input (MessagePump.h).
// Work that ends within the delay never shows it, and a quick series of operations (a
// burst: one that begins while the panel is still shown, or within a second of the
// last end) counts its busy time together and keeps the panel up between them, held
// 400 ms after the last. All times are 32-bit tick counts; their differences wrap with
// the counter, so a count that passes 2^32 neither stops the panel nor counts wrongly.

namespace {

constexpr int panelWidth = 340;
constexpr int stopButtonWidth = 80;
constexpr quint32 holdMs = 400;
constexpr quint32 pumpEveryMs = 250;
constexpr quint32 burstGapMs = 1000;
constexpr quint32 stopStillAppliesMs = 1500;

Qt::CursorShape ScreenCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

quint32 SystemTicks()
{
    return quint32(System::GetTickCount64());
}

} // namespace

TJorvOperationProgress::TJorvOperationProgress(QWidget *owner)
    : QFrame(owner)
    , m_text(new QLabel(this))
    , m_stopButton(new QPushButton(tr("Stop"), this))
    , m_hold(std::make_unique<System::TThreadTimer>())
    , m_ticks(SystemTicks)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setVisible(false);
    resize(panelWidth, height());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                               style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
    layout->addWidget(m_text, 1);
    m_stopButton->setFixedWidth(stopButtonWidth);
    m_stopButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_stopButton);
    connect(m_stopButton, &QPushButton::clicked, this, &TJorvOperationProgress::Stop);
    m_hold->SetInterval(holdMs);
    m_hold->SetOnTimer(System::TNotifyEvent(this, &TJorvOperationProgress::HoldTimerFired));
}

TJorvOperationProgress::~TJorvOperationProgress()
{
    if (m_cursorPushed)
        QGuiApplication::restoreOverrideCursor();
}

void TJorvOperationProgress::SetTickSource(const TTickSource &source)
{
    m_ticks = source ? source : TTickSource(SystemTicks);
}

QSize TJorvOperationProgress::minimumSizeHint() const
{
    constexpr int reportCharacters = 12;
    const QMargins m = m_text->contentsMargins();
    const int text = m.left() + m.right() + reportCharacters * fontMetrics().averageCharWidth();
    return {std::min(panelWidth, text + m_stopButton->width()),
            std::max(m_stopButton->sizeHint().height(), fontMetrics().height())};
}

QString TJorvOperationProgress::Text() const
{
    return m_text->text();
}

void TJorvOperationProgress::BeginOperation()
{
    if (++m_depth > 1)
        return;
    m_hold->SetEnabled(false);
    const quint32 now = m_ticks();
    const bool continuesBurst = m_revealed || (m_endTick != 0 && now - m_endTick <= burstGapMs);
    if (!continuesBurst) {
        m_busyMs = 0;
        // A Stop given just before a new burst still applies to it.
        m_gestureStopped = m_everStopped && now - m_stoppedTick < stopStillAppliesMs;
    }
    m_cancelled = m_gestureStopped;
    m_opStart = now;
    m_active = true;
}

void TJorvOperationProgress::Report(const QString &text)
{
    if (!m_active)
        return;
    const quint32 now = m_ticks();
    const quint32 busy = now - m_opStart + m_busyMs;
    if (!m_revealed) {
        if (busy < quint32(m_delayMs))
            return;
        RevealPanel();
    } else if (now - m_lastPump < pumpEveryMs) {
        return;
    }
    m_lastPump = now;
    const quint32 seconds = busy / 1000;
    const QString shown =
        seconds < 2 ? text : System::Format(QStringLiteral("%s  %ds"), {text, int(seconds)});
    if (m_text->text() != shown) {
        m_text->setText(shown);
        m_text->repaint();
    }
    const bool escape = PumpEventsFor(m_stopButton, TPumpInputTarget::Control);
    if (!m_cancelled && escape)
        Stop();
}

void TJorvOperationProgress::EndOperation()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    m_active = false;
    m_endTick = m_ticks();
    m_busyMs += m_endTick - m_opStart;
    if (m_cancelled || !m_revealed)
        HidePanel();
    else
        m_hold->SetEnabled(true);
}

void TJorvOperationProgress::Stop()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_gestureStopped = true;
    m_everStopped = true;
    m_stoppedTick = m_ticks();
    m_text->setText(QStringLiteral("Stopping..."));
    m_text->repaint();
    if (m_onCancelled.IsAssigned())
        m_onCancelled(this);
}

void TJorvOperationProgress::HoldTimerFired(QObject *)
{
    m_hold->SetEnabled(false);
    if (!m_active)
        HidePanel();
}

void TJorvOperationProgress::RevealPanel()
{
    if (m_revealed)
        return;
    m_revealed = true;
    m_lastPump = m_ticks();
    m_savedFocus = QApplication::focusWidget();
    const Qt::CursorShape current = ScreenCursor();
    m_savedCursor = current == Qt::WaitCursor ? Qt::ArrowCursor : current;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorPushed = true;
    }
    setVisible(true);
    // The owner's layout places the panel at once, as the work keeps the event loop
    // from doing it; a parent without one gets the panel along its whole height.
    if (QWidget *parent = parentWidget()) {
        if (QLayout *parentLayout = parent->layout()) {
            parentLayout->invalidate();
            parentLayout->activate();
        } else if (height() != parent->contentsRect().height() || width() < 1) {
            setGeometry(x(), parent->contentsRect().top(), panelWidth, parent->contentsRect().height());
        }
    }
    if (layout())
        layout()->activate();
    raise();
    repaint();
    m_stopButton->repaint();
}

void TJorvOperationProgress::HidePanel()
{
    m_hold->SetEnabled(false);
    m_cancelled = false;
    if (m_revealed) {
        if (m_cursorPushed && ScreenCursor() == Qt::WaitCursor) {
            QGuiApplication::restoreOverrideCursor();
            m_cursorPushed = false;
            // The hourglass that was there before the panel gives way to the default.
            if (QGuiApplication::overrideCursor() && ScreenCursor() != m_savedCursor)
                QGuiApplication::changeOverrideCursor(m_savedCursor);
        }
        m_revealed = false;
    }
    setVisible(false);
    if (m_savedFocus)
        m_savedFocus->setFocus();
    m_savedFocus = nullptr;
}

} // namespace Jorv::UI
