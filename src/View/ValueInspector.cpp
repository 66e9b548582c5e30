/*
 * Shows what one field really holds, with its storage class, in a modal window and can write a new
 * value straight into the table row. Inspect gathers the value, lets FindRow work out which row it
 * belongs to, decides from that whether writing is possible, and fills the report and the editor
 * before the window runs. Each edit rebuilds the storage options and the state of the Apply
 * button. Apply parses the text for the chosen option, asks for consent, runs an update on the key
 * found at the start, and refreshes the dataset. The steps of Inspect depend on one another's
 * results, so their order matters.
 */
#include "View/ValueInspector.h"

#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/Labels.h"
#include "Controls/MessageDlg.h"
#include "Controls/SynMemo.h"
#include "Data/DataSet.h"
#include "Data/DataSetData.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Json.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Params.h"
#include "View/ValueEditorTools.h"

#include <QCoreApplication>

#include <memory>

namespace Stelvane {

using namespace Jorv::SQLite3;
using Jorv::System::TField;

namespace {

// Created on first use and shared by all inspectors. While it is empty, Inspect runs the window
// itself; setting an empty runner brings that back.
TfrmValueInspector::TModalRunner &valueInspectorModalRunner()
{
    static TfrmValueInspector::TModalRunner runner;
    return runner;
}

// Same arrangement for messages: when empty, Ask shows the real message box.
TfrmValueInspector::TMessageRunner &valueInspectorMessageRunner()
{
    static TfrmValueInspector::TMessageRunner runner;
    return runner;
}

QString ValueInspectorText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// Every line break as CR LF, as the editor keeps them.
QString ValueInspectorCrLf(QString Text)
{
    // The order matters. CR LF is folded first, or its CR would become a second line break.
    // "a\r\nb\rc" goes to "a\nb\nc" and then to "a\r\nb\r\nc".
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(u'\r', u'\n');
    Text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return Text;
}

bool ValueInspectorHasLineBreak(const QString &Text)
{
    return Text.contains(u'\n') || Text.contains(u'\r');
}

} // namespace

void TfrmValueInspector::SetModalRunner(TModalRunner Runner)
{
    valueInspectorModalRunner() = std::move(Runner);
}

void TfrmValueInspector::SetMessageRunner(TMessageRunner Runner)
{
    valueInspectorMessageRunner() = std::move(Runner);
}

// A runner takes over questions and errors alike, and its result counts as the button pressed;
// Apply goes on only with mrYes.
int TfrmValueInspector::Ask(const QString &Text, bool Question)
{
    if (const TMessageRunner &runner = valueInspectorMessageRunner())
        return runner(Text, Question);
    if (Question)
        return Jorv::Controls::JorvMessageDlg(Text, Jorv::Controls::mtConfirmation,
                                              {Jorv::Controls::mbYes, Jorv::Controls::mbNo}, 0);
    return Jorv::Controls::JorvMessageDlg(Text, Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
}

// ---- the class operation

void TfrmValueInspector::Inspect(TField *Field, TDLSQLiteDatabase *Database)
{
    // Without a field, a database or a dataset the call ends silently and no window appears.
    if (!Field || !Database || Jorv::Data::IsRecNoField(Field))
        return;
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    if (!dataSet)
        return;
    auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(dataSet);
    // Has to come before the stored value is read below, so that the record has the full data to
    // give. An inserted row has nothing in the file to request.
    if (dl && dataSet->State() != Jorv::System::dsInsert)
        dl->RequestFullData(Field);

    // The form has no parent, so this pointer owns it and deletes it when Inspect returns; a
    // runner may use the reference only during its call.
    std::unique_ptr<TfrmValueInspector> form(new TfrmValueInspector(nullptr));
    form->FField = Field;
    form->FDatabase = Database;
    TValueInspectorFacts &facts = form->FFacts;
    auto *record = dynamic_cast<TDLSQLiteRecData *>(Jorv::Data::GetActiveRecData(dataSet));
    Jorv::System::Variant stored = Jorv::System::Variant::Null();
    if (record) {
        form->FStorage = SQLiteTypeToStorageClass(record->GetStorageClass(Field));
        stored = record->GetActualValue(Field);
    }
    // Covers a missing record as well as a null value, since the variant starts as null. From here
    // on the storage class alone tells which fact holds the value.
    if (stored.IsNull())
        form->FStorage = scNull;
    form->setWindowTitle(ValueInspectorText("Value Inspector") + QStringLiteral(": ") + Field->FieldName());

    form->FindRow();
    // Needs the table name from FindRow. Without a single table the name is empty and the strict
    // check is skipped.
    form->FStrict = !form->FTableName.isEmpty() && Database->IsStrict(form->FTableName);
    const bool editing = dataSet->State() == Jorv::System::dsEdit || dataSet->State() == Jorv::System::dsInsert;
    const bool found = !form->FKeyWhere.isEmpty();
    // Unposted changes are named first, even when no row was found either. When the dataset itself
    // cannot be changed and the query is not known to span tables, the reason stays empty and the
    // window is still read-only.
    if (editing)
        form->FWhyReadOnly = ValueInspectorText("This row has changes that have not been posted yet, so the value "
                                                "cannot be written from here.\r\nPost or cancel the row first.");
    else if (!found && (dataSet->CanModify() || form->FNoSingleTable))
        form->FWhyReadOnly = ValueInspectorText("The query draws on more than one table, or on a view, so there is "
                                                "no single row to update.\r\nThe value can only be read here.");
    // Writing needs all of these together: no reason against it, a key for the row, a dataset that
    // can be modified and a field that is not read-only.
    form->FCanWrite = form->FWhyReadOnly.isEmpty() && found && dataSet->CanModify() && !Field->ReadOnly();

    auto *sql = qobject_cast<TDLSQLDataSet *>(dataSet);
    facts.FieldName = Field->FieldName();
    facts.DeclaredType = sql ? sql->GetDeclaredType(Field) : QString();
    facts.TypeWord = GetColumnTypeInfo(facts.DeclaredType, form->FStrict);
    facts.CanWrite = form->FCanWrite;
    facts.Storage = form->FStorage;
    // Only the fact that matches the storage class is filled, so readers of the facts must look at
    // Storage first.
    switch (form->FStorage) {
    case scInteger: facts.Integer = stored.AsInt64(); break;
    case scReal: facts.Real = stored.AsDouble(); break;
    case scText: facts.Text = stored.AsString(); break;
    case scBlob: facts.Bytes = stored.AsBytes(); break;
    case scNull: break;
    }
    facts.Suspicious = sql && form->FStorage != scNull && sql->IsSuspiciousValue(Field);
    facts.WhyReadOnly = form->FWhyReadOnly;

    // Reads the bytes set in the switch above, so it cannot run earlier; IsJsonb then follows from
    // whether it produced any text.
    form->ComputeJsonText();
    facts.IsJsonb = !form->FJsonText.isEmpty();
    form->RebuildReport();
    form->LoadValue();
    const TModalRunner &runner = valueInspectorModalRunner();
    (void)(runner ? runner(*form) : form->exec());
}

// ---- finding the row

void TfrmValueInspector::FindRow()
{
    // Leaves FKeyWhere empty whenever no row can be named, which is how Inspect learns that the
    // value can only be read. A dataset of another kind ends here.
    auto *sql = qobject_cast<TDLSQLDataSet *>(FField->DataSet());
    if (!sql)
        return;
    // No table at all, as in "select 1", leaves FNoSingleTable false; two or more set it, and
    // Inspect then explains why nothing can be written.
    if (sql->TableInfoRecs().size() != 1) {
        FNoSingleTable = !sql->TableInfoRecs().isEmpty();
        return;
    }
    const TTableInfoRec &table = sql->TableInfoRecs().first();
    // The records hold raw names: a table or column really called [x] is not x.
    FTableName = Jorv::Data::QuoteIdentifierAlways(table.TableName);
    // The database name goes in front so that tables of the same name in attached databases are
    // kept apart.
    if (!table.DatabaseName.isEmpty())
        FTableName = Jorv::Data::QuoteIdentifierAlways(table.DatabaseName) + u'.' + FTableName;
    // A view's rows are not the rows of one table, whatever keys its columns show.
    if (FDatabase->ViewExists(FTableName)) {
        FNoSingleTable = true;
        // Cleared so that Inspect does not ask about strictness for a view; with no key set
        // either, writing stays off.
        FTableName.clear();
        return;
    }

    const TFieldInfoRecs &fields = sql->FieldInfoRecs();
    // The row ID is the first choice, provided its column is in the result; the index is checked
    // before it is used.
    if (!table.RowIDField.isEmpty() && table.RowIDIndex >= 0 && table.RowIDIndex < fields.size()) {
        TField *rowID = sql->FindField(fields.at(table.RowIDIndex).FinalName);
        // A null row ID identifies nothing, so the search goes on to the key columns below.
        if (rowID && !rowID->IsNull()) {
            // The number is kept now and bound later by Apply. With column id and value 42 the
            // clause is "where id = ?" and the text shown to the user is "id = 42".
            FRowID = rowID->AsLargeInt();
            FKeyIsRowID = true;
            FKeyWhere = QStringLiteral("where %1 = ?").arg(Jorv::Data::QuoteRawIdentifierIfNeeded(table.RowIDField));
            FKeyShown = QStringLiteral("%1 = %2").arg(table.RowIDField).arg(FRowID);
            return;
        }
    }
    // Only the text of the clause is kept here; Apply calls the overload with parameters to get
    // the values for its placeholders.
    FKeyWhere = FDatabase->GetKeyWhereClause(sql);
    if (FKeyWhere.isEmpty())
        return;
    // For the user's eyes only, never part of the statement. Keys a = 1 and b null read "a = 1, b
    // is null"; a key whose field is not found appears by name alone.
    QStringList shown;
    for (const QString &name : sql->KeyFieldNames().split(u';', Qt::SkipEmptyParts)) {
        TField *key = sql->FindField(name);
        if (!key)
            shown << name;
        else if (key->IsNull())
            shown << name + QStringLiteral(" is null");
        else
            shown << name + QStringLiteral(" = ") + key->AsString();
    }
    FKeyShown = shown.join(QStringLiteral(", "));
}

void TfrmValueInspector::ComputeJsonText()
{
    FJsonText.clear();
    if (FStorage != scBlob || !FDatabase)
        return;
    try {
        // Both the test and the conversion go through the database and may throw; the handler then
        // leaves the text empty, and Inspect treats the value as an ordinary BLOB.
        if (IsJsonbBlob(FDatabase, FFacts.Bytes))
            FJsonText = FormatJsonText(JsonbToText(FDatabase, FFacts.Bytes), 2);
    } catch (const std::exception &) {
        FJsonText.clear(); // a value that does not convert shows no JSON panel
    }
}

// ---- the value and its options

void TfrmValueInspector::LoadValue()
{
    // Gives every class a text form to edit. A real number is written so that it reads back as the
    // same number, and a BLOB appears as hexadecimal digits.
    switch (FStorage) {
    case scNull: FOriginalText.clear(); break;
    case scInteger: FOriginalText = QString::number(FFacts.Integer); break;
    case scReal: FOriginalText = FloatToRoundTripStr(FFacts.Real); break;
    case scText: FOriginalText = FFacts.Text; break;
    case scBlob: FOriginalText = BytesToHexPreview(FFacts.Bytes, 0); break;
    }
    // Taken from the original text, because after the conversion on the next line every break is
    // CR LF and the stored kind could no longer be told.
    FLineBreak = DetectLineBreak(FOriginalText);
    FOriginalAsEdited = ValueInspectorCrLf(FOriginalText);
    {
        // Signals are held back so that filling the editor does not pass for a change by the user;
        // the options are built explicitly below.
        const QSignalBlocker blocker(FValueMemo);
        FValueMemo->setText(FOriginalAsEdited);
    }
    // With no options left, BuildOptions starts from the value's own storage class and not from an
    // earlier selection.
    FOptions.clear();
    BuildOptions();
    // Read after BuildOptions, as the baseline for Apply. If the value's own class is not on
    // offer, the baseline is the first option, so opening the window does not by itself count as a
    // change.
    FLoadedStored = SelectedOption().Stored;
    FValueMemo->setReadOnly(!FCanWrite);
    UpdateApplyState();
}

// Undoes the editor's CR LF. Untouched text returns exactly as it was stored, mixed breaks
// included. Edited text gets the value's one kind back, so "a\r\nb" becomes "a\nb" for an LF
// value; where there was no single kind, the editor's CR LF stays.
QString TfrmValueInspector::TextToStore() const
{
    const QString text = FValueMemo->text();
    if (text == FOriginalAsEdited)
        return FOriginalText;
    if (FLineBreak.isEmpty() || FLineBreak == QLatin1String("\r\n"))
        return text;
    QString kept = text;
    kept.replace(QStringLiteral("\r\n"), FLineBreak);
    return kept;
}

TSQLiteStorageOption TfrmValueInspector::SelectedOption() const
{
    const int index = FStorageCombo->currentIndex();
    // With nothing selected the value keeps the class it has, so callers always get a usable
    // option.
    if (index < 0 || index >= int(FOptions.size()))
        return {FStorage, FStorage};
    return FOptions.at(std::size_t(index));
}

void TfrmValueInspector::BuildOptions()
{
    // Must be read before FOptions is replaced, since the selection is an index into the old list.
    const TSQLiteStorageClass remembered = FOptions.empty() ? FStorage : SelectedOption().Stored;
    // The possible classes depend on the column type and on the text as it stands, which is why
    // each edit builds them anew. A read-only value gets its own class as the one entry.
    if (FCanWrite)
        FOptions = GetStorageOptions(FFacts.TypeWord, TextToStore());
    else
        FOptions = {TSQLiteStorageOption {FStorage, FStorage}};
    // Raised while the list is cleared and refilled, to mark index changes made here as not the
    // user's.
    FFillingCombo = true;
    FStorageCombo->clear();
    int select = 0;
    for (std::size_t i = 0; i < FOptions.size(); ++i) {
        FStorageCombo->addItem(StorageClassToStr(FOptions[i].Stored));
    }
    // The choice is found again by class, not by position: if TEXT was second and is now first,
    // index 0 is selected. A class no longer offered gives way to the first option.
    for (std::size_t i = 0; i < FOptions.size(); ++i) {
        if (FOptions[i].Stored == remembered) {
            select = int(i);
            break;
        }
    }
    FStorageCombo->setCurrentIndex(FOptions.empty() ? -1 : select);
    FFillingCombo = false;
    // A single option leaves nothing to choose, so the box is disabled and the label states the
    // outcome instead of asking for a choice.
    FStorageCombo->setEnabled(FCanWrite && FOptions.size() >= 2);
    FStorageLabel->setText(!FCanWrite               ? ValueInspectorText("Storage class")
                           : FOptions.size() >= 2 ? ValueInspectorText("Store as")
                                                  : ValueInspectorText("Will be stored as"));
}

void TfrmValueInspector::UpdateApplyState()
{
    // Either change is enough: the text 42 left as it is but moved from TEXT to INTEGER is still
    // worth writing.
    FApplyButton->setEnabled(FCanWrite
                             && (TextToStore() != FOriginalText || SelectedOption().Stored != FLoadedStored));
}

void TfrmValueInspector::ValueChanged()
{
    // Changes that arrive before the form is set up are ignored. The options come first, because
    // the button's state depends on the selection they leave.
    if (!FInitialized)
        return;
    BuildOptions();
    UpdateApplyState();
}

// ---- the write-back

void TfrmValueInspector::Apply()
{
    if (!FCanWrite)
        return;
    // Bound is the type the text is parsed and bound as, Stored the class the table is expected to
    // hold. They can differ because SQLite's column affinity converts: text 42 bound to an INTEGER
    // column is stored as an integer.
    const TSQLiteStorageOption option = SelectedOption();
    const QString text = TextToStore();
    const TSQLiteValue value = ParseSQLiteValue(option.Bound, text);
    // Nothing has been written at this point, and the window stays open with the text for another
    // try.
    if (!value.Ok()) {
        if (option.Bound == scBlob) {
            Ask(ValueInspectorText("This value cannot be stored as a BLOB.\r\n\r\nType hexadecimal byte pairs, as the "
                                   "report above shows them: \"48 65 6C 6C 6F\" or \"48656C6C6F\". Spaces are "
                                   "ignored; the rest must be 0-9 or A-F, in an even number of digits."),
                false);
        } else {
            const QString name = StorageClassToStr(option.Bound);
            Ask(u'"' + ShortVisibleText(text, 60) + u'"'
                    + ValueInspectorText(" cannot be stored as %1 -- there is no %2 equal to this text.\r\n\r\n"
                                         "Choose TEXT to store it as it stands: a column declared INTEGER or REAL "
                                         "may still hold text.")
                          .arg(name, name),
                false);
        }
        return;
    }

    // The origin is the column's raw name, so a column really called [x] stays apart
    // from the column x.
    const QString column = Jorv::Data::QuoteRawIdentifierIfNeeded(GetFieldOrigin(FField));
    // Gives, for example, "update t set c = ? where id = ?". The new value and the key are bound
    // as parameters; only names go into the text. All names are filled in by one call, so a
    // percent sign in one is not taken for a placeholder.
    const QString statement = QStringLiteral("update %1 set %2 = ? %3").arg(FTableName, column, FKeyWhere);
    const QString preview = option.Stored == scNull ? ValueInspectorText("(null - nothing is stored)")
                                                    : StoredValuePreview(option, text, value);
    QString question = ValueInspectorText("Store this value as %1?\r\n\r\nThe table will hold:  %2\r\n\r\n%3\r\n\r\n"
                                          "%4\r\n\r\nThis writes to the table immediately, outside the usual edit "
                                          "and post.")
                           .arg(StorageClassToStr(option.Stored), preview, statement, FKeyShown);
    // Warns only when mixed breaks will really be lost: the original had breaks of several kinds,
    // the text was edited, and it still has a break. An unedited text is stored as it was.
    if (FLineBreak.isEmpty() && ValueInspectorHasLineBreak(FOriginalText) && text != FOriginalText
        && ValueInspectorHasLineBreak(text))
        question += QStringLiteral("\r\n\r\n")
                    + ValueInspectorText("The line endings in this value are not all the same. The editor has one "
                                         "kind of line ending, so every line will be stored with the editor's.");
    // Any answer but Yes, including a closed message box, ends here with the table unchanged.
    if (Ask(question, true) != Jorv::UI::mrYes)
        return;

    Jorv::System::TParams params;
    // The parameters are matched to the placeholders in order, so the new value must be added
    // before the key.
    Jorv::System::TParam *param = params.AddParam();
    switch (option.Bound) {
    case scInteger:
        param->SetDataType(Jorv::System::ftLargeint);
        param->SetValue(value.AsInt);
        break;
    case scReal:
        param->SetDataType(Jorv::System::ftFloat);
        param->SetValue(value.AsFloat);
        break;
    case scText:
        param->SetDataType(Jorv::System::ftWideString);
        // Binds the text with its own line breaks restored, the same string that was parsed and
        // previewed above.
        param->SetValue(text);
        break;
    case scBlob:
        param->SetDataType(Jorv::System::ftBlob);
        param->SetValue(Jorv::System::Variant::ByteArray(value.AsBytes));
        break;
    case scNull: param->SetValue(Jorv::System::Variant::Null()); break;
    }
    auto *dataSet = qobject_cast<Jorv::Data::TDLDataSet *>(FField->DataSet());
    // Fills the placeholders of the clause FindRow kept: the saved row ID, or the key values that
    // the database adds for the dataset. Clause and values must come from the same branch, or
    // their number would not match.
    if (FKeyIsRowID) {
        Jorv::System::TParam *key = params.AddParam();
        key->SetDataType(Jorv::System::ftLargeint);
        key->SetValue(FRowID);
    } else if (dataSet) {
        FDatabase->GetKeyWhereClause(dataSet, params);
    }
    FDatabase->Execute(statement, params);
    // A row deleted or re-keyed since it was read is matched by nothing: the value was
    // stored nowhere, and the window stays so that it is not lost.
    if (FDatabase->GetChanges() != 1) {
        Ask(TDLSQLiteDatabase::RowNotFoundMessage(), false);
        return;
    }
    auto *sql = qobject_cast<TDLSQLDataSet *>(FField->DataSet());
    // One row is reloaded where the dataset can do that; otherwise the whole dataset is refreshed,
    // so that the grid does not go on showing the old value.
    if (!sql || !sql->RefreshCurrentRow())
        FField->DataSet()->Refresh();
    done(Jorv::UI::mrOk);
}

} // namespace Stelvane
