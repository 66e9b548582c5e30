#pragma once

// The design page: three designers, for tables, views and virtual tables, of which the
// one whose schema class is exactly the designed object's class is shown. The page
// reports pending design edits through Modified and its caption through Title.

#include "Common/TableDesignViewModel.h"
#include "Common/ViewDesignViewModel.h"
#include "Common/VirtualTableDesignViewModel.h"
#include "UI/ViewModel.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace Stelvane {

class TStelvaneDesignViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Stelvane::TStelvaneTableDesignViewModel *TableDesignViewModel READ TableDesignViewModel)
    Q_PROPERTY(Stelvane::TStelvaneViewDesignViewModel *ViewDesignViewModel READ ViewDesignViewModel)
    Q_PROPERTY(Stelvane::TStelvaneVirtualTableDesignViewModel *VirtualTableDesignViewModel READ VirtualTableDesignViewModel)
    Q_PROPERTY(QObject *SourceObject READ SourceObject WRITE SetSourceObject)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

public:
    Q_INVOKABLE TStelvaneDesignViewModel();
    ~TStelvaneDesignViewModel() override;

    TStelvaneTableDesignViewModel *TableDesignViewModel() const { return FTableDesignViewModel.get(); }
    TStelvaneViewDesignViewModel *ViewDesignViewModel() const { return FViewDesignViewModel.get(); }
    TStelvaneVirtualTableDesignViewModel *VirtualTableDesignViewModel() const
    {
        return FVirtualTableDesignViewModel.get();
    }

    // The class of the object being designed, or none; announced as "SourceClass".
    const QMetaObject *SourceClass() const { return FSourceClass; }
    void SetSourceClass(const QMetaObject *Value);
    // The schema item being designed, or none. Not owned: when it is freed (its table
    // deleted, its database detached or closed) the page designs nothing, as if none had
    // been set, so no designer is left to edit a new object in its place.
    QObject *SourceObject() const { return FSourceObject; }
    void SetSourceObject(QObject *Value);
    // The visible designer holds unapplied edits.
    bool Modified() const { return FModified; }
    void SetModified(bool Value);

    void ResetTab();
    void RefreshChangeScript();

private:
    void DesignerPropertyChanged(QObject *Sender, const QString &PropertyName);
    void UpdateTitle();
    void SourceObjectGone();

    std::unique_ptr<TStelvaneTableDesignViewModel> FTableDesignViewModel;
    std::unique_ptr<TStelvaneViewDesignViewModel> FViewDesignViewModel;
    std::unique_ptr<TStelvaneVirtualTableDesignViewModel> FVirtualTableDesignViewModel;
    const QMetaObject *FSourceClass = nullptr;
    QPointer<QObject> FSourceObject; // Not owned.
    QMetaObject::Connection FSourceGone;
    bool FModified = false;
};

} // namespace Stelvane
