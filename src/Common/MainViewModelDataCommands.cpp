// The grid and value commands of the main view model: they work on the grid focused
// last (CurrentGrid), its dataset and the field of its focused column.

#include "Common/MainViewModel.h"

#include "Common/DataTransferWizardIntf.h"
#include "Common/DataWindows.h"

#include "Common/Settings.h"
#include "Common/Tools.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Controls/DBGrid.h"
#include "Common/GridFileExport.h"
#include "Controls/MessageDlg.h"
#include "Data/DataSetData.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/Query.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/Table.h"
#include "Data/SQLite3/MetadataModel.h"
#include "ObjectEditor/Controls/DataSearch.h"
#include "ObjectEditor/Dialogs.h"
#include "ObjectEditor/VclSelectFields.h"
#include "System/Platform/DataLink.h"
#include "System/Services.h"
#include "System/Platform/Exception.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/MapFieldsIntf.h"

#include <QApplication>
#include <QCoreApplication>
#include <Qsci/qsciscintilla.h>

namespace Stelvane {

namespace {

// Translates on each call, so a message follows the language installed at that moment. A text
// without a translation comes back unchanged.
QString DataText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// The current grid, provided it is a TJorvDBGrid. Null covers two cases, no current grid and a
// grid of another class; copying, pasting and deleting rows are methods the callers reach through
// this narrower type.
Jorv::Controls::TJorvDBGrid *DataClipboardGrid(const TStelvaneMainViewModel &model)
{
    return qobject_cast<Jorv::Controls::TJorvDBGrid *>(model.CurrentGrid());
}

// Tells whether the grid displays this very dataset. Grid, dataset and data source are tested in
// turn, so any of them may be null. SelectColumnsExecute uses it to avoid carrying over the filter
// of a grid that shows something else.
bool DataGridShows(Jorv::Controls::TJorvDBGridDX *grid, Jorv::System::TDataSet *dataSet)
{
    return grid && dataSet && grid->DataSource() && grid->DataSource()->DataSet() == dataSet;
}

// The table a dataset reads: a table dataset's own, else the first table of its SQL;
// without its schema.
QString DataTableOf(Jorv::System::TDataSet *dataSet)
{
    // Stays empty for a dataset of any other class; CloneRecord tests for that before it asks the
    // database about the table. The general SQL dataset is tried last, so a table dataset answers
    // with its own name.
    QString table;
    if (auto *tableSet = qobject_cast<Jorv::SQLite3::TDLTable *>(dataSet))
        table = tableSet->TableName();
    else if (auto *query = qobject_cast<Jorv::SQLite3::TDLQuery *>(dataSet))
        table = Jorv::SQLite3::TSQLiteParser::GetParser(query->SQL().join(u'\n'))->GetFirstTableName();
    else if (auto *sql = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(dataSet))
        table = Jorv::SQLite3::TSQLiteParser::GetParser(sql->SQLStr())->GetFirstTableName();
    // The split drops the schema: "aux1.items" becomes "items". Where the schema matters,
    // GenerateRandomDataTableOf is used instead.
    QString schema;
    QString name;
    Jorv::Data::SplitQualifiedName(table, schema, name);
    return name;
}

} // namespace

// The editors are reached through hooks in DataWindows(), which may be unset. The editor commands
// share one pattern: leave quietly when there is nothing to edit, report a missing window, then
// call the hook.
void TStelvaneMainViewModel::RecordEditorExecute(QObject *)
{
    if (!CurrentDataSet())
        return;
    // No return follows the report, so the pattern relies on DataWindowMissing not coming back;
    // otherwise the unset hook would be called next.
    if (!DataWindows().EditRecord)
        DataWindowMissing("record editor");
    DataWindows().EditRecord(CurrentDataSet());
}

void TStelvaneMainViewModel::TextEditorExecute(QObject *)
{
    if (!CurrentField())
        return;
    if (!DataWindows().EditText)
        DataWindowMissing("text editor");
    DataWindows().EditText(CurrentField());
}

void TStelvaneMainViewModel::JsonEditorExecute(QObject *)
{
    if (!CurrentField() || !CurrentMetadata())
        return;
    // Both hooks are needed: one decides whether the value can be shown, the other shows it.
    if (!DataWindows().CanEditJson || !DataWindows().EditJson)
        DataWindowMissing("JSON editor");
    auto *database = CurrentMetadata()->Database();
    // The check comes before the editor opens, so a refused value gets an explanation instead of
    // an empty window.
    if (DataWindows().CanEditJson(CurrentField(), database))
        DataWindows().EditJson(CurrentField(), database);
    else
        Jorv::Controls::JorvMessageDlg(
            DataText("This BLOB is not JSON, so the JSON editor has nothing to show.") + QStringLiteral("\n\n")
                + DataText("To put JSON here, set the cell to null first -- the editor then opens empty."),
            Jorv::Controls::mtInformation, {Jorv::Controls::mbOK}, 0);
}

void TStelvaneMainViewModel::NumericEditorExecute(QObject *)
{
    if (!CurrentField())
        return;
    if (!DataWindows().EditNumber)
        DataWindowMissing("calculator");
    // The type check is optional. Without that hook any field goes to the calculator; with it, a
    // field it rejects is passed over without a message.
    if (!DataWindows().IsNumericField || DataWindows().IsNumericField(CurrentField()))
        DataWindows().EditNumber(CurrentField());
}

void TStelvaneMainViewModel::ValueInspectorExecute(QObject *)
{
    if (!CurrentField() || !CurrentMetadata())
        return;
    if (!DataWindows().Inspect)
        DataWindowMissing("value inspector");
    DataWindows().Inspect(CurrentField(), CurrentMetadata()->Database());
}

void TStelvaneMainViewModel::HexEditorExecute(QObject *)
{
    if (!CurrentField())
        return;
    if (!DataWindows().EditBlob)
        DataWindowMissing("hex editor");
    DataWindows().EditBlob(CurrentField());
}

void TStelvaneMainViewModel::ImageEditorExecute(QObject *)
{
    if (!CurrentField())
        return;
    if (!DataWindows().EditImage)
        DataWindowMissing("image editor");
    DataWindows().EditImage(CurrentField());
}

namespace {

// The table the generator writes to, with its schema, so that a table of an attached
// database is not mistaken for its namesake in the main one.
QString GenerateRandomDataTableOf(Jorv::System::TDataSet *dataSet)
{
    if (auto *tableSet = qobject_cast<Jorv::SQLite3::TDLTable *>(dataSet))
        return tableSet->TableName();
    if (auto *query = qobject_cast<Jorv::SQLite3::TDLQuery *>(dataSet))
        return Jorv::SQLite3::TSQLiteParser::GetParser(query->SQL().join(u'\n'))->GetFirstTableName();
    if (auto *sql = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(dataSet))
        return Jorv::SQLite3::TSQLiteParser::GetParser(sql->SQLStr())->GetFirstTableName();
    return QString();
}

} // namespace

// Needs an open dataset that can be modified. The last record count is read from the settings as
// the starting value.
void TStelvaneMainViewModel::GenerateRandomDataExecute(QObject *)
{
    Jorv::System::TDataSet *dataSet = CurrentDataSet();
    if (!dataSet || !dataSet->Active() || !dataSet->CanModify())
        return;
    if (!DataWindows().GenerateRandomData)
        DataWindowMissing("random data generator");
    const QString countKey = QStringLiteral("RandomRecordCount");
    constexpr int DefaultRecordCount{100};
    bool isNumber = false;
    int recordCount = Jorv::UI::KeyValueSettings()->GetValues(countKey).toInt(&isNumber);
    // Covers a missing setting and one that is not a number: "250" gives 250, "abc" gives 100.
    if (!isNumber)
        recordCount = DefaultRecordCount;
    // The dataset is refreshed only when the generator reports success, so that the new rows show.
    // The count below is stored in either case.
    if (DataWindows().GenerateRandomData(recordCount, GenerateRandomDataTableOf(dataSet),
                                         CurrentMetadata() ? CurrentMetadata()->Database() : nullptr))
        dataSet->Refresh();
    Jorv::UI::KeyValueSettings()->SetValues(countKey, QString::number(recordCount));
}

void TStelvaneMainViewModel::ToggleCellSelectExecute(QObject *)
{
    if (CurrentGrid())
        SetCellSelect(!CellSelect());
}

void TStelvaneMainViewModel::SetCellsToNullExecute(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    // A default-constructed Variant is the null value, so this shares the writing path of
    // SetCellsToText.
    if (CurrentGrid() && connection)
        Jorv::Controls::SetSelectedCellValues(CurrentGrid(), connection, Jorv::System::Variant());
}

// Asks for a text, offering the one last written, and hands it to SetCellsToText. Cancelling
// changes neither the cells nor the stored text.
void TStelvaneMainViewModel::SetCellsToValueExecute(QObject *)
{
    if (!CurrentGrid())
        return;
    const QString key = QStringLiteral("LastSetCellValue");
    QString text = Jorv::UI::KeyValueSettings()->GetValues(key);
    if (!Jorv::ObjectEditor::ObjectEditorInputQuery(DataText("Set cells to the same value"),
                                                    DataText("Enter the value to set the cells to") + u':', text,
                                                    text, true, false, false))
        return;
    SetCellsToText(text);
}

// The writing half of the command, without the prompt. The text goes through ValueFromText first,
// so the cells receive a value rather than the raw string.
void TStelvaneMainViewModel::SetCellsToText(const QString &text)
{
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(CurrentMetadata());
    if (!CurrentGrid() || !connection)
        return;
    Jorv::Controls::SetSelectedCellValues(CurrentGrid(), connection, ValueFromText(text));
    // Only a text that was written is offered again.
    Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("LastSetCellValue"), text);
}

