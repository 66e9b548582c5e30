#pragma once

// The data grid with the row commands of the program: copy the selection to the
// clipboard, paste rows from it, delete the selected rows; the reader of the grid-data
// JSON that travels on the clipboard; the field builder of the data and SQL pages; and
// the operations on a grid's selection from outside it. Its parts:
//   DBGrid.cpp           the grid, copy and both deletes;
//   DBGridPaste.cpp      paste: the clipboard's forms, the field pairing, the savepoint;
//   DBGridJSON.cpp       reading grid-data JSON into an in-memory dataset;
//   DBGridFields.cpp     CreateDataSetFields and the record-number column;
//   DBGridCellValues.cpp selected bookmarks and fields, SetSelectedCellValues, and the
//                        lookups of grids among a window's controls.
// The grid control it derives from (DBGridDX.h, whose header names its own parts) and
// the savepoint of its row commands (DBGridSavepoint.h) are units of their own.

#include "Controls/DBGridDX.h"
#include "Data/Export.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Method.h"
#include "System/Platform/Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QGroupBox;
class QIODevice;

namespace Jorv::System {
class TJSONValue;
}
namespace Jorv::Data {
class TDLMemDataSet;
}
namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}
namespace Jorv::UI {
class TViewPanel;
}

namespace Jorv::Controls {

// (Sender, SourceDataSet, DestDataSet, SourceFields, DestFields, Prompt): the host
// reviews the pairing of pasted fields (SourceFields[i] goes to DestFields[i]) and
// changes both lists in place; emptying them cancels the paste.
using TMapFieldsEvent = System::TMethod<QObject *, System::TDataSet *, System::TDataSet *,
                                        QStringList &, QStringList &, const QString &>;

class TJorvDBGrid : public TJorvDBGridDX
{
    Q_OBJECT
    Q_PROPERTY(bool HandlesClipboardKeys READ HandlesClipboardKeys WRITE SetHandlesClipboardKeys)
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvDBGrid(QWidget *AOwner = nullptr);
    ~TJorvDBGrid() override;

    TMapFieldsEvent OnMapFields() const { return FOnMapFields; }
    void SetOnMapFields(const TMapFieldsEvent &Value) { FOnMapFields = Value; }
    // A host that handles the clipboard keys of this grid itself sets it: the main
    // window then leaves those keys to the grid while the focus is inside it.
    bool HandlesClipboardKeys() const { return FHandlesClipboardKeys; }
    void SetHandlesClipboardKeys(bool Value) { FHandlesClipboardKeys = Value; }
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &Value) { FOnResize = Value; }
    // A height of its own, which a stored binding may restore; the layout keeps it.
    void SetHeight(int Value);

    // Each does nothing without a data source with a dataset. ClipboardFormat is a
    // caller's private MIME type, empty for none.
    // The selected rows and columns, in every form a paste may want; a marker byte
    // under ClipboardFormat when it is given.
    void CopySelection(const QString &ClipboardFormat = {},
                       const QStringList *ExtraFieldNames = nullptr);
    // Runs Pass over the rows a file export writes: the runs of rows selected, or
    // every row (Ranges empty) when at most one row is selected. The selection stays.
    void ExportSelection(const std::function<void(System::TDataSet *DataSet, const Data::TRecordRanges &Ranges)> &Pass);
    // Inserts the clipboard's rows into the dataset, inside a savepoint when the
    // dataset writes to a database. With ClipboardFormat given, only when the clipboard
    // holds that marker.
    void PasteData(const QString &ClipboardFormat, bool MapFields);
    // The selected rows, or the current one when none is selected, without asking.
    void DeleteSelectedRows();
    // Asks first.
    void PromptDeleteSelectedRows();

    // The prompt of the mapping question a paste asks.
    static QString MapFieldsPrompt();

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    TMapFieldsEvent FOnMapFields;
    bool FHandlesClipboardKeys = false;
    System::TNotifyEvent FOnResize;
};

// ---- grid-data JSON (DBGridJSON.cpp)

// Turns a JSON text into the bytes a BLOB column stores (JSONB on a database); empty
// bytes for none.
using TJsonToBytes = std::function<QByteArray(const QString &JsonText)>;

// Reads the stream from its start as UTF-8 text; "The file does not contain a JSON
// object" for anything else.
void LoadFromJSONStream(Data::TDLMemDataSet *DataSet, QIODevice &Stream,
                        const TJsonToBytes &Converter);
// Fields from "columns" when the dataset has none; one record per element of "rows".
void LoadFromJSONObject(Data::TDLMemDataSet *DataSet, const System::TJSONValue &Object,
                        const TJsonToBytes &Converter);
// The fields of the record being appended, from one row object.
void ReadJSONRow(Data::TDLMemDataSet *DataSet, const System::TJSONValue &Row,
                 const TJsonToBytes &Converter);
// The bytes of a BLOB value: "" is zero bytes, Base64 is decoded, JSON goes through
// the converter (or UTF-8); false when there are none.
bool JSONValueToBytes(const System::TJSONValue &Value, const TJsonToBytes &Converter,
                      QByteArray &Bytes);
bool LooksLikeBase64(const QString &Text);

// ---- fields of the data and SQL pages (DBGridFields.cpp)

// Rebuilds the dataset's fields: in ColumnOrder when it is given and names only
// existing fields (the record-number column only when it names it), else every
// definition with the record-number column (Data::RecNoFieldName) first when AddRecNo; then the names of
// ExtraFieldNames (";"-separated) that are missing, hidden when an order is given.
// Falls back to default fields when opening with these fails.
void CreateDataSetFields(System::TDataSet *DataSet, const QStringList *ColumnOrder,
                         const QString &ExtraFieldNames, bool AddRecNo);

// ---- the selection seen from outside the grid (DBGridCellValues.cpp)

// One bookmark per selected record, in selection order; empty without a dataset.
Data::TBookmarkArray GetSelectedBookmarks(TJorvDBGridDX *Grid);
// Appends the fields of the selected columns in column order, or, when that adds
// nothing, the focused column's field.
void GetSelectedFieldNames(TJorvDBGridDX *Grid, QStringList &List);
// Writes Value (a null variant: NULL) into every selected cell inside the savepoint
// "stelvane_set_cells": all cells change or none do.
void SetSelectedCellValues(TJorvDBGridDX *Grid, SQLite3::TDLSQLiteDatabase *Database,
                           const System::Variant &Value);

QWidget *FindEnclosingViewPanel(QWidget *Control);
QGroupBox *FindGridGroupBox(QWidget *Control);
int CountDataGrids(QWidget *Control, int Limit);
bool GroupHasSeveralGrids(QWidget *Control);
TJorvDBGrid *FindFirstDataGrid(QWidget *Control);
void FocusFirstGrid(QWidget *Control);
// The keyboard focus is in a cell editor of a grid (not on the grid itself).
bool IsGridCellEditorActive();

} // namespace Jorv::Controls
