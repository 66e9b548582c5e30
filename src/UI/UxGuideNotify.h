#pragma once

#include "System/Collections.h"
#include "System/NotifyPropertyIntf.h"
#include "UI/UxGuideNotifyIntf.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace Jorv::UI {

// One kept pair of a layout-procedure list.
class TNotifyItem : public QObject
{
    Q_OBJECT

public:
    TNotifyItem(QObject *target, TControlAlignProc proc);

    QObject *Target() const { return m_target; }
    TControlAlignProc Proc() const { return m_proc; }
    // Runs the procedure on its target; a target that is gone is left alone.
    void Execute() const;

private:
    QObject *m_target;        // Not owned: the pair's identity.
    QPointer<QObject> m_alive; // Whether the target still exists.
    TControlAlignProc m_proc;
};

// The layout procedures of one edit form, run again whenever the layout metrics change.
class TUxGuideNotify : public QObject, public IUxGuideNotify
{
    Q_OBJECT

public:
    TUxGuideNotify();
    ~TUxGuideNotify() override;

    void Add(QObject *target, TControlAlignProc proc) override;
    void Remove(QObject *target, TControlAlignProc proc) override;

    qsizetype Count() const { return m_observers.Count(); }

private:
    void UxGuideChanged(QObject *sender, const QString &propertyName);

    System::TJorvObjectList<TNotifyItem> m_observers;
    std::shared_ptr<System::INotifyPropertyChanged> m_guide;
};

} // namespace Jorv::UI
