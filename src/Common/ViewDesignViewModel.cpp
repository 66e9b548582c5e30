#include "Common/ViewDesignViewModel.h"

#include "Binding/Properties.h"
#include "Common/ChangeScriptLog.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Jorv::SQLite3::TSQLiteViewInfo;

namespace {

QString ViewDesignErrorText(const std::exception &Error)
{
    if (const auto *own = dynamic_cast<const Jorv::System::Exception *>(&Error))
        return own->Message();
    return QString::fromUtf8(Error.what());
}

void ViewDesignTry(TDLSQLiteDatabase &Database, const QString &SQL)
{
    try {
        Database.Execute(SQL);
    } catch (const std::exception &) {
    }
}

} // namespace

TStelvaneViewDesignViewModel::TStelvaneViewDesignViewModel()
    : FViewEditor(std::make_unique<Jorv::SQLite3::TSQLiteViewEditor>())
{
    SetTitle(QCoreApplication::translate("Stelvane", "Design"));
    Jorv::Binding::PropertyBinding().Add(FViewEditor.get(), QStringLiteral("Modified"), this,
                                         QStringLiteral("Modified"));
}

TStelvaneViewDesignViewModel::~TStelvaneViewDesignViewModel()
{
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(FViewEditor.get());
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(this);
    FViewEditor.reset();
}

const QMetaObject *TStelvaneViewDesignViewModel::SourceClass()
{
    return &TSQLiteViewInfo::staticMetaObject;
}

void TStelvaneViewDesignViewModel::SetCurrentObject(QObject *Value)
{
    if (FCurrentObject == Value)
        return;
    FCurrentObject = Value;
    if (auto *view = qobject_cast<TSQLiteViewInfo *>(Value)) {
        if (const auto *model = qobject_cast<const TDLSQLiteMetadata *>(view->Owner()))
            view->SetLastChangeScript(FindLastChangeScript(model->AliasName(), view->ViewName()));
        SetSource(view);
    } else {
        SetSource(nullptr);
    }
    NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TStelvaneViewDesignViewModel::SetSource(TSQLiteViewInfo *Value)
{
    if (FSource == Value)
        return;
    FSource = Value;
    FViewEditor->SetSourceViewInfo(Value);
    NotifyPropertyChanged(QStringLiteral("Source"));
}

void TStelvaneViewDesignViewModel::SetTarget(TSQLiteViewInfo *Value)
{
    if (FTarget == Value)
        return;
    FTarget = Value;
    FViewEditor->SetDestViewInfo(Value);
    NotifyPropertyChanged(QStringLiteral("Target"));
}

void TStelvaneViewDesignViewModel::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    if (!Value)
        SetModified(false);
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TStelvaneViewDesignViewModel::SetCurrentMetadata(TDLSQLiteMetadata *Value)
{
    if (FCurrentMetadata == Value)
        return;
    FCurrentMetadata = Value;
    NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
}

void TStelvaneViewDesignViewModel::SetModified(bool Value)
{
    const bool value = Value && FVisible;
    if (FModified == value)
        return;
    FModified = value;
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TStelvaneViewDesignViewModel::RefreshChangeScript()
{
    FViewEditor->Refresh();
}

void TStelvaneViewDesignViewModel::ResetTab()
{
    if (FOnResetTab.IsAssigned())
        FOnResetTab(this);
}

void TStelvaneViewDesignViewModel::EditorApply(QObject *, QObject *Source, QObject *Target)
{
    auto *target = qobject_cast<TSQLiteViewInfo *>(Target);
    if (!target)
        throw Jorv::System::EInvalidCast(QStringLiteral("The view designer applies view designs only."));
    const QString script = target->ChangeScript();
    if (script.isEmpty())
        return;
    TDLSQLiteMetadata *metadata = qobject_cast<TDLSQLiteMetadata *>(target->Owner());
    if (!metadata)
        metadata = FCurrentMetadata.data();
    if (!metadata || !metadata->Database())
        return;
    TDLSQLiteDatabase &database = *metadata->Database();
    auto *source = qobject_cast<TSQLiteViewInfo *>(Source);
    auto storeLog = [&](const QString &Name, const QString &Log) {
        if (source)
            source->SetLastChangeScript(Log);
        StoreLastChangeScript(metadata->AliasName(), Name, Log);
    };

    metadata->BeginUpdate();
    try {
        try {
            database.Execute(script);
            storeLog(target->ViewName(), script + RunOutcomeComment({}));
        } catch (const std::exception &error) {
            storeLog(source ? source->ViewName() : target->ViewName(),
                     script + RunOutcomeComment(ViewDesignErrorText(error)));
            const QString savepoint = Jorv::SQLite3::DesignSavepointName();
            ViewDesignTry(database, Jorv::SQLite3::GetRollbackToSQL(savepoint) + u';');
            ViewDesignTry(database, Jorv::SQLite3::GetReleaseSQL(savepoint) + u';');
            throw;
        }
    } catch (...) {
        metadata->EndUpdate();
        throw;
    }
    metadata->EndUpdate();
}

} // namespace Stelvane
