#pragma once

#include "System/Collections.h"
#include "System/NotifyProperty.h"
#include "UI/TreeViewAdapterIntf.h"

#include <QList>

namespace Jorv::UI {

// The base of the adapters behind the program's trees: it keeps the selection, the
// observers of structural changes and the text and repaint events; a concrete adapter
// supplies the content. It lives as long as its owner: interface references to it do
// not keep it alive.
class TTreeViewAdapter : public System::TNotifyPropertyChanged, public ITreeViewAdapter
{
    Q_OBJECT

public:
    TTreeViewAdapter();
    ~TTreeViewAdapter() override;

    System::TJorvObjectListBase *GetSelection() override { return &m_selection; }
    System::TJorvObjectList<QObject> &Selection() { return m_selection; }

    using System::TNotifyPropertyChanged::AddObserver;
    using System::TNotifyPropertyChanged::RemoveObserver;
    void AddObserver(const TTreeViewAdapterNotifyEvent &event) override;
    void RemoveObserver(const TTreeViewAdapterNotifyEvent &event) override;

    TTextChangeEvent GetOnTextChange() override { return m_onTextChange; }
    void SetOnTextChange(const TTextChangeEvent &event) override { m_onTextChange = event; }
    TTextChangeEvent GetOnPaintNow() override { return m_onPaintNow; }
    void SetOnPaintNow(const TTextChangeEvent &event) override { m_onPaintNow = event; }

    // Tells every observer, in registration order, that the tree changed. Observers
    // added while it runs wait for the next change; those removed are not called.
    void NotifyObservers(QObject *item, System::TJorvCollectionNotification action);

protected:
    virtual void DoTextChange(QObject *item);
    virtual void DoPaintNow(QObject *item);

private:
    struct TObserver
    {
        quint64 Registration;
        TTreeViewAdapterNotifyEvent Event;
    };

    void SelectionChanged(System::TJorvObjectListBase *sender, QObject *item,
                          System::TJorvCollectionNotification action);
    const TObserver *findRegistration(quint64 registration) const;

    System::TJorvObjectList<QObject> m_selection{false};
    QList<TObserver> m_observers;
    quint64 m_lastRegistration = 0;
    TTextChangeEvent m_onTextChange;
    TTextChangeEvent m_onPaintNow;
};

} // namespace Jorv::UI
