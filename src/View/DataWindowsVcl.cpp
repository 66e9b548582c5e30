/*
 * Fills the shared table of data windows with functions that open this library's editors and row
 * windows, so that code holding the table can reach them without naming a form class. Most entries
 * just pass their arguments on; the JSON editor is tested first and the record editor is built
 * here. No entry captures anything, so the table depends on no object's lifetime.
 */
#include "View/DataWindowsVcl.h"

#include "Common/DataWindows.h"
#include "View/BlobView.h"
#include "View/CalcView.h"
#include "View/DatabaseSearchView.h"
#include "View/GenerateRandomData.h"
#include "View/ImageView.h"
#include "View/JsonView.h"
#include "View/MemoView.h"
#include "View/QueryHistoryView.h"
#include "View/RecordEditor.h"
#include "View/ValueInspector.h"

namespace Stelvane {

void RegisterDataWindows()
{
    TDataWindows &windows = DataWindows();
    windows.EditText = [](Jorv::System::TField *Field) { TfrmMemoView::EditText(Field); };
    windows.CanEditJson = [](Jorv::System::TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database) {
        TJsonFieldStorage storage {};
        return TfrmJsonView::CanEdit(Field, Database, storage);
    };
    // CanEdit runs first, and the storage it was given goes on to EditJson; a field that fails the
    // test opens no editor.
    windows.EditJson = [](Jorv::System::TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database) {
        TJsonFieldStorage storage {};
        if (TfrmJsonView::CanEdit(Field, Database, storage))
            TfrmJsonView::EditJson(Field, Database, storage);
    };
    // The count arrives by reference, so the form is handed the caller's own variable rather than
    // a copy made here.
    windows.GenerateRandomData = [](int &RecordCount, const QString &TableName,
                                    Jorv::SQLite3::TDLSQLiteDatabase *Database) {
        return TfrmGenerateRandomData::Execute(RecordCount, TableName, Database);
    };
    windows.ShowQueryHistory = [](const TDataWindows::TOpenSQL &OpenSQL) { TfrmQueryHistory::ShowQueryHistory(OpenSQL); };
    windows.CloseQueryHistory = [] { TfrmQueryHistory::CloseQueryHistory(); };
    windows.ShowDatabaseSearch = [](TMetadataList *List, const TSearchTarget &Target,
                                    Jorv::Controls::TDataSearch *DataSearch, const TSearchNavigateEvent &Navigate) {
        TfrmDatabaseSearch::ShowDatabaseSearch(List, Target, DataSearch, Navigate);
    };
    windows.FreeDatabaseSearch = [] { TfrmDatabaseSearch::FreeDatabaseSearch(); };
    windows.IsDatabaseSearchGrid = [](const QObject *Grid) { return TfrmDatabaseSearch::IsDatabaseSearchGrid(Grid); };
    windows.EditBlob = [](Jorv::System::TField *Field) { TfrmBlobView::EditBlob(Field); };
    windows.EditImage = [](Jorv::System::TField *Field) { TfrmImageView::EditImage(Field); };
    // The form lives on the stack and is gone once Execute has returned, so it must get its data
    // set before that call.
    windows.EditRecord = [](Jorv::System::TDataSet *DataSet) {
        TfrmRecordEditor form;
        form.SetDataSet(DataSet);
        form.Execute();
    };
    windows.IsNumericField = [](Jorv::System::TField *Field) { return TfrmCalcView::IsNumericField(Field); };
    windows.EditNumber = [](Jorv::System::TField *Field) { TfrmCalcView::EditNumber(Field); };
    windows.Inspect = [](Jorv::System::TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database) {
        TfrmValueInspector::Inspect(Field, Database);
    };
}

} // namespace Stelvane