void TStelvaneMainViewModel::DeleteSelectedRowsExecute(QObject *)
{
    if (Jorv::Controls::TJorvDBGrid *grid = DataClipboardGrid(*this); grid && grid->DataSource())
        grid->PromptDeleteSelectedRows();
}

void TStelvaneMainViewModel::CopyRecordsExecute(QObject *)
{
    if (Jorv::Controls::TJorvDBGrid *grid = DataClipboardGrid(*this))
        grid->CopySelection();
}

// This and the other export commands take the same path and differ only in the format they pass.
void TStelvaneMainViewModel::ExportToCSVExecute(QObject *)
{
    ExportGridRows(DataClipboardGrid(*this), TGridExportFormat::CSV);
}

void TStelvaneMainViewModel::ExportToTSVExecute(QObject *)
{
    ExportGridRows(DataClipboardGrid(*this), TGridExportFormat::TSV);
}

void TStelvaneMainViewModel::ExportToJSONExecute(QObject *)
{
    ExportGridRows(DataClipboardGrid(*this), TGridExportFormat::JSON);
}

void TStelvaneMainViewModel::ExportToExcelExecute(QObject *)
{
    ExportGridRows(DataClipboardGrid(*this), TGridExportFormat::XLSX);
}

void TStelvaneMainViewModel::ExportToODSExecute(QObject *)
{
    ExportGridRows(DataClipboardGrid(*this), TGridExportFormat::ODS);
}

