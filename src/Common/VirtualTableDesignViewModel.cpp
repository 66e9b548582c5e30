#include "Common/VirtualTableDesignViewModel.h"

#include "Binding/Properties.h"
#include "Common/ChangeScriptLog.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Jorv::SQLite3::TSQLiteVirtualTableInfo;

namespace {

QString VirtualTableDesignErrorText(const std::exception &Error)
{
    if (const auto *own = dynamic_cast<const Jorv::System::Exception *>(&Error))
        return own->Message();
    return QString::fromUtf8(Error.what());
}

void VirtualTableDesignTry(TDLSQLiteDatabase &Database, const QString &SQL)
{
    try {
        Database.Execute(SQL);
    } catch (const std::exception &) {
    }
}

bool VirtualTableDesignContains(const QStringList &Names, const QString &Name)
{
    for (const QString &name : Names)
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TStelvaneVirtualTableDesignViewModel::TStelvaneVirtualTableDesignViewModel()
    : FVirtualTableEditor(std::make_unique<Jorv::SQLite3::TSQLiteVirtualTableEditor>())
{
    SetTitle(QCoreApplication::translate("Stelvane", "Design"));
    Jorv::Binding::PropertyBinding().Add(FVirtualTableEditor.get(), QStringLiteral("Modified"), this,
                                         QStringLiteral("Modified"));
}

TStelvaneVirtualTableDesignViewModel::~TStelvaneVirtualTableDesignViewModel()
{
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(FVirtualTableEditor.get());
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(this);
    FVirtualTableEditor.reset();
}

const QMetaObject *TStelvaneVirtualTableDesignViewModel::SourceClass()
{
    return &TSQLiteVirtualTableInfo::staticMetaObject;
}

void TStelvaneVirtualTableDesignViewModel::SetCurrentObject(QObject *Value)
{
    if (FCurrentObject == Value)
        return;
    FCurrentObject = Value;
    if (auto *table = qobject_cast<TSQLiteVirtualTableInfo *>(Value)) {
        if (const auto *model = qobject_cast<const TDLSQLiteMetadata *>(table->Owner()))
            table->SetLastChangeScript(FindLastChangeScript(model->AliasName(), table->TableName()));
        SetSource(table);
    } else {
        SetSource(nullptr);
    }
    NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TStelvaneVirtualTableDesignViewModel::SetSource(TSQLiteVirtualTableInfo *Value)
{
    if (FSource == Value)
        return;
    FSource = Value;
    FVirtualTableEditor->SetSourceTableInfo(Value);
    NotifyPropertyChanged(QStringLiteral("Source"));
}

void TStelvaneVirtualTableDesignViewModel::SetTarget(TSQLiteVirtualTableInfo *Value)
{
    if (FTarget == Value)
        return;
    FTarget = Value;
    FVirtualTableEditor->SetDestTableInfo(Value);
    NotifyPropertyChanged(QStringLiteral("Target"));
}

void TStelvaneVirtualTableDesignViewModel::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    if (!Value)
        SetModified(false);
    NotifyPropertyChanged(QStringLiteral("Visible"));
}

void TStelvaneVirtualTableDesignViewModel::SetCurrentMetadata(TDLSQLiteMetadata *Value)
{
    if (FCurrentMetadata == Value)
        return;
    FCurrentMetadata = Value;
    NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
}

void TStelvaneVirtualTableDesignViewModel::SetModified(bool Value)
{
    const bool value = Value && FVisible;
    if (FModified == value)
        return;
    FModified = value;
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TStelvaneVirtualTableDesignViewModel::RefreshChangeScript()
{
    FVirtualTableEditor->Refresh();
}

void TStelvaneVirtualTableDesignViewModel::ResetTab()
{
    if (FOnResetTab.IsAssigned())
        FOnResetTab(this);
}

QString TStelvaneVirtualTableDesignViewModel::CarryOverSQL(TDLSQLiteDatabase &Database,
                                                           const TSQLiteVirtualTableInfo &Info)
{
    const QString tableName = Jorv::Data::RequoteQualifiedName(Info.TableName());
    if (Info.ModuleArguments().toLower().contains(QStringLiteral("content="))) {
        // An index over external content has no rows of its own to copy: it reads
        // them again from its content table.
        QString schema;
        QString name;
        Jorv::Data::SplitQualifiedName(Info.TableName(), schema, name);
        return QStringLiteral("INSERT INTO %1(%2) VALUES('rebuild');")
            .arg(tableName, Jorv::Data::QuoteRawIdentifierIfNeeded(name));
    }
    QStringList oldColumns;
    QStringList newColumns;
    Database.GetDataFieldNamesFromTable(Info.OldTableName(), oldColumns);
    Database.GetDataFieldNamesFromTable(Info.TableName(), newColumns);
    // The names are raw, as the table stores them: a column really called [x] must
    // not be read as the column x.
    QStringList selected;
    for (const QString &column : std::as_const(oldColumns))
        if (VirtualTableDesignContains(newColumns, column)
            && column.compare(QStringLiteral("rowid"), Qt::CaseInsensitive) != 0)
            selected << Jorv::Data::QuoteRawIdentifierIfNeeded(column);
    if (selected.isEmpty())
        return {};
    const QString list = selected.join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO %1(%2)\r\nSELECT %2 FROM %3;").arg(tableName, list, Info.OldTableName());
}

void TStelvaneVirtualTableDesignViewModel::EditorApply(QObject *, QObject *Source, QObject *Target)
{
    auto *target = qobject_cast<TSQLiteVirtualTableInfo *>(Target);
    if (!target)
        throw Jorv::System::EInvalidCast(QStringLiteral("The virtual table designer applies virtual table designs only."));
    QString script = target->ChangeScript();
    if (script.isEmpty())
        return;
    TDLSQLiteMetadata *metadata = qobject_cast<TDLSQLiteMetadata *>(target->Owner());
    if (!metadata)
        metadata = FCurrentMetadata.data();
    if (!metadata || !metadata->Database())
        return;
    TDLSQLiteDatabase &database = *metadata->Database();
    auto *source = qobject_cast<TSQLiteVirtualTableInfo *>(Source);
    auto storeLog = [&](const QString &Name, const QString &Log) {
        if (source)
            source->SetLastChangeScript(Log);
        StoreLastChangeScript(metadata->AliasName(), Name, Log);
    };

    metadata->BeginUpdate();
    try {
        try {
            if (!target->OldTableName().isEmpty()) {
                database.Execute(target->ChangeScript1());
                const QString carryOver = CarryOverSQL(database, *target);
                script = target->ChangeScript1() + carryOver + QStringLiteral("\r\n") + target->ChangeScript2();
                if (!carryOver.isEmpty())
                    database.Execute(carryOver);
                database.Execute(target->ChangeScript2());
            } else {
                database.Execute(script);
            }
            storeLog(target->TableName(), script + RunOutcomeComment({}));
        } catch (const std::exception &error) {
            const QString message = VirtualTableDesignErrorText(error);
            const QString oldName = source ? source->TableName() : target->TableName();
            storeLog(oldName, script + RunOutcomeComment(message));
            const QString savepoint = Jorv::SQLite3::DesignSavepointName();
            VirtualTableDesignTry(database, Jorv::SQLite3::GetRollbackToSQL(savepoint) + u';');
            VirtualTableDesignTry(database, Jorv::SQLite3::GetReleaseSQL(savepoint) + u';');
            const QString renameMessage = Jorv::SQLite3::GetRenameFailureMessage(
                message, oldName.compare(target->TableName(), Qt::CaseInsensitive) != 0);
            if (!renameMessage.isEmpty())
                throw Jorv::System::Exception(renameMessage);
            throw;
        }
    } catch (...) {
        metadata->EndUpdate();
        throw;
    }
    metadata->EndUpdate();
}

} // namespace Stelvane
