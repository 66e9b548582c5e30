#include "UI/CompositedOpening.h"

#include "System/Platform/TickCount.h"
#include "System/ThreadTimer.h"

#include <QTextEdit>
#include <QWidget>

namespace Jorv::UI {

// Windows paints an opening form in one composited pass and the stopper switched that
// off once the form had settled; Qt paints double-buffered anyway, so only the timing
// is left, and with it the moment at which AfterDropped runs for its callers.

TCompositingStopper::TCompositingStopper(QWidget *form)
    : QObject(form), FTimer(new System::TThreadTimer), FForm(form)
{
    FTimer->setParent(this);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(System::TNotifyEvent(this, &TCompositingStopper::TimerTick));
}

TCompositingStopper::~TCompositingStopper() = default;

void TCompositingStopper::Start(const System::TNotifyEvent &afterDropped)
{
    FAfterDropped = afterDropped;
    FDecided = false;
    FStorms = false;
    FTicks = 0;
    FDeadline = System::GetTickCount64() + Deadline;
    FTimer->SetEnabled(false);
    FTimer->SetInterval(TickInterval);
    FTimer->SetEnabled(true);
}

bool TCompositingStopper::Running() const
{
    return FTimer->Enabled();
}

void TCompositingStopper::TimerTick(QObject *)
{
    Tick(System::GetTickCount64());
}

void TCompositingStopper::Tick(quint64 now)
{
    if (!Running())
        return;
    if (now >= FDeadline) {
        Stop();
        return;
    }
    if (!FDecided) {
        FDecided = true;
        FStorms = FormHoldsVisibleRichEdit();
        FGraceUntil = now + Grace;
    }
    if (FStorms) {
        if (now >= FGraceUntil)
            Stop();
        return;
    }
    if (++FTicks >= SettledTicks)
        Stop();
}

void TCompositingStopper::Stop()
{
    FTimer->SetEnabled(false);
    if (FAfterDropped.IsAssigned())
        FAfterDropped(FForm);
}

bool TCompositingStopper::FormHoldsVisibleRichEdit() const
{
    if (!FForm)
        return false;
    const auto edits = FForm->findChildren<QTextEdit *>();
    for (const QTextEdit *edit : edits) {
        if (edit->isVisibleTo(FForm) && !edit->isHidden())
            return true;
    }
    return false;
}

void ScheduleCompositingStop(QWidget *form, const System::TNotifyEvent &afterDropped)
{
    if (!form)
        return;
    auto *stopper = form->findChild<TCompositingStopper *>(QString(), Qt::FindDirectChildrenOnly);
    if (!stopper)
        stopper = new TCompositingStopper(form);
    stopper->Start(afterDropped);
}

} // namespace Jorv::UI
