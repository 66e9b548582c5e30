#pragma once

// The virtual table designer of the design page: pairs the virtual table being changed
// with the edited copy, lets the writer keep the change script in the copy, and applies
// it when the user applies the edit. A rebuild carries the rows from the old table,
// which waits under a temporary name, into the new one between the script's two parts.

#include "Common/DesignerCore.h"
#include "Data/SQLite3/EditorVirtualTable.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QMetaObject>

namespace Stelvane {

class TStelvaneVirtualTableDesignViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfo *Source READ Source WRITE SetSource)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfo *Target READ Target WRITE SetTarget)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResetTab READ OnResetTab WRITE SetOnResetTab)

public:
    Q_INVOKABLE TStelvaneVirtualTableDesignViewModel();
    ~TStelvaneVirtualTableDesignViewModel() override;

    // The object selected on the design page, of any class. Not owned.
    QObject *CurrentObject() const { return FCore.CurrentObject(); }
    void SetCurrentObject(QObject *Value) { FCore.SetCurrentObject(Value); }
    // The virtual table being changed; none for a new one. Not owned.
    Jorv::SQLite3::TSQLiteVirtualTableInfo *Source() const { return FCore.Source(); }
    void SetSource(Jorv::SQLite3::TSQLiteVirtualTableInfo *Value) { FCore.SetSource(Value); }
    // The edited copy. Not owned.
    Jorv::SQLite3::TSQLiteVirtualTableInfo *Target() const { return FCore.Target(); }
    void SetTarget(Jorv::SQLite3::TSQLiteVirtualTableInfo *Value) { FCore.SetTarget(Value); }
    bool Visible() const { return FCore.Visible(); }
    void SetVisible(bool Value) { FCore.SetVisible(Value); }
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCore.CurrentMetadata(); }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) { FCore.SetCurrentMetadata(Value); }
    // The edit differs from the table; never while the designer is hidden.
    bool Modified() const { return FCore.Modified(); }
    void SetModified(bool Value) { FCore.SetModified(Value); }
    Jorv::System::TNotifyEvent OnResetTab() const { return FCore.OnResetTab(); }
    void SetOnResetTab(const Jorv::System::TNotifyEvent &Value) { FCore.SetOnResetTab(Value); }

    static const QMetaObject *SourceClass();
    Jorv::SQLite3::TSQLiteVirtualTableEditor &VirtualTableEditor() const { return FCore.Editor(); }

    void RefreshChangeScript() { FCore.RefreshChangeScript(); }
    void ResetTab() { FCore.ResetTab(); }
    // The statement that moves the rows from the old table (Info's OldTableName) into
    // the new one, or asks an index over external content to rebuild itself; empty
    // when the two tables share no column.
    static QString CarryOverSQL(Jorv::SQLite3::TDLSQLiteDatabase &Database,
                                const Jorv::SQLite3::TSQLiteVirtualTableInfo &Info);
    // Runs the copy's change script on the database of its schema model.
    Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);

private:
    TDesignerCore<Jorv::SQLite3::TSQLiteVirtualTableEditor, Jorv::SQLite3::TSQLiteVirtualTableInfo> FCore;
};

} // namespace Stelvane
