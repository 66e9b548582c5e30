#pragma once

// The view designer of the design page: pairs the view being changed with the edited
// copy, lets the view writer keep the change script in the copy, and applies it when
// the user applies the edit, recording it with its outcome as the view's last change
// script.

#include "Common/DesignerCore.h"
#include "Data/SQLite3/EditorView.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QMetaObject>

namespace Stelvane {

class TStelvaneViewDesignViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *Source READ Source WRITE SetSource)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *Target READ Target WRITE SetTarget)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResetTab READ OnResetTab WRITE SetOnResetTab)

public:
    Q_INVOKABLE TStelvaneViewDesignViewModel();
    ~TStelvaneViewDesignViewModel() override;

    // The object selected on the design page, of any class. Not owned.
    QObject *CurrentObject() const { return FCore.CurrentObject(); }
    void SetCurrentObject(QObject *Value) { FCore.SetCurrentObject(Value); }
    // The view being changed; none for a new view. Not owned.
    Jorv::SQLite3::TSQLiteViewInfo *Source() const { return FCore.Source(); }
    void SetSource(Jorv::SQLite3::TSQLiteViewInfo *Value) { FCore.SetSource(Value); }
    // The edited copy. Not owned.
    Jorv::SQLite3::TSQLiteViewInfo *Target() const { return FCore.Target(); }
    void SetTarget(Jorv::SQLite3::TSQLiteViewInfo *Value) { FCore.SetTarget(Value); }
    bool Visible() const { return FCore.Visible(); }
    void SetVisible(bool Value) { FCore.SetVisible(Value); }
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCore.CurrentMetadata(); }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) { FCore.SetCurrentMetadata(Value); }
    // The edit differs from the view; never while the designer is hidden.
    bool Modified() const { return FCore.Modified(); }
    void SetModified(bool Value) { FCore.SetModified(Value); }
    Jorv::System::TNotifyEvent OnResetTab() const { return FCore.OnResetTab(); }
    void SetOnResetTab(const Jorv::System::TNotifyEvent &Value) { FCore.SetOnResetTab(Value); }

    static const QMetaObject *SourceClass();
    Jorv::SQLite3::TSQLiteViewEditor &ViewEditor() const { return FCore.Editor(); }

    void RefreshChangeScript() { FCore.RefreshChangeScript(); }
    void ResetTab() { FCore.ResetTab(); }
    // Runs the copy's change script on the database of its schema model; SQLite's
    // error passes on unchanged.
    Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);

private:
    TDesignerCore<Jorv::SQLite3::TSQLiteViewEditor, Jorv::SQLite3::TSQLiteViewInfo> FCore;
};

} // namespace Stelvane
