/*
 * Runs the change script of an edited table design on its database and records the outcome.
 * EditorApply takes the script kept in the target copy, notes the connection's switches, executes
 * the script, lets QuotingRestoreStep run the follow-up statements and stores the combined log for
 * the table. When the script fails, it logs the error, undoes the design savepoint and raises a
 * more specific message where there is one. Success and failure both end in resetConnection, which
 * also closes the BeginUpdate made before.
 */
#include "Common/TableDesignViewModel.h"

#include "Common/ChangeScriptLog.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Query.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

// Applying a table design is one Execute of the planner's script, which works inside
// the design savepoint. Whatever happens, the connection is put back as the user had
// it: writable_schema off, foreign_keys and legacy_alter_table as they were (the
// script switches both for a rebuild), and the schema model released.

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;
using Jorv::SQLite3::TSQLiteTableInfo;

namespace {

QString TableDesignSwitch(TDLSQLiteDatabase &Database, const QString &Pragma)
{
    try {
        return Database.GetStringValue(QStringLiteral("PRAGMA ") + Pragma).trimmed() == u'1' ? QStringLiteral("on")
                                                                                            : QStringLiteral("off");
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

TStelvaneTableDesignViewModel::TStelvaneTableDesignViewModel()
    : TStelvaneDesignerViewModel(FCore)
    , FCore(*this, &Jorv::SQLite3::TSQLiteTableEditor::SetSourceTableInfo,
            &Jorv::SQLite3::TSQLiteTableEditor::SetDestTableInfo, &TSQLiteTableInfo::TableName,
            [this](TSQLiteTableInfo *Table) {
                SetReadOnly(Table && (Table->IsShadow() || Table->IsSystemTable()));
            })
{
}

TStelvaneTableDesignViewModel::~TStelvaneTableDesignViewModel() = default;

const QMetaObject *TStelvaneTableDesignViewModel::SourceClass()
{
    return &TSQLiteTableInfo::staticMetaObject;
}

void TStelvaneTableDesignViewModel::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    NotifyPropertyChanged(QStringLiteral("ReadOnly"));
}

// Runs after the main script has succeeded and returns the text to append to its log, empty when
// there are no follow-up statements. An error of the script is caught here, because in
// EditorApply's handler it would log the whole change as failed and undo the design savepoint.
QString TStelvaneTableDesignViewModel::QuotingRestoreStep(TDLSQLiteDatabase &Database)
{
    QStringList items;
    FCore.Editor().GetPostApplySQL(items);
    const QString script = Jorv::SQLite3::ScriptText(items);
    if (script.trimmed().isEmpty())
        return {};
    QString log = QStringLiteral("\r\n-- The change script above has been applied. Now the quoting style has to be\r\n"
                                 "-- restored in the CREATE statements SQLite rewrote while applying it:\r\n\r\n")
                  + script;
    try {
        Database.Execute(script);
        log += RunOutcomeComment({});
    } catch (const std::exception &error) {
        // The change itself stays applied; only the quoting is left as SQLite wrote it.
        UndoDesignSavepoint(Database, Jorv::SQLite3::QuotingRestoreSavepointName());
        log += RunOutcomeComment(DesignErrorText(error));
    }
    return log;
}

void TStelvaneTableDesignViewModel::EditorApply(QObject *, QObject *Source, QObject *Target)
{
    auto *target = qobject_cast<TSQLiteTableInfo *>(Target);
    // A null target and an object of another class both end here, since qobject_cast gives null
    // for either.
    if (!target)
        throw Jorv::System::EInvalidCast(QStringLiteral("The table designer applies table designs only."));
    const QString script = target->ChangeScript();
    if (script.isEmpty())
        return;
    TDLSQLiteMetadata *metadata = FCore.ApplyMetadata(*target);
    if (!metadata)
        return;
    TDLSQLiteDatabase &database = *metadata->Database();
    auto *source = qobject_cast<TSQLiteTableInfo *>(Source);

    QString schema;
    QString name;
    Jorv::Data::SplitQualifiedName(target->TableName(), schema, name);
    QString foreignKeys;
    if (const auto *pragma = database.PragmaByName(QStringLiteral("foreign_keys")))
        foreignKeys = pragma->GetValue(schema);
    const QString legacyAlterTable = TableDesignSwitch(database, QStringLiteral("legacy_alter_table"));

    // Foreign keys cannot be switched off inside a transaction, so a rebuild there
    // would delete or break the rows that refer to this table.
    if (foreignKeys == QStringLiteral("on") && source && database.InTransaction()
        && FCore.Editor().ScriptRebuildsTable()) {
        // One row in one referring table is enough to refuse. If ORDERS and NOTES refer to the
        // table, the rebuild goes on while both are empty, and a single row in NOTES raises the
        // error. The check stands before BeginUpdate and the script, so there is nothing to reset
        // when it throws.
        QList<TDLSQLiteMetadata::TReference> references;
        metadata->GetReferences(target->TableName(), QString(), references);
        for (const TDLSQLiteMetadata::TReference &reference : std::as_const(references))
            if (!TableIsEmpty(database, reference.TableName))
                throw Jorv::System::Exception(QCoreApplication::translate(
                    "Stelvane", "The current table has foreign key references and cannot be restructured while a "
                                "transaction is in progress."));
    }

    QString stripped = script;
    stripped.remove(Jorv::SQLite3::GetQuotingRestoreComment(), Qt::CaseSensitive);
    const QString savepoint = Jorv::SQLite3::DesignSavepointName();
    metadata->BeginUpdate();
    auto resetConnection = [&] {
        TryDesignStatement(database, Jorv::SQLite3::GetPragmaSQL({}, QStringLiteral("writable_schema"), QStringLiteral("off")) + u';');
        TryDesignStatement(database, Jorv::SQLite3::GetPragmaSQL(schema, QStringLiteral("foreign_keys"), foreignKeys) + u';');
        if (!legacyAlterTable.isEmpty())
            TryDesignStatement(database, Jorv::SQLite3::GetPragmaSQL({}, QStringLiteral("legacy_alter_table"), legacyAlterTable) + u';');
        metadata->EndUpdate();
    };
    // Has to be read before the script runs: the savepoint the script works in starts a
    // transaction of its own, after which InTransaction could not tell whether one was open
    // before.
    const bool outermost = !database.InTransaction();
    // The inner handler logs, undoes and words the error; the outer one resets the connection,
    // whichever exception the inner one lets out.
    try {
        try {
            database.Execute(script);
            const QString log = stripped + RunOutcomeComment({}) + QuotingRestoreStep(database);
            FCore.StoreLog(*metadata, source, target->TableName(), log);
        } catch (const std::exception &error) {
            const QString message = DesignErrorText(error);
            // After a failure the table still has its old name, so the log is stored under that; a
            // new table has no source and only its intended name.
            const QString oldName = source ? source->TableName() : target->TableName();
            FCore.StoreLog(*metadata, source, oldName, stripped + RunOutcomeComment(message));
            UndoDesignSavepoint(database, savepoint, outermost);
            // The comparison ignores case: "Orders" to "ORDERS" does not count as a rename,
            // "Orders" to "Sales" does. For a new table both names are the same, so it is none.
            const QString renameMessage = Jorv::SQLite3::GetRenameFailureMessage(
                message, oldName.compare(target->TableName(), Qt::CaseInsensitive) != 0);
            if (!renameMessage.isEmpty())
                throw Jorv::System::Exception(renameMessage);
            const QString rebuildMessage = Jorv::SQLite3::GetRebuildFailureMessage(
                message, source && FCore.Editor().ScriptRebuildsTable());
            if (!rebuildMessage.isEmpty())
                throw Jorv::System::Exception(rebuildMessage);
            throw;
        }
    } catch (...) {
        resetConnection();
        throw;
    }
    resetConnection();
}

bool TableIsEmpty(TDLSQLiteDatabase &Database, const QString &TableName)
{
    Jorv::SQLite3::TDLQuery query;
    // One row decides the question, so the limit spares reading a large table; RecordCount is then
    // 0 or 1.
    query.SetSQLText(QStringLiteral("select * from %1 limit 1").arg(Jorv::Data::RequoteQualifiedName(TableName)));
    query.SetDatabase(&Database);
    query.Open();
    return query.RecordCount() == 0;
}

} // namespace Stelvane
