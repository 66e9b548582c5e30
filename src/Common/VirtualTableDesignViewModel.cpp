/*
 * Turns an edited virtual table design into SQL and runs it on the design's database. EditorApply
 * checks the target, takes its change script and runs it between the metadata's BeginUpdate and
 * EndUpdate, either as one script or, when an old table is named, in two parts with CarryOverSQL's
 * statement between them. Success and failure are both logged through FCore; a failure also undoes
 * the design savepoint and goes on to the caller.
 */
#include "Common/VirtualTableDesignViewModel.h"

#include "Common/ChangeScriptLog.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Jorv::SQLite3::TSQLiteVirtualTableInfo;

namespace {

// Ignores case as SQLite does for column names: Title in the old table and title in the new one
// are the same column.
bool VirtualTableDesignContains(const QStringList &Names, const QString &Name)
{
    for (const QString &name : Names)
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The base is constructed before FCore, so its constructor may keep the reference but must not use
// the core yet.
TStelvaneVirtualTableDesignViewModel::TStelvaneVirtualTableDesignViewModel()
    : TStelvaneDesignerViewModel(FCore)
    , FCore(*this, &Jorv::SQLite3::TSQLiteVirtualTableEditor::SetSourceTableInfo,
            &Jorv::SQLite3::TSQLiteVirtualTableEditor::SetDestTableInfo, &TSQLiteVirtualTableInfo::TableName)
{
}

TStelvaneVirtualTableDesignViewModel::~TStelvaneVirtualTableDesignViewModel() = default;

const QMetaObject *TStelvaneVirtualTableDesignViewModel::SourceClass()
{
    return &TSQLiteVirtualTableInfo::staticMetaObject;
}

QString TStelvaneVirtualTableDesignViewModel::CarryOverSQL(TDLSQLiteDatabase &Database,
                                                           const TSQLiteVirtualTableInfo &Info)
{
    const QString tableName = Jorv::Data::RequoteQualifiedName(Info.TableName());
    if (Info.ModuleArguments().toLower().contains(QStringLiteral("content="))) {
        // An index over external content has no rows of its own to copy: it reads
        // them again from its content table.
        QString schema;
        // The full-text command goes into a column named like the table itself, without its
        // schema: for docs, quoting aside, INSERT INTO docs(docs) VALUES('rebuild');.
        QString name;
        Jorv::Data::SplitQualifiedName(Info.TableName(), schema, name);
        return QStringLiteral("INSERT INTO %1(%2) VALUES('rebuild');")
            .arg(tableName, Jorv::Data::QuoteRawIdentifierIfNeeded(name));
    }
    QStringList oldColumns;
    QStringList newColumns;
    // Both lists come from the database, so the new table must already exist and the old one must
    // already bear its temporary name.
    Database.GetDataFieldNamesFromTable(Info.OldTableName(), oldColumns);
    Database.GetDataFieldNamesFromTable(Info.TableName(), newColumns);
    // The names are raw, as the table stores them: a column really called [x] must
    // not be read as the column x.
    QStringList selected;
    // Old columns a, B, rowid and new columns b, c leave just B, in the old table's spelling and
    // order.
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
    TDLSQLiteMetadata *metadata = FCore.ApplyMetadata(*target);
    if (!metadata)
        return;
    TDLSQLiteDatabase &database = *metadata->Database();
    auto *source = qobject_cast<TSQLiteVirtualTableInfo *>(Source);

    // Read before the update starts, so that the undo knows whether a transaction was already
    // open.
    const bool outermost = !database.InTransaction();
    metadata->BeginUpdate();
    try {
        try {
            if (!target->OldTableName().isEmpty()) {
                // Has to run before CarryOverSQL, which looks up the columns of the table created
                // here.
                database.Execute(target->ChangeScript1());
                const QString carryOver = CarryOverSQL(database, *target);
                // Put together before the copy runs, so that the log shows the carry-over
                // statement even when that statement fails.
                script = target->ChangeScript1() + carryOver + QStringLiteral("\r\n") + target->ChangeScript2();
                if (!carryOver.isEmpty())
                    database.Execute(carryOver);
                database.Execute(target->ChangeScript2());
            } else {
                database.Execute(script);
            }
            FCore.StoreLog(*metadata, source, target->TableName(), script + RunOutcomeComment({}));
        } catch (const std::exception &error) {
            const QString message = DesignErrorText(error);
            // A new table has no source; its own name then stands in, and the comparison below
            // finds no rename.
            const QString oldName = source ? source->TableName() : target->TableName();
            FCore.StoreLog(*metadata, source, oldName, script + RunOutcomeComment(message));
            UndoDesignSavepoint(database, Jorv::SQLite3::DesignSavepointName(), outermost);
            const QString renameMessage = Jorv::SQLite3::GetRenameFailureMessage(
                message, oldName.compare(target->TableName(), Qt::CaseInsensitive) != 0);
            if (!renameMessage.isEmpty())
                throw Jorv::System::Exception(renameMessage);
            throw;
        }
    } catch (...) {
        // Balances BeginUpdate for both throws of the inner handler.
        metadata->EndUpdate();
        throw;
    }
    metadata->EndUpdate();
}

} // namespace Stelvane