void TStelvaneMainViewModel::ExportToXMLExecute(QObject *)
{
    ExportGridRows(DataClipboardGrid(*this), TGridExportFormat::XML);
}

void TStelvaneMainViewModel::ExportToHTMLExecute(QObject *)
{
    ExportGridRows(DataClipboardGrid(*this), TGridExportFormat::HTML);
}

void TStelvaneMainViewModel::PasteRecordsExecute(QObject *)
{
    Jorv::Controls::TJorvDBGrid *grid = DataClipboardGrid(*this);
    if (!grid)
        return;
    // Set before PasteData, so that the mapping handler is in place when the paste asks how to
    // pair columns.
    grid->SetOnMapFields(Jorv::Controls::TMapFieldsEvent(this, &TStelvaneMainViewModel::GridMapFields));
    grid->PasteData(QString(), true);
}

// Both lists are input and output: they arrive as the candidates and leave as pairs matched by
// position. A registered mapping service takes over completely.
void TStelvaneMainViewModel::GridMapFields(QObject *, Jorv::System::TDataSet *source, Jorv::System::TDataSet *target,
                                           QStringList &sourceFields, QStringList &targetFields,
                                           const QString &prompt)
{
    if (auto service = Jorv::System::FindService<Jorv::UI::IMapFields>()) {
        service->DataMapFields(source, target, sourceFields, targetFields, prompt);
        return;
    }
    // Where no field-mapping dialog is registered (a run without windows) the pasted
    // columns go to the grid's columns of the same names, as a paste without mapping
    // pairs them.
    QStringList pairedSource, pairedTarget;
    for (const QString &name : std::as_const(sourceFields))
        for (const QString &field : std::as_const(targetFields))
            if (field.compare(name, Qt::CaseInsensitive) == 0) {
                // Both lists grow together, which keeps index i of one paired with index i of the
                // other. Sources ID, Name, Extra against targets name, id give ID, Name and id,
                // name; Extra has no partner and is dropped.
                pairedSource.append(name);
                pairedTarget.append(field);
                break;
            }
    sourceFields = pairedSource;
    targetFields = pairedTarget;
}

void TStelvaneMainViewModel::CloneRecordExecute(QObject *)
{
    CloneRecord();
}

