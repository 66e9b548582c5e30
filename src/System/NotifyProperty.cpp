#include "System/NotifyProperty.h"

#include "System/SmartReferences.h"

namespace Jorv::System {

// The observable object. Observers are called in registration order, and the count is
// read again before every call: an observer added during a notification is called by
// it, and removing an observer at or before the current one skips the next.
//
// An observer's object may be destroyed without unsubscribing. Each entry carries a
// liveness token, so such an entry is never called; classes that answer true for
// AutoRemoveDestroyedObservers also drop the entry as soon as the object goes, through
// the free notification. The handler hears only of the objects it holds entries for:
// it is registered with the first observer rather than in the constructor, where the
// class's own answer is not yet known, and until then there is nothing to drop.

TNotifyPropertyChanged::TNotifyPropertyChanged() = default;

TNotifyPropertyChanged::~TNotifyPropertyChanged()
{
    if (m_watchingObservers)
        RemoveFreeObserver(TNotifyEvent(this, &TNotifyPropertyChanged::ObserverDestroyed));
}

void TNotifyPropertyChanged::AddObserver(const TPropertyChangedEvent &event)
{
    for (qsizetype i = m_observers.size() - 1; i >= 0; --i) {
        if (m_observers.at(i) == event && m_observers.at(i).IsAlive())
            return;
    }
    m_observers.append(event);
    if (AutoRemoveDestroyedObservers()) {
        WatchObjectFor(const_cast<QObject *>(event.Object()),
                       TNotifyEvent(this, &TNotifyPropertyChanged::ObserverDestroyed));
        m_watchingObservers = true;
    }
}

void TNotifyPropertyChanged::RemoveObserver(const TPropertyChangedEvent &event)
{
    if (!IsValidObject(this, QString(), QStringLiteral("TNotifyPropertyChanged.RemoveObserver")))
        return;
    for (qsizetype i = m_observers.size() - 1; i >= 0; --i) {
        if (m_observers.at(i) == event)
            m_observers.removeAt(i);
    }
}

void TNotifyPropertyChanged::NotifyPropertyChanged(const QString &propertyName)
{
    if (!m_observers.isEmpty())
        NotifyPropertyChanged(this, propertyName);
}

void TNotifyPropertyChanged::NotifyPropertyChanged(QObject *sender, const QString &propertyName)
{
    for (qsizetype i = 0; i < m_observers.size(); ++i) {
        // A copy: the observer may change the list while it runs.
        const TPropertyChangedEvent observer = m_observers.at(i);
        observer(sender, propertyName);
    }
}

void TNotifyPropertyChanged::ObserverDestroyed(QObject *sender)
{
    for (qsizetype i = m_observers.size() - 1; i >= 0; --i) {
        if (m_observers.at(i).Object() == sender)
            m_observers.removeAt(i);
    }
}

} // namespace Jorv::System
