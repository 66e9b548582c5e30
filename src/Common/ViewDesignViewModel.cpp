/*
 * Runs the change script kept in the edited view copy on the database of the metadata FCore finds
 * for it, then stores the script with its outcome. An empty script or missing metadata ends the
 * apply with nothing run or logged. A failure is logged, undone and thrown on.
 */
#include "Common/ViewDesignViewModel.h"

#include "Common/ChangeScriptLog.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Jorv::SQLite3::TSQLiteViewInfo;

TStelvaneViewDesignViewModel::TStelvaneViewDesignViewModel()
    : TStelvaneDesignerViewModel(FCore)
    , FCore(*this, &Jorv::SQLite3::TSQLiteViewEditor::SetSourceViewInfo,
            &Jorv::SQLite3::TSQLiteViewEditor::SetDestViewInfo, &TSQLiteViewInfo::ViewName)
{
}

TStelvaneViewDesignViewModel::~TStelvaneViewDesignViewModel() = default;

const QMetaObject *TStelvaneViewDesignViewModel::SourceClass()
{
    return &TSQLiteViewInfo::staticMetaObject;
}

void TStelvaneViewDesignViewModel::EditorApply(QObject *, QObject *Source, QObject *Target)
{
    auto *target = qobject_cast<TSQLiteViewInfo *>(Target);
    if (!target)
        throw Jorv::System::EInvalidCast(QStringLiteral("The view designer applies view designs only."));
    const QString script = target->ChangeScript();
    if (script.isEmpty())
        return;
    TDLSQLiteMetadata *metadata = FCore.ApplyMetadata(*target);
    if (!metadata)
        return;
    TDLSQLiteDatabase &database = *metadata->Database();
    auto *source = qobject_cast<TSQLiteViewInfo *>(Source);

    // Must be read before the script runs, because a SAVEPOINT outside a transaction opens one and
    // the answer would change.
    const bool outermost = !database.InTransaction();
    metadata->BeginUpdate();
    try {
        try {
            database.Execute(script);
            FCore.StoreLog(*metadata, source, target->ViewName(), script + RunOutcomeComment({}));
        } catch (const std::exception &error) {
            // After a failure an existing view still has its old name, so the log goes under that;
            // a new view has only the target's.
            FCore.StoreLog(*metadata, source, source ? source->ViewName() : target->ViewName(),
                           script + RunOutcomeComment(DesignErrorText(error)));
            UndoDesignSavepoint(database, Jorv::SQLite3::DesignSavepointName(), outermost);
            throw;
        }
    } catch (...) {
        // Balances BeginUpdate on the failing path too, also when logging or undoing throws.
        metadata->EndUpdate();
        throw;
    }
    metadata->EndUpdate();
}

} // namespace Stelvane