// Appends a row and fills it with the values of the current one. Nothing here posts the row, so it
// is left as a pending edit.
void TStelvaneMainViewModel::CloneRecord()
{
    Jorv::System::TDataSet *dataSet = CurrentGrid() && CurrentGrid()->DataSource()
                                          ? CurrentGrid()->DataSource()->DataSet()
                                          : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    // Read in full before Append, which moves the dataset to the new row; after that the old
    // values could no longer be read from the fields.
    QList<Jorv::System::Variant> values;
    for (int i = 0; i < dataSet->Fields().Count(); ++i)
        values << dataSet->Fields()[i]->Value();
    const QString table = DataTableOf(dataSet);
    auto *sqlSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(dataSet);
    // Null when the dataset is not an SQL one or its table is unknown. The key tests below are
    // then skipped, and every writable field except the record number is copied.
    Jorv::SQLite3::TDLSQLiteDatabase *database = sqlSet && !table.isEmpty() ? sqlSet->Database() : nullptr;
    // The new row takes a key of its own: neither the rowid nor the column that is it
    // under another name (an INTEGER PRIMARY KEY) is copied.
    const QString rowIDAlias = database ? database->GetRowIDAliasColumn(table) : QString();
    dataSet->Append();
    for (int i = 0; i < dataSet->Fields().Count(); ++i) {
        Jorv::System::TField *field = dataSet->Fields()[i];
        // With id INTEGER PRIMARY KEY and a row 7, Ann, the new row receives Ann and its id is
        // left unset.
        if (database && (database->IsRowIDField(table, field->FieldName())
                         || Jorv::Data::SameIdentifier(field->FieldName(), rowIDAlias)))
            continue;
        // The record number is a display column and has no value to store; read-only fields could
        // not take one.
        if (field->FieldName() == Jorv::Data::RecNoFieldName || field->ReadOnly())
            continue;
        field->SetValue(values[i]);
    }
}

void TStelvaneMainViewModel::ShowCustomFormatDialogExecute(QObject *)
{
    if (CurrentGrid())
        CurrentGrid()->ShowCustomFormatDialog();
}

// Lets the user choose the visible columns, then rebuilds the dataset's fields from the choice.
// Table datasets can also offer the rowid and supply key fields; a query offers the columns of its
// SQL.
void TStelvaneMainViewModel::SelectColumnsExecute(QObject *)
{
    Jorv::System::TDataSet *dataSet = CurrentDataSet();
    auto *sqlSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(dataSet);
    if (!sqlSet || !sqlSet->Active() || !sqlSet->Database())
        return;
    Jorv::SQLite3::TDLSQLiteDatabase *database = sqlSet->Database();
    Jorv::Controls::TJorvDBGridDX *grid = DataGridShows(CurrentGrid(), dataSet) ? CurrentGrid() : nullptr;
    QStringList columns;
    QString keyFields;
    auto *table = qobject_cast<Jorv::SQLite3::TDLTable *>(dataSet);
    if (table) {
        database->GetFieldNamesFromTable(table->TableName(), columns);
        if (StelvaneBaseSettings()->ShowRowid()) {
            const QString rowid = database->GetRowIDFieldName(table->TableName());
            if (!rowid.isEmpty())
                columns.prepend(rowid);
        }
        keyFields = database->GetKeyFieldNames(table->TableName());
    } else if (auto *query = qobject_cast<Jorv::SQLite3::TDLQuery *>(dataSet)) {
        database->GetFieldNamesFromSQL(query->SQL().join(u'\n'), columns);
    }
    // Copied before the record number is added, because that column needs a different name on
    // screen. Both lists get their extra entry at the front, so they stay aligned by position.
    QStringList displayNames = columns;
    const bool recNo = StelvaneBaseSettings()->ShowRecordNumbers();
    if (recNo) {
        columns.prepend(Jorv::Data::RecNoFieldName);
        displayNames.prepend(QStringLiteral("RecNo"));
    }
    QStringList visible;
    for (int i = 0; i < dataSet->Fields().Count(); ++i) {
        if (dataSet->Fields()[i]->Visible())
            visible << dataSet->Fields()[i]->FieldName();
    }
    if (!Jorv::ObjectEditor::SelectFields(columns, displayNames, visible, DataText("Select columns to display")))
        return;
    // With nothing chosen, the record number remains as the one visible column.
    if (visible.isEmpty() && recNo)
        visible << Jorv::Data::RecNoFieldName;
    // The grid's filter outlives the new fields.
    std::unique_ptr<Jorv::Controls::TJorvFilterItem> filter = grid ? grid->FilterCriteria().Root().Clone() : nullptr;
    dataSet->Close();
    Jorv::Controls::CreateDataSetFields(dataSet, &visible, keyFields, recNo);
    // The choice is remembered per database alias and table, so it applies to table datasets but
    // not to queries.
    if (table && CurrentMetadata())
        StelvaneSettings().ColumnsCache().SetColumns(CurrentMetadata()->AliasName(), table->TableName(), &visible);
    if (grid && filter) {
        try {
            grid->FilterCriteria().SetRoot(std::move(filter));
            grid->FilterChanged();
        } catch (...) {
            // The restored filter may refer to a column that is no longer there. A failure is
            // therefore swallowed and the grid is left unfiltered rather than the command failing.
            grid->ClearFilter();
        }
    }
}

