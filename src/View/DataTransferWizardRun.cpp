// The run of the data transfer wizard: the engine the choices name, its options and
// object selection, and what its events show on the In progress page.

#include "View/DataTransferWizard.h"

#include "Common/MetadataList.h"
#include "Common/ProgressEstimate.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/RadioButton.h"
#include "Controls/ToggleSwitch.h"
#include "Controls/TreeList.h"
#include "Data/ADO/Metadata.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "DataMigration/ADOToSQLiteDb.h"
#include "DataMigration/SQLiteScriptToSQLite.h"
#include "DataMigration/SQLiteToSQLiteDb.h"
#include "DataMigration/SQLiteToSQLiteScript.h"
#include "System/Platform/Exception.h"
#include "UI/MessagePump.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QTime>
#include <QTimer>

#include <sys/stat.h>

namespace Stelvane {

namespace {

QString TransferRunText(const char *text)
{
    return DataTransferWizardText(text);
}

// Builds the form SelectionKeys() uses, so a lookup is a plain string match. An object itself has
// an empty child name and child type, and its data part only a child type: "Orders", "table", "",
// "data" becomes "orders", "table", "", "data" joined by U+0000.
QString TransferSelectionKey(const QString &name, const char *type, const QString &childName, const char *childType)
{
    // U+0000 keeps neighbouring parts apart: without a separator, a child "ab" of "x" and a child
    // "b" of "xa" could run together into one key.
    const QChar separator(u'\0');
    return (name + separator + QLatin1String(type) + separator + childName + separator + QLatin1String(childType))
        .toCaseFolded();
}

// The folder's canonical path and the name: the file as it is or would be created.
QString TransferPlacedPath(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Only the folder is resolved, because the file itself may not exist yet and
    // canonicalFilePath() answers an empty string for a missing path. If the folder is missing
    // too, the cleaned absolute path stands in.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') + info.fileName();
}

// The path comparison comes first because it also works for files that do not exist yet. The stat
// comparison then catches names that differ but reach one file through a hard or symbolic link.
bool TransferSameFile(const QString &a, const QString &b)
{
    if (TransferPlacedPath(a) == TransferPlacedPath(b))
        return true;
    // A second link to the same file.
    struct stat first
    {
    };
    struct stat second
    {
    };
    // Device and inode together identify a file; an inode number alone can repeat on another
    // device. If either name cannot be read by stat, the answer is false.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// What the engines that write into a database share of the wizard's choices; errors
// reach only the log.
template <class TOptions>
void SetTransferDestinationOptions(TOptions &options, const TDataTransferWizardForm::TDestinationChoices &choices)
{
    options.SetEmptyDestination(choices.EmptyDestination);
    options.SetDropDestination(choices.DropDestination);
    options.SetUseTransaction(choices.UseTransaction);
    options.SetContinueOnError(choices.ContinueOnError);
    options.SetHideExceptions(true);
}

} // namespace

TDataTransferWizardForm::TDestinationChoices TDataTransferWizardForm::DestinationChoices() const
{
    // The values are matched to TDestinationChoices by position and all are bool, so a changed
    // order here or in the struct would still compile and swap the choices silently.
    return {FOptionsEmptyDestinationCheckBox->isChecked(), FOptionsDropDestinationCheckBox->isChecked(),
        FOptionsUseTransactionCheckBox->isChecked(), FOptionsContinueOnErrorCheckBox->isChecked()};
}

Jorv::SQLite3::TDLSQLiteMetadata *TDataTransferWizardForm::CurrentDatabase() const
{
    // A form without a metadata list counts as having no current database. The result is never
    // null, and the run methods use it without a check.
    Jorv::SQLite3::TDLSQLiteMetadata *current = FMetadataList ? FMetadataList->CurrentMetadata() : nullptr;
    if (!current)
        throw Jorv::System::Exception(TransferRunText("No current database."));
    return current;
}

// ---------------------------------------------------------------- selection

void TDataTransferWizardForm::ApplySelection(Jorv::DataMigration::TObjectOptionList &options, const QStringList &keys)
{
    // The keys are compared exactly as given, so they must already be case-folded; only the names
    // from the options are folded here. The set keeps each lookup cheap when there are many
    // objects.
    const QSet<QString> selected(keys.cbegin(), keys.cend());
    const auto has
        = [&selected](const QString &name, const char *type, const QString &childName, const char *childType) {
              return selected.contains(TransferSelectionKey(name, type, childName, childType));
          };
    // Backwards, because Delete(i) moves the later items down; a forward loop would skip the one
    // after each deletion. The index and trigger loops below run backwards for the same reason.
    for (qsizetype i = options.Count() - 1; i >= 0; --i) {
        Jorv::DataMigration::TObjectOption *option = options.Items(i);
        // An entry whose Dest() is null or matches none of the casts below stays in the list
        // unchanged.
        QObject *dest = option->Dest();
        // Tested before the general table type, because its keys say "virtual table". Should such
        // an object also pass the TBaseTableInfo cast, a later test would look it up as "table"
        // and drop it.
        if (auto *virtualTable = qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(dest)) {
            const QString name = virtualTable->TableName();
            // The key with no child part stands for the object itself. Without it the whole entry
            // goes, and the loop moves on at once, since option must not be used after the
            // deletion.
            if (!has(name, "virtual table", {}, "")) {
                options.Delete(i);
                continue;
            }
            option->SetIncludeStructure(has(name, "virtual table", {}, "structure"));
            option->SetIncludeData(has(name, "virtual table", {}, "data"));
        } else if (auto *table = qobject_cast<Jorv::DbCommon::TBaseTableInfo *>(dest)) {
            const QString name = table->TableName();
            if (!has(name, "table", {}, "")) {
                options.Delete(i);
                continue;
            }
            // Structure and data are decided separately: a table checked with only its data stays
            // in the list with structure off.
            option->SetIncludeStructure(has(name, "table", {}, "structure"));
            option->SetIncludeData(has(name, "table", {}, "data"));
            // The pruning edits the description reached through Dest(), so an unchecked index or
            // trigger is gone from what the entry describes, not merely flagged.
            for (qsizetype j = table->Indexes()->Count() - 1; j >= 0; --j)
                if (!has(name, "table", table->Indexes()->Items(j)->IndexName(), "index"))
                    table->Indexes()->Delete(j);
            for (qsizetype j = table->Triggers()->Count() - 1; j >= 0; --j)
                if (!has(name, "table", table->Triggers()->Items(j)->TriggerName(), "trigger"))
                    table->Triggers()->Delete(j);
            // Constraints have no flag on the entry; leaving them out means removing them from the
            // description itself.
            if (qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(table) && !has(name, "table", {}, "constraints"))
                StripConstraints(*table);
        } else if (auto *view = qobject_cast<Jorv::DbCommon::TBaseViewInfo *>(dest)) {
            const QString name = view->ViewName();
            if (!has(name, "view", {}, "")) {
                options.Delete(i);
                continue;
            }
            // A view holds no rows of its own, so there is no data part to look up. Its triggers
            // are pruned only when it is an SQLite view.
            option->SetIncludeStructure(has(name, "view", {}, "structure"));
            if (auto *sqliteView = qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(view))
                for (qsizetype j = sqliteView->Triggers()->Count() - 1; j >= 0; --j)
                    if (!has(name, "view", sqliteView->Triggers()->Items(j)->TriggerName(), "trigger"))
                        sqliteView->Triggers()->Delete(j);
        }
    }
}

// Changes the table in place, so the caller must pass a description it may alter. A table that is
// not an SQLite one is returned untouched.
void TDataTransferWizardForm::StripConstraints(Jorv::DbCommon::TBaseTableInfo &table)
{
    auto *sqliteTable = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(&table);
    if (!sqliteTable)
        return;
    sqliteTable->UniqueConstraints()->Clear();
    sqliteTable->CheckConstraints()->Clear();
    sqliteTable->ForeignKeys()->Clear();
    // A table without row ids cannot exist without its primary key: it keeps it.
    if (!sqliteTable->WithoutRowID()) {
        // The name and the conflict clause go together with the columns, so no part of the key's
        // clause is left behind.
        sqliteTable->SetPrimaryKeyConstraintName({});
        sqliteTable->SetPrimaryKeyConflictClause({});
        sqliteTable->PrimaryKeyColumns()->Clear();
    }
    Jorv::DbCommon::TBaseFieldInfoList *fields = table.Fields();
    for (qsizetype i = 0; i < fields->Count(); ++i) {
        auto *field = qobject_cast<Jorv::SQLite3::TSQLiteFieldInfo *>(fields->Items(i));
        if (!field)
            continue;
        // In a table without row ids that kept its key, this does not loosen the key columns:
        // SQLite enforces NOT NULL on them by itself.
        field->SetNotNull(false);
        field->SetNotNullConstraintName({});
        field->SetNotNullConflictClause({});
        field->SetUnique(false);
        field->SetUniqueConstraintName({});
        field->SetUniqueConflictClause({});
        field->SetCollateConstraintName({});
        field->SetCollateValue({});
        field->SetDefaultConstraintName({});
        field->SetDefaultValue({});
        // A column's own CHECK is a constraint as much as the table's.
        field->CheckConstraints()->Clear();
    }
}

// ---------------------------------------------------------------- progress display

void TDataTransferWizardForm::ResetProgress()
{
    FInProgressLog->clear();
    FInProgressStatusLabel->clear();
    FInProgressTimeLabel->clear();
    // The bar counts in thousandths, whatever the engine's own maximum is. ShowProgressValue() and
    // the event handlers scale to the same 1000, so the number must change in all of them
    // together.
    FInProgressProgressBar->setRange(0, 1000);
    FInProgressProgressBar->setValue(0);
    FEstimate = std::make_unique<TProgressEstimate>(0);
}

// Takes a value from 0 to 1000. Until ResetProgress() has made an estimate, only the bar moves and
// the time label keeps its text. The remaining time is added only when the estimate has one to
// give.
void TDataTransferWizardForm::ShowProgressValue(int value)
{
    FInProgressProgressBar->setValue(value);
    if (!FEstimate)
        return;
    FEstimate->SetKnownProgress(value, 1000);
    QString text = FEstimate->ElapsedText();
    const QString remaining = FEstimate->RemainingText();
    if (!remaining.isEmpty())
        text += QStringLiteral("  --  ") + remaining;
    FInProgressTimeLabel->setText(text);
}

void TDataTransferWizardForm::PumpEvents()
{
    // Escape asks the run to stop and closes the wizard once it has.
    if (Jorv::UI::PumpEventsFor(button(QWizard::CancelButton), Jorv::UI::TPumpInputTarget::Control)) {
        // This only raises a flag. The engine learns of it when it next calls OnCheckAbort, and
        // the closing waits for the end of RunTransfer().
        FAborted = true;
        FCloseAfterRun = true;
    }
}

// The order of the tests matters. A run refused before Execute() has written nothing, whatever the
// options say; a script has no transaction to roll back, so the transaction switch is asked only
// when the destination is a database.
QString TDataTransferWizardForm::StopReason() const
{
    if (!FTransferStarted)
        return TransferRunText("Nothing was written.");
    if (IsExport() && !IsTargetSQLite())
        return TransferRunText("The script file is incomplete.");
    return FOptionsUseTransactionCheckBox->isChecked()
        ? TransferRunText("Rolled back; the destination database is unchanged.")
        : TransferRunText("Changes made before it stopped were kept.");
}

// Reached both from the engine's event and directly from the run methods when they refuse to
// start. In the second case FTransferStarted is still false, so StopReason() answers "Nothing was
// written."
void TDataTransferWizardForm::TransferError(const QString &message)
{
    FInProgressLog->appendPlainText(QString());
    FInProgressLog->appendPlainText(TransferRunText("Data transfer error") + QStringLiteral(": ") + message);
    FInProgressLog->appendPlainText(QString());
    FInProgressLog->appendPlainText(TransferRunText("Data transfer stopped.") + QLatin1Char(' ') + StopReason());
}

// Also handles a run the user stopped: FAborted decides whether the log reports an abort with its
// reason or a completion with the total time.
void TDataTransferWizardForm::TransferComplete()
{
    if (FEstimate) {
        FEstimate->Finish();
        FInProgressTimeLabel->setText(TransferRunText("Total time") + QStringLiteral(": ") + FEstimate->ElapsedText());
    }
    FInProgressLog->appendPlainText(QString());
    if (FAborted) {
        FInProgressLog->appendPlainText(TransferRunText("Data transfer aborted"));
        FInProgressLog->appendPlainText(StopReason());
    } else {
        FInProgressLog->appendPlainText(TransferRunText("Data transfer complete"));
        // Whole seconds since RunTransfer() began: 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and
        // 3725 % 60 = 5, shown as 01:02:05. Hours are not wrapped at 24.
        const qint64 seconds = FStartTime.secsTo(QDateTime::currentDateTime());
        const QString total = QStringLiteral("%1:%2:%3")
                                  .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                  .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        FInProgressLog->appendPlainText(TransferRunText("Total time") + QStringLiteral(": ") + total);
    }
}

// Call it before Execute(), as the run methods do. The handlers hold a plain pointer to the form,
// so the form must outlive the migration.
void TDataTransferWizardForm::AttachEvents(Jorv::DataMigration::TDataMigrationService &migration)
{
    migration.OnLog = [this](auto *, const QString &text) { FInProgressLog->appendPlainText(text); };
    migration.OnProgress = [this](auto *, int position, int max) {
        // Position 3 of 8 gives 3000 / 8 = 375. The product is made in 64 bits because an int
        // would overflow from position 2147484 on. A maximum of zero or less shows an empty bar
        // instead of dividing by it.
        ShowProgressValue(max <= 0 ? 0 : int(qint64(position) * 1000 / max));
        // Kept so that OnTableProgress can place the rows of the current table inside the present
        // step.
        FGlobalPosition = position;
        FGlobalMax = max;
        PumpEvents();
    };
    migration.OnTableProgress = [this](auto *, const QString &table, qint64 done, qint64 total) {
        FInProgressStatusLabel->setText((TransferRunText("Table") + QStringLiteral(" %1: ")
            + TransferRunText("records copied") + QStringLiteral(": %2"))
                                            .arg(table)
                                            .arg(done));
        // Moves the bar within one step: at position 3 of 8 with 250 of 1000 rows done, (3000 +
        // 250) / 8 = 406, between 375 and 500. When the total is zero or less than the rows done,
        // only the count in the label changes.
        if (total >= done && FGlobalMax > 0 && total > 0)
            ShowProgressValue(int((FGlobalPosition * 1000 + done * 1000 / total) / FGlobalMax));
        PumpEvents();
    };
    // This is how a stop request reaches the engine: PumpEvents() lets the click or key in, and
    // the flag is handed over here.
    migration.OnCheckAbort = [this](auto *, bool &abort) { abort = FAborted; };
    migration.OnTransferError = [this](auto *, const QString &message) { TransferError(message); };
    migration.OnTransferComplete = [this](Jorv::DataMigration::TDataMigrationService *) { TransferComplete(); };
}

// ---------------------------------------------------------------- the run

void TDataTransferWizardForm::RunTransfer()
{
    // Everything left from an earlier run is reset first, as StopReason(), TransferComplete() and
    // the progress handlers read these fields.
    FAborted = false;
    FTransferStarted = false;
    FCloseAfterRun = false;
    FStartTime = QDateTime::currentDateTime();
    FGlobalPosition = 0;
    FGlobalMax = 0;
    // Set before RuleChanged(), so that a page rule which reads it already sees the run.
    FInProgress = true;
    FPages[InProgressPage]->RuleChanged();
    // Comes after RuleChanged(), because the wizard updates its buttons on that signal and could
    // enable Back again.
    if (QAbstractButton *back = button(QWizard::BackButton))
        back->setEnabled(false);
    // The refresh of a destination that the run wrote to selects that database in the
    // main window; the current database stays the one the wizard names.
    Jorv::SQLite3::TDLSQLiteMetadata *current = FMetadataList ? FMetadataList->CurrentMetadata() : nullptr;
    struct TRunEnd
    {
        TDataTransferWizardForm &Form;
        Jorv::SQLite3::TDLSQLiteMetadata *Current;
        // A destructor does this so that it also happens when a run method throws, for instance
        // for a missing current database. Otherwise the form would stay marked as in progress.
        ~TRunEnd()
        {
            // The database may have left the list during the run. IndexOf() compares the
            // remembered pointer with the list before it is made current again.
            if (Current && Form.FMetadataList && Form.FMetadataList->IndexOf(Current) >= 0
                && Form.FMetadataList->CurrentMetadata() != Current)
                Form.FMetadataList->SetCurrentMetadata(Current);
            Form.FInProgress = false;
            // Next and Back follow the page again.
            Form.FPages[InProgressPage]->RuleChanged();
            // The closing is queued, so reject() runs from the event loop after RunTransfer() has
            // returned. Naming the form as context cancels the call if the form is destroyed
            // first.
            if (Form.FCloseAfterRun)
                QTimer::singleShot(0, &Form, [form = &Form] { form->reject(); });
        }
    } runEnd{*this, current};

    // The direction is decided first, since the source choices matter only for an import. An
    // import that is neither from SQLite nor from a script is taken as ADO.
    if (IsExport()) {
        if (IsTargetSQLite())
            RunSQLiteToSQLite(true);
        else
            RunScriptExport();
    } else if (IsSourceSQLite()) {
        RunSQLiteToSQLite(false);
    } else if (IsSourceScript()) {
        RunScriptImport();
    } else {
        RunADOImport();
    }
}

QString TDataTransferWizardForm::OpenDatabaseFileUse(const QString &fileName) const
{
    if (!FMetadataList)
        return {};
    for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
        Jorv::SQLite3::TDLSQLiteDatabase *db = FMetadataList->Items(i)->Database();
        // A database in memory or without a file name has no file that a script could replace.
        if (!db || db->FileName().isEmpty() || db->FileName() == QLatin1String(":memory:"))
            continue;
        // SQLite keeps its write-ahead log, shared memory and rollback journal beside the database
        // under these endings. With shop.db open, shop.db-wal is refused as well, even if it does
        // not exist at the moment.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            if (TransferSameFile(fileName, db->FileName() + QLatin1String(suffix)))
                return TransferRunText(
                    "The file \"%1\" belongs to the open database \"%2\"; name another file for the script.")
                    .arg(QDir::toNativeSeparators(fileName), db->AliasName());
        }
    }
    return {};
}

