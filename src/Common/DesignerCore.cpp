/*
 * Carries a selected object into the editor that writes its change script, and holds the helpers
 * for a script that fails. A selection arrives through TakeCurrentObject, which narrows it to the
 * designer's class, restores its logged script and makes it the source; the source and the target
 * each reach the editor through a member pointer given at construction. StoreLog writes the log
 * that a later selection reads back.
 */
#include "Common/DesignerCore.h"

#include "Common/ChangeScriptLog.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/EditorView.h"
#include "Data/SQLite3/EditorVirtualTable.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

#include <memory>

namespace Stelvane {

// The base owns the editor as its base type; creating it here as TEditor is what makes the
// static_cast in Editor() valid.
template <class TEditor, class TInfo>
TDesignerCore<TEditor, TInfo>::TDesignerCore(Jorv::UI::TViewModel &Owner, TEditorSetter SetEditorSource,
                                             TEditorSetter SetEditorTarget, TNameGetter Name, TLoading Loading)
    : TDesignerCoreBase(Owner, std::make_unique<TEditor>())
    , FSetEditorSource(SetEditorSource)
    , FSetEditorTarget(SetEditorTarget)
    , FName(Name)
    , FLoading(std::move(Loading))
{
}

template <class TEditor, class TInfo>
TDesignerCore<TEditor, TInfo>::~TDesignerCore() = default;

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::TakeCurrentObject(QObject *Value)
{
    auto *info = qobject_cast<TInfo *>(Value);
    if (FLoading)
        FLoading(info);
    // An object of another class arrives here as null: no script is looked up, and
    // SetSource(nullptr) below releases the previous source.
    if (info) {
        if (const auto *model = qobject_cast<const Jorv::SQLite3::TDLSQLiteMetadata *>(info->Owner()))
            info->SetLastChangeScript(FindLastChangeScript(model->AliasName(), (info->*FName)()));
    }
    SetSource(info);
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetSource(TInfo *Value)
{
    if (FSource == Value)
        return;
    FSource = Value;
    (Editor().*FSetEditorSource)(Value);
    Owner().NotifyPropertyChanged(QStringLiteral("Source"));
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetTarget(TInfo *Value)
{
    if (FTarget == Value)
        return;
    FTarget = Value;
    (Editor().*FSetEditorTarget)(Value);
    Owner().NotifyPropertyChanged(QStringLiteral("Target"));
}

// The log is keyed by alias and Name, and TakeCurrentObject searches by the object's own name, so
// Name has to be the one the object bears when it is next selected.
template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::StoreLog(Jorv::SQLite3::TDLSQLiteMetadata &Metadata, TInfo *Source,
                                             const QString &Name, const QString &Log)
{
    if (Source)
        Source->SetLastChangeScript(Log);
    StoreLastChangeScript(Metadata.AliasName(), Name, Log);
}

QString DesignErrorText(const std::exception &Error)
{
    if (const auto *own = dynamic_cast<const Jorv::System::Exception *>(&Error))
        return own->Message();
    return QString::fromUtf8(Error.what());
}

void TryDesignStatement(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &SQL)
{
    try {
        Database.Execute(SQL);
    } catch (const std::exception &) {
    }
}

// A full ROLLBACK also discards the savepoint, hence the early return. If SQLite has already ended
// the transaction by itself, the two statements below fail quietly. ROLLBACK TO leaves a savepoint
// open, so RELEASE must follow it.
void UndoDesignSavepoint(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &Savepoint, bool Outermost)
{
    if (Outermost && Database.InTransaction()) {
        TryDesignStatement(Database, QStringLiteral("ROLLBACK;"));
        return;
    }
    TryDesignStatement(Database, Jorv::SQLite3::GetRollbackToSQL(Savepoint) + u';');
    TryDesignStatement(Database, Jorv::SQLite3::GetReleaseSQL(Savepoint) + u';');
}

// The member definitions are in this source file, so a further editor and info pair needs its own
// line here, or its users will not link.
template class TDesignerCore<Jorv::SQLite3::TSQLiteTableEditor, Jorv::SQLite3::TSQLiteTableInfo>;
template class TDesignerCore<Jorv::SQLite3::TSQLiteViewEditor, Jorv::SQLite3::TSQLiteViewInfo>;
template class TDesignerCore<Jorv::SQLite3::TSQLiteVirtualTableEditor, Jorv::SQLite3::TSQLiteVirtualTableInfo>;

} // namespace Stelvane
