#pragma once

// The virtual table designer of the design page: pairs the virtual table being changed
// with the edited copy, lets the writer keep the change script in the copy, and applies
// it when the user applies the edit. A rebuild carries the rows from the old table,
// which waits under a temporary name, into the new one between the script's two parts.

#include "Common/DesignerCore.h"
#include "Common/DesignerViewModel.h"
#include "Data/SQLite3/EditorVirtualTable.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QMetaObject>

namespace Stelvane {

class TStelvaneVirtualTableDesignViewModel : public TStelvaneDesignerViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfo *Source READ Source WRITE SetSource)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteVirtualTableInfo *Target READ Target WRITE SetTarget)

public:
    Q_INVOKABLE TStelvaneVirtualTableDesignViewModel();
    ~TStelvaneVirtualTableDesignViewModel() override;

    // The virtual table being changed; none for a new one. Not owned.
    Jorv::SQLite3::TSQLiteVirtualTableInfo *Source() const { return FCore.Source(); }
    void SetSource(Jorv::SQLite3::TSQLiteVirtualTableInfo *Value) { FCore.SetSource(Value); }
    // The edited copy. Not owned.
    Jorv::SQLite3::TSQLiteVirtualTableInfo *Target() const { return FCore.Target(); }
    void SetTarget(Jorv::SQLite3::TSQLiteVirtualTableInfo *Value) { FCore.SetTarget(Value); }

    static const QMetaObject *SourceClass();
    Jorv::SQLite3::TSQLiteVirtualTableEditor &VirtualTableEditor() const { return FCore.Editor(); }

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
