#include "Common/DesignerCore.h"

#include "Binding/Properties.h"
#include "Common/ChangeScriptLog.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/EditorView.h"
#include "Data/SQLite3/EditorVirtualTable.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Stelvane {

template <class TEditor, class TInfo>
TDesignerCore<TEditor, TInfo>::TDesignerCore(Jorv::UI::TViewModel &Owner, TEditorSetter SetEditorSource,
                                             TEditorSetter SetEditorTarget, TNameGetter Name)
    : FOwner(Owner)
    , FSetEditorSource(SetEditorSource)
    , FSetEditorTarget(SetEditorTarget)
    , FName(Name)
    , FEditor(std::make_unique<TEditor>())
{
    FOwner.SetTitle(QCoreApplication::translate("Stelvane", "Design"));
    Jorv::Binding::PropertyBinding().Add(FEditor.get(), QStringLiteral("Modified"), &FOwner,
                                         QStringLiteral("Modified"));
}

template <class TEditor, class TInfo>
TDesignerCore<TEditor, TInfo>::~TDesignerCore()
{
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(FEditor.get());
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(&FOwner);
    FEditor.reset();
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetCurrentObject(QObject *Value, const std::function<void(TInfo *)> &Loading)
{
    if (FCurrentObject == Value)
        return;
    FCurrentObject = Value;
    auto *info = qobject_cast<TInfo *>(Value);
    if (Loading)
        Loading(info);
    if (info) {
        if (const auto *model = qobject_cast<const Jorv::SQLite3::TDLSQLiteMetadata *>(info->Owner()))
            info->SetLastChangeScript(FindLastChangeScript(model->AliasName(), (info->*FName)()));
    }
    SetSource(info);
    FOwner.NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetSource(TInfo *Value)
{
    if (FSource == Value)
        return;
    FSource = Value;
    (FEditor.get()->*FSetEditorSource)(Value);
    FOwner.NotifyPropertyChanged(QStringLiteral("Source"));
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetTarget(TInfo *Value)
{
    if (FTarget == Value)
        return;
    FTarget = Value;
    (FEditor.get()->*FSetEditorTarget)(Value);
    FOwner.NotifyPropertyChanged(QStringLiteral("Target"));
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    if (!Value)
        SetModified(false);
    FOwner.NotifyPropertyChanged(QStringLiteral("Visible"));
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value)
{
    if (FCurrentMetadata == Value)
        return;
    FCurrentMetadata = Value;
    FOwner.NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::SetModified(bool Value)
{
    const bool value = Value && FVisible;
    if (FModified == value)
        return;
    FModified = value;
    FOwner.NotifyPropertyChanged(QStringLiteral("Modified"));
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::RefreshChangeScript()
{
    FEditor->Refresh();
}

template <class TEditor, class TInfo>
void TDesignerCore<TEditor, TInfo>::ResetTab()
{
    if (FOnResetTab.IsAssigned())
        FOnResetTab(&FOwner);
}

template <class TEditor, class TInfo>
Jorv::SQLite3::TDLSQLiteMetadata *TDesignerCore<TEditor, TInfo>::ApplyMetadata(const TInfo &Target) const
{
    auto *metadata = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(Target.Owner());
    if (!metadata)
        metadata = FCurrentMetadata.data();
    if (!metadata || !metadata->Database())
        return nullptr;
    return metadata;
}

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

void UndoDesignSavepoint(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &Savepoint, bool Outermost)
{
    if (Outermost && Database.InTransaction()) {
        TryDesignStatement(Database, QStringLiteral("ROLLBACK;"));
        return;
    }
    TryDesignStatement(Database, Jorv::SQLite3::GetRollbackToSQL(Savepoint) + u';');
    TryDesignStatement(Database, Jorv::SQLite3::GetReleaseSQL(Savepoint) + u';');
}

template class TDesignerCore<Jorv::SQLite3::TSQLiteTableEditor, Jorv::SQLite3::TSQLiteTableInfo>;
template class TDesignerCore<Jorv::SQLite3::TSQLiteViewEditor, Jorv::SQLite3::TSQLiteViewInfo>;
template class TDesignerCore<Jorv::SQLite3::TSQLiteVirtualTableEditor, Jorv::SQLite3::TSQLiteVirtualTableInfo>;

} // namespace Stelvane