void TStelvaneMainViewModel::GridDblClick(QObject *sender)
{
    auto *grid = qobject_cast<Jorv::Controls::TJorvDBGridDX *>(sender);
    // A double click in the filter row belongs to the filter, so it opens nothing. A sender that
    // is not such a grid is judged by the option alone.
    if (!DblClickOpensRecordEditor() || (grid && grid->IsFilterRowFocused()))
        return;
    RecordEditorExecute(sender);
}

// --- Text commands without an edit target ------------------------------------------------

void TStelvaneMainViewModel::ClearTextExecute(QObject *)
{
    if (auto *editor = qobject_cast<QsciScintilla *>(QApplication::focusWidget()); editor && !editor->isReadOnly())
        editor->clear();
}

void TStelvaneMainViewModel::CommentTextExecute(QObject *)
{
    // The focused widget is a substitute only when there is no active control. An active control
    // that is not an editor ends the command, even if an editor has the focus.
    auto *editor = qobject_cast<QsciScintilla *>(ActiveControl() ? ActiveControl() : QApplication::focusWidget());
    if (!editor || editor->isReadOnly())
        return;
    // Every selected line gets "--", or loses it when all of them carry it.
    int first = 0;
    int firstIndex = 0;
    int last = 0;
    int lastIndex = 0;
    if (editor->hasSelectedText()) {
        editor->getSelection(&first, &firstIndex, &last, &lastIndex);
        if (last > first && lastIndex == 0)
            --last;
    } else {
        editor->getCursorPosition(&first, &firstIndex);
        last = first;
    }
    // Leading blanks are ignored, but an empty line counts as not commented, so a block containing
    // one gets another "--" throughout.
    bool allCommented = true;
    for (int line = first; line <= last; ++line)
        allCommented = allCommented && editor->text(line).trimmed().startsWith(QLatin1String("--"));
    // Groups the edits so that a single undo reverts the whole block.
    editor->beginUndoAction();
    for (int line = first; line <= last; ++line) {
        if (allCommented) {
            // allCommented guarantees a hit, and only blanks precede it. In "  -- x" it is at 2,
            // so columns 2 to 4 go and the indentation stays.
            const int at = int(editor->text(line).indexOf(QLatin1String("--")));
            editor->setSelection(line, at, line, at + 2);
            editor->removeSelectedText();
        } else {
            editor->insertAt(QStringLiteral("--"), line, 0);
        }
    }
    editor->endUndoAction();
}

void TStelvaneMainViewModel::ClearHighlightExecute(QObject *)
{
    // Climbs from the focused widget because the focus may sit in a child of the grid. The first
    // grid with a highlight is cleared, and the search ends there.
    for (QWidget *control = QApplication::focusWidget(); control; control = control->parentWidget()) {
        if (auto *grid = qobject_cast<Jorv::Controls::TJorvDBGridDX *>(control); grid && !grid->HighlightText().isEmpty()) {
            grid->SetHighlight(QString(), false, false, false);
            return;
        }
    }
    // Reached when no grid around the focus has a highlight, for instance when the focus is in a
    // toolbar.
    if (CurrentGrid() && !CurrentGrid()->HighlightText().isEmpty())
        CurrentGrid()->SetHighlight(QString(), false, false, false);
}

void TStelvaneMainViewModel::FindInDatabaseExecute(QObject *)
{
    if (TMetadataList::ConnectionOf(CurrentMetadata()))
        ShowDataSearch(false);
}

void TStelvaneMainViewModel::DataTransferExecute(QObject *)
{
    if (!CurrentMetadata())
        return;
    // A fresh wizard each time; it remembers its choices in the settings.
    const std::shared_ptr<IDataTransferWizard> wizard = Jorv::System::GetService<IDataTransferWizard>();
    // The wizard gets the whole list of open databases, not just the current one, and needs it
    // before Execute runs.
    wizard->SetMetadataList(FMetadataList);
    wizard->Execute();
}

} // namespace Stelvane
