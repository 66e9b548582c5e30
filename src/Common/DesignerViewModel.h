#pragma once

// What every designer of the design page publishes whatever class of object it designs:
// the selected object, whether it is shown, the schema model it works in, its Modified
// and the event that resets its tab. Each designer adds its typed Source and Target and
// holds the core these forward to.

#include "Common/DesignerCoreBase.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QObject>

namespace Stelvane {

class TStelvaneDesignerViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResetTab READ OnResetTab WRITE SetOnResetTab)

public:
    ~TStelvaneDesignerViewModel() override;

    // The object selected on the design page, of any class. Not owned.
    QObject *CurrentObject() const { return FDesignerCore.CurrentObject(); }
    void SetCurrentObject(QObject *Value) { FDesignerCore.SetCurrentObject(Value); }
    bool Visible() const { return FDesignerCore.Visible(); }
    void SetVisible(bool Value) { FDesignerCore.SetVisible(Value); }
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FDesignerCore.CurrentMetadata(); }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) { FDesignerCore.SetCurrentMetadata(Value); }
    // The edit differs from the designed object; never while the designer is hidden.
    bool Modified() const { return FDesignerCore.Modified(); }
    void SetModified(bool Value) { FDesignerCore.SetModified(Value); }
    Jorv::System::TNotifyEvent OnResetTab() const { return FDesignerCore.OnResetTab(); }
    void SetOnResetTab(const Jorv::System::TNotifyEvent &Value) { FDesignerCore.SetOnResetTab(Value); }

    void RefreshChangeScript() { FDesignerCore.RefreshChangeScript(); }
    void ResetTab() { FDesignerCore.ResetTab(); }

protected:
    // Core is the designer's own member, built after this base and gone before it. While
    // it is built it copies its writer's Modified in through this base, which by then
    // finds the untyped part of it in place.
    explicit TStelvaneDesignerViewModel(TDesignerCoreBase &Core);

private:
    TDesignerCoreBase &FDesignerCore;
};

} // namespace Stelvane
