#pragma once

#include "System/NotifyPropertyIntf.h"
#include "System/ValidObject.h"

#include <QList>

namespace Jorv::System {

class TNotifyPropertyChanged : public TValidObject, public INotifyPropertyChanged
{
    Q_OBJECT

public:
    Q_INVOKABLE TNotifyPropertyChanged();
    ~TNotifyPropertyChanged() override;

    // Whether observers whose object is destroyed are dropped from the list at once.
    // Either way such an observer is never called again.
    virtual bool AutoRemoveDestroyedObservers() const { return true; }

    void AddObserver(const TPropertyChangedEvent &event) override;
    void RemoveObserver(const TPropertyChangedEvent &event) override;

    // Announces a change of one of this object's properties. Virtual so that an object
    // can follow its own changes after its observers have seen them.
    virtual void NotifyPropertyChanged(const QString &propertyName);
    // Announces a change on behalf of Sender.
    void NotifyPropertyChanged(QObject *sender, const QString &propertyName) override;

    qsizetype ObserverCount() const { return m_observers.size(); }

private:
    void ObserverDestroyed(QObject *sender);

    QList<TPropertyChangedEvent> m_observers;
    bool m_watchingObservers = false;
};

} // namespace Jorv::System
