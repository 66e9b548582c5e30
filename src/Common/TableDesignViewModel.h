#pragma once

// The table designer of the design page: pairs the table being redesigned with the
// edited copy, lets the redesign planner keep the change script in the copy, and
// applies that script when the user applies the edit, recording it with its outcome as
// the table's last change script.

#include "Common/DesignerCore.h"
#include "Common/DesignerViewModel.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QMetaObject>

namespace Stelvane {

class TStelvaneTableDesignViewModel : public TStelvaneDesignerViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteTableInfo *Source READ Source WRITE SetSource)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteTableInfo *Target READ Target WRITE SetTarget)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    Q_INVOKABLE TStelvaneTableDesignViewModel();
    ~TStelvaneTableDesignViewModel() override;

    // The table being redesigned; none for a new table. Not owned.
    Jorv::SQLite3::TSQLiteTableInfo *Source() const { return FCore.Source(); }
    void SetSource(Jorv::SQLite3::TSQLiteTableInfo *Value) { FCore.SetSource(Value); }
    // The edited copy (the object editor's buffer). Not owned.
    Jorv::SQLite3::TSQLiteTableInfo *Target() const { return FCore.Target(); }
    void SetTarget(Jorv::SQLite3::TSQLiteTableInfo *Value) { FCore.SetTarget(Value); }
    // Shadow and system tables are shown, not redesigned.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

    static const QMetaObject *SourceClass();
    Jorv::SQLite3::TSQLiteTableEditor &TableEditor() const { return FCore.Editor(); }

    // Runs the copy's change script on the database of its schema model.
    Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);

private:
    QString QuotingRestoreStep(Jorv::SQLite3::TDLSQLiteDatabase &Database);

    TDesignerCore<Jorv::SQLite3::TSQLiteTableEditor, Jorv::SQLite3::TSQLiteTableInfo> FCore;
    bool FReadOnly = false;
};

// True when the table holds no row. An error of the query reaches the caller.
bool TableIsEmpty(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &TableName);

} // namespace Stelvane
