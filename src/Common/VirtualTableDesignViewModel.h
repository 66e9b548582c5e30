#pragma once

// The virtual table designer of the design page: pairs the virtual table being changed
// with the edited copy, lets the writer keep the change script in the copy, and applies
// it when the user applies the edit. A rebuild carries the rows from the old table,
// which waits under a temporary name, into the new one between the script's two parts.

#include "Data/SQLite3/EditorVirtualTable.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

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
    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *Value);
    // The virtual table being changed; none for a new one. Not owned.
    Jorv::SQLite3::TSQLiteVirtualTableInfo *Source() const { return FSource; }
    void SetSource(Jorv::SQLite3::TSQLiteVirtualTableInfo *Value);
    // The edited copy. Not owned.
    Jorv::SQLite3::TSQLiteVirtualTableInfo *Target() const { return FTarget; }
    void SetTarget(Jorv::SQLite3::TSQLiteVirtualTableInfo *Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value);
    // The edit differs from the table; never while the designer is hidden.
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    Jorv::System::TNotifyEvent OnResetTab() const { return FOnResetTab; }
    void SetOnResetTab(const Jorv::System::TNotifyEvent &Value) { FOnResetTab = Value; }

    static const QMetaObject *SourceClass();
    Jorv::SQLite3::TSQLiteVirtualTableEditor &VirtualTableEditor() const { return *FVirtualTableEditor; }

    void RefreshChangeScript();
    void ResetTab();
    // The statement that moves the rows from the old table (Info's OldTableName) into
    // the new one, or asks an index over external content to rebuild itself; empty
    // when the two tables share no column.
    static QString CarryOverSQL(Jorv::SQLite3::TDLSQLiteDatabase &Database,
                                const Jorv::SQLite3::TSQLiteVirtualTableInfo &Info);
    // Runs the copy's change script on the database of its schema model.
    Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);

private:
    QPointer<QObject> FCurrentObject; // Not owned.
    std::unique_ptr<Jorv::SQLite3::TSQLiteVirtualTableEditor> FVirtualTableEditor;
    QPointer<Jorv::SQLite3::TSQLiteVirtualTableInfo> FSource; // Not owned.
    QPointer<Jorv::SQLite3::TSQLiteVirtualTableInfo> FTarget; // Not owned.
    bool FVisible = false;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
    bool FModified = false;
    Jorv::System::TNotifyEvent FOnResetTab;
};

} // namespace Stelvane
