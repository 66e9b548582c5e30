#pragma once

#include "System/Collections.h"
#include "System/NotifyProperty.h"

#include <QPointer>
#include <QString>

namespace Jorv::UI {

// The state and commands of one page or window, without any knowledge of controls.
class TViewModel : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)

public:
    Q_INVOKABLE TViewModel();
    ~TViewModel() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString &value);

    bool Selected() const { return m_selected; }
    virtual void SetSelected(bool value);

    // Whether this view model serves as the splash window.
    virtual bool IsSplashScreen() const { return false; }
    // Whether this is the application's main view model.
    virtual bool IsMainViewModel() const { return false; }

    // The view that shows this view model; null before it has one or once it is gone.
    QObject *ViewContainer() const { return m_viewContainer; }
    void SetViewContainer(QObject *view) { m_viewContainer = view; }

private:
    QString m_title;
    bool m_selected = false;
    QPointer<QObject> m_viewContainer; // Not owned.
};

// Sibling view models of which at most one is selected. Owns its items.
class TViewModelList : public System::TJorvObjectList<TViewModel>,
                       public System::INotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TViewModel *Selected READ Selected WRITE SetSelected)

public:
    Q_INVOKABLE TViewModelList();
    ~TViewModelList() override;

    TViewModel *Selected() const { return m_selected; }
    void SetSelected(TViewModel *value);

    // The first item, in list order, whose Selected is true.
    TViewModel *FirstSelected() const;

    // Observers of the list's own properties ("Selected"); the list's item
    // notifications keep their own observers.
    using TJorvObjectListBase::AddObserver;
    using TJorvObjectListBase::RemoveObserver;
    void AddObserver(const System::TPropertyChangedEvent &event) override;
    void RemoveObserver(const System::TPropertyChangedEvent &event) override;
    void NotifyPropertyChanged(QObject *sender, const QString &propertyName) override;

    void ItemPropertyChanged(QObject *sender, const QString &propertyName) override;

protected:
    void Notify(QObject *item, System::TJorvCollectionNotification action) override;

private:
    TViewModel *firstSelectedExcept(const QObject *leaving) const;
    void follow(TViewModel *value, const QObject *leaving);
    void applySelection(const QObject *leaving);

    System::TNotifyPropertyChanged m_notifier;
    QPointer<TViewModel> m_selected; // Not owned.
    bool m_applying = false;
};

} // namespace Jorv::UI
