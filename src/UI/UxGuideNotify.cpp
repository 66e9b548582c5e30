/*
 * Keeps pairs of target and layout procedure and reruns them in list order when the guide
 * announces a change. Add runs a pair once before keeping it, and the constructor and destructor
 * bracket the subscription to the guide. UxGuideChanged ignores the property name, so any
 * announcement runs a full round.
 */
#include "UI/UxGuideNotify.h"

#include "System/Services.h"
#include "UI/UxGuideIntf.h"

#include <QList>

#include <memory>

namespace Jorv::UI {

TNotifyItem::TNotifyItem(QObject *target, TControlAlignProc proc)
    : m_target(target)
    , m_alive(target)
    , m_proc(proc)
{}

void TNotifyItem::Execute() const
{
    if (m_proc && m_alive)
        m_proc(m_target);
}

TUxGuideNotify::TUxGuideNotify()
    : m_guide(System::AsInterface<System::INotifyPropertyChanged>(UxGuide()))
{
    m_guide->AddObserver(System::TPropertyChangedEvent(this, &TUxGuideNotify::UxGuideChanged));
}

TUxGuideNotify::~TUxGuideNotify()
{
    m_guide->RemoveObserver(
        System::TPropertyChangedEvent(this, &TUxGuideNotify::UxGuideChanged));
}

void TUxGuideNotify::Add(QObject *target, TControlAlignProc proc)
{
    // Until release() the unique_ptr owns the item, so a procedure that throws leaves no pair
    // behind.
    auto item = std::make_unique<TNotifyItem>(target, proc);
    item->Execute();
    m_observers.Add(item.release());
}

void TUxGuideNotify::Remove(QObject *target, TControlAlignProc proc)
{
    // Counting down keeps unvisited indexes valid: deleting index 1 of 3 shifts only index 2,
    // already checked.
    for (qsizetype i = m_observers.Count() - 1; i >= 0; --i) {
        const TNotifyItem *item = m_observers[i];
        if (item->Target() == target && item->Proc() == proc)
            m_observers.Delete(i);
    }
}

void TUxGuideNotify::UxGuideChanged(QObject *, const QString &)
{
    // A procedure may add or remove pairs while the list runs: the pairs of this
    // round are those kept when it began, less those removed meanwhile.
    QList<QPointer<TNotifyItem>> round;
    for (qsizetype i = 0; i < m_observers.Count(); ++i)
        round.append(m_observers[i]);
    for (const QPointer<TNotifyItem> &item : round) {
        if (item)
            item->Execute();
    }
}

} // namespace Jorv::UI
