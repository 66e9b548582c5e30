#pragma once

// The view designer of the design page: pairs the view being changed with the edited
// copy, lets the view writer keep the change script in the copy, and applies it when
// the user applies the edit, recording it with its outcome as the view's last change
// script.

#include "Data/SQLite3/EditorView.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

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
    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *Value);
    // The view being changed; none for a new view. Not owned.
    Jorv::SQLite3::TSQLiteViewInfo *Source() const { return FSource; }
    void SetSource(Jorv::SQLite3::TSQLiteViewInfo *Value);
    // The edited copy. Not owned.
    Jorv::SQLite3::TSQLiteViewInfo *Target() const { return FTarget; }
    void SetTarget(Jorv::SQLite3::TSQLiteViewInfo *Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value);
    // The edit differs from the view; never while the designer is hidden.
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    Jorv::System::TNotifyEvent OnResetTab() const { return FOnResetTab; }
    void SetOnResetTab(const Jorv::System::TNotifyEvent &Value) { FOnResetTab = Value; }

    static const QMetaObject *SourceClass();
    Jorv::SQLite3::TSQLiteViewEditor &ViewEditor() const { return *FViewEditor; }

    void RefreshChangeScript();
    void ResetTab();
    // Runs the copy's change script on the database of its schema model; SQLite's
    // error passes on unchanged.
    Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);

private:
    QPointer<QObject> FCurrentObject; // Not owned.
    std::unique_ptr<Jorv::SQLite3::TSQLiteViewEditor> FViewEditor;
    QPointer<Jorv::SQLite3::TSQLiteViewInfo> FSource; // Not owned.
    QPointer<Jorv::SQLite3::TSQLiteViewInfo> FTarget; // Not owned.
    bool FVisible = false;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
    bool FModified = false;
    Jorv::System::TNotifyEvent FOnResetTab;
};

} // namespace Stelvane