// The steps build on each other: source, global options, detail options, then the selection, which
// prunes the per-object list and so must follow InitDetailOptions(). The file is opened last, so a
// failure before that leaves an existing file as it was.
void TDataTransferWizardForm::RunScriptExport()
{
    Jorv::SQLite3::TDLSQLiteMetadata *current = CurrentDatabase();
    Jorv::DataMigration::TSQLiteToSQLiteScript migration;
    migration.SetSourceMetadata(current);
    migration.InitGlobalOptions();
    Jorv::DataMigration::TSQLiteToSQLiteScriptOptions &options = migration.Options();
    SetTransferDestinationOptions(options, DestinationChoices());
    options.SetIncludeDBProperties(FObjectTypesDatabasePropertiesCheckBox->isChecked());
    options.SetPreserveRowID(FOptionsPreserveRowIDCheckBox->isChecked());
    options.SetIncludeColumnList(FOptionsIncludeColumnListCheckBox->isChecked());
    options.SetIncludeComments(true);
    options.SetWriteEncodingPreamble(FTargetSQLScriptEncodingWritePreambleCheckBox->isChecked());
    // Without a chosen encoding the engine keeps the one it has from InitGlobalOptions().
    if (const std::optional<Jorv::System::TEncoding> encoding = TargetEncoding())
        options.SetEncoding(*encoding);
    migration.InitDetailOptions();
    ApplySelection(options.ObjectOptions(), SelectionKeys());
    AttachEvents(migration);

    // Replacing an open database's file or one of its side files would destroy it.
    const QString fileName = FTargetSQLScriptFileNameEdit->text();
    // This must come before the open below, because Truncate empties the file at once.
    if (const QString refusal = OpenDatabaseFileUse(fileName); !refusal.isEmpty()) {
        TransferError(refusal);
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        TransferError(TransferRunText("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    // The migration is given only a pointer, so the file has to stay open until Execute() returns.
    migration.SetDestStream(&file);
    // From here on a stop is reported as an incomplete script instead of nothing written.
    FTransferStarted = true;
    migration.Execute();
    file.close();
}

// The current database is always one end of the copy: the source when exporting, the destination
// otherwise. The other end is found by the alias shown in the list of the matching page.
void TDataTransferWizardForm::RunSQLiteToSQLite(bool exporting)
{
    Jorv::SQLite3::TDLSQLiteMetadata *current = CurrentDatabase();
    const QString alias
        = exporting ? FTargetSQLiteDatabaseComboBox->currentText() : FSourceSQLiteDatabaseComboBox->currentText();
    // FMetadataList needs no check here, as CurrentDatabase() has already thrown if it is null.
    // The alias can still fail to match, for example when nothing is selected.
    Jorv::SQLite3::TDLSQLiteMetadata *other = FMetadataList->FindAlias(alias);
    if (!other)
        throw Jorv::System::Exception(TransferRunText("Database not found: ") + alias);
    Jorv::DataMigration::TSQLiteToSQLiteDb migration;
    if (other == current) {
        // Dropping the destination's tables would drop the rows that were to be copied.
        TransferError(TransferRunText("The source and the destination are the same database; choose another one."));
        return;
    }
    migration.SetSourceMetadata(exporting ? current : other);
    migration.SetDestDatabase(exporting ? other->Database() : current->Database());
    migration.InitGlobalOptions();
    Jorv::DataMigration::TSQLiteToSQLiteOptions &options = migration.Options();
    SetTransferDestinationOptions(options, DestinationChoices());
    options.SetIncludeDBProperties(FObjectTypesDatabasePropertiesCheckBox->isChecked());
    options.SetPreserveRowID(FOptionsPreserveRowIDCheckBox->isChecked());
    migration.InitDetailOptions();
    ApplySelection(options.ObjectOptions(), SelectionKeys());
    AttachEvents(migration);
    FTransferStarted = true;
    migration.Execute();
}

// Of the destination choices only the transaction switch is passed on, and no object selection is
// applied: the script's own statements decide what is created.
void TDataTransferWizardForm::RunScriptImport()
{
    Jorv::SQLite3::TDLSQLiteMetadata *current = CurrentDatabase();
    Jorv::DataMigration::TSQLiteScriptToSQLite migration;
    migration.SetDestDatabase(current->Database());
    migration.InitGlobalOptions();
    Jorv::DataMigration::TSQLiteScriptToSQLiteOptions &options = migration.Options();
    options.SetUseTransaction(FOptionsUseTransactionCheckBox->isChecked());
    options.SetHideExceptions(true);
    if (const std::optional<Jorv::System::TEncoding> encoding = SourceEncoding())
        options.SetEncoding(*encoding);
    AttachEvents(migration);
    const QString fileName = FSourceSQLScriptFileNameEdit->text();
    QFile file(fileName);
    // A file that cannot be opened ends the run before FTransferStarted is set, so the log says
    // that nothing was written.
    if (!file.open(QIODevice::ReadOnly)) {
        TransferError(
            TransferRunText("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    migration.SetSourceStream(&file);
    FTransferStarted = true;
    migration.Execute();
}

void TDataTransferWizardForm::RunADOImport()
{
    Jorv::SQLite3::TDLSQLiteMetadata *current = CurrentDatabase();
    Jorv::DataMigration::TADOToSQLiteDb migration;
    // Uses the connection opened when the objects tree was filled, so that step must come before
    // the run.
    migration.SetSourceMetadata(FADOMetadata);
    migration.SetDestDatabase(current->Database());
    migration.InitGlobalOptions();
    Jorv::DataMigration::TADOToSQLiteDbOptions &options = migration.Options();
    SetTransferDestinationOptions(options, DestinationChoices());
    // Hidden for this source, the switch still decides.
    options.SetIncludeConstraints(FObjectTypesConstraintsCheckBox->isChecked());
    options.SetPrefixIndexName(FOptionsPrefixIndexNameCheckBox->isChecked());
    // The order must match the items of the column types list, whose index picks the style. Index
    // 2 gives ctsStrictTable; no selection, which is -1, or an index past the end gives
    // ctsDescriptive. A new style needs the bound 4 below raised too.
    const Jorv::SQLite3::TDLColumnTypeStyle styles[] = {Jorv::SQLite3::ctsDescriptive, Jorv::SQLite3::ctsStrictTypes,
        Jorv::SQLite3::ctsStrictTable, Jorv::SQLite3::ctsDescriptiveSized};
    const int item = FOptionsColumnTypesComboBox->currentIndex();
    options.SetColumnTypeStyle(item >= 0 && item < 4 ? styles[item] : Jorv::SQLite3::ctsDescriptive);
    migration.InitDetailOptions();
    ApplySelection(options.ObjectOptions(), SelectionKeys());
    AttachEvents(migration);
    FTransferStarted = true;
    migration.Execute();
}

} // namespace Stelvane
