#include "UI/TreeViewAdapter.h"

namespace Jorv::UI {

// Each registration gets a number of its own, so that a delivery can tell, for every
// observer it set out to call, whether that registration still stands: an observer
// that removes or adds observers (even itself, even a second copy of itself) neither
// makes the delivery skip a remaining one nor reach one registered after it began.

using System::TJorvCollectionNotification;

TTreeViewAdapter::TTreeViewAdapter()
{
    m_selection.AddObserver(
        System::TJorvCollectionNotifyEvent(this, &TTreeViewAdapter::SelectionChanged));
}

TTreeViewAdapter::~TTreeViewAdapter()
{
    m_selection.RemoveObserver(
        System::TJorvCollectionNotifyEvent(this, &TTreeViewAdapter::SelectionChanged));
}

void TTreeViewAdapter::AddObserver(const TTreeViewAdapterNotifyEvent &event)
{
    m_observers.append({++m_lastRegistration, event});
}

void TTreeViewAdapter::RemoveObserver(const TTreeViewAdapterNotifyEvent &event)
{
    for (qsizetype i = 0; i < m_observers.size(); ++i) {
        if (m_observers.at(i).Event == event) {
            m_observers.removeAt(i);
            return;
        }
    }
}

const TTreeViewAdapter::TObserver *TTreeViewAdapter::findRegistration(quint64 registration) const
{
    for (const TObserver &observer : m_observers) {
        if (observer.Registration == registration)
            return &observer;
    }
    return nullptr;
}

void TTreeViewAdapter::NotifyObservers(QObject *item, TJorvCollectionNotification action)
{
    QList<quint64> registrations;
    registrations.reserve(m_observers.size());
    for (const TObserver &observer : m_observers)
        registrations.append(observer.Registration);
    for (quint64 registration : registrations) {
        const TObserver *observer = findRegistration(registration);
        if (!observer)
            continue;
        // A copy: the call may change the list under the entry.
        const TTreeViewAdapterNotifyEvent event = observer->Event;
        event(this, item, action);
    }
}

void TTreeViewAdapter::DoTextChange(QObject *item)
{
    m_onTextChange(this, item);
}

void TTreeViewAdapter::DoPaintNow(QObject *item)
{
    m_onPaintNow(this, item);
}

void TTreeViewAdapter::SelectionChanged(System::TJorvObjectListBase *, QObject *,
                                        TJorvCollectionNotification action)
{
    switch (action) {
    case System::vnAdded:
    case System::vnModified:
    case System::vnListModified:
        // A removal is reported while the item is still in the list and once more, as a
        // list change, after it has left: that second notice announces, when bound
        // views can read the selection as it ends up. Inside an update bracket the
        // bracket's closing vnListModified announces once for everything.
        if (!m_selection.IsUpdating())
            NotifyPropertyChanged(QStringLiteral("Selection"));
        break;
    case System::vnRemoved:
    case System::vnExtracted:
    case System::vnBeginUpdate:
    case System::vnEndUpdate:
        break;
    }
}

} // namespace Jorv::UI
