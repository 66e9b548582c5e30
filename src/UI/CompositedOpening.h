#pragma once

#include "System/Platform/Method.h"

#include <QObject>

class QWidget;

namespace Jorv::System {
class TThreadTimer;
}

namespace Jorv::UI {

// Decides, shortly after a form has shown, that it has settled, and then raises
// AfterDropped. A form with a visible rich text editor settles after a short grace
// time, any other after four ticks, and none later than two seconds after Start.
// Owned by the form it serves; idle between runs.
class TCompositingStopper : public QObject
{
    Q_OBJECT

public:
    explicit TCompositingStopper(QWidget *form);
    ~TCompositingStopper() override;

    static constexpr quint32 TickInterval = 16;
    static constexpr quint64 Deadline = 2000;
    static constexpr quint64 Grace = 30;
    static constexpr int SettledTicks = 4;

    void Start(const System::TNotifyEvent &afterDropped);
    // One tick at the given tick count; runs from the timer.
    void Tick(quint64 now);
    bool Running() const;

private:
    void TimerTick(QObject *sender);
    void Stop();
    bool FormHoldsVisibleRichEdit() const;

    System::TThreadTimer *FTimer; // Owned (a child).
    QWidget *FForm;               // Not owned: the owner.
    System::TNotifyEvent FAfterDropped;
    int FTicks = 0;
    bool FStorms = false;
    bool FDecided = false;
    quint64 FDeadline = 0;
    quint64 FGraceUntil = 0;
};

// Starts (or restarts) the form's stopper, making one owned by the form when it has
// none. Nothing for a null form.
void ScheduleCompositingStop(QWidget *form, const System::TNotifyEvent &afterDropped);

} // namespace Jorv::UI
