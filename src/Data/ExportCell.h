#pragma once

// One cell of a spreadsheet or data export: the value of a field in the current row,
// by the class SQLite stores it in, with dates and times of the field's type as such.

#include "System/Platform/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace Jorv::System {
class TDataSet;
class TField;
struct TFormatSettings;
}

namespace Jorv::Data {

enum class TExportCellKind : quint8 { Empty, Integer, Real, Date, Time, DateTime, Text, Blob };

struct TExportCell
{
    TExportCellKind Kind = TExportCellKind::Empty;
    qint64 Integer = 0;
    double Real = 0;
    System::TDateTime DateTime = 0;
    QString Text;     // Text; for Integer its digits
    QByteArray Bytes; // Blob
};

// NULL is Empty. A date or time field whose stored value is one reads as a date;
// anything stored outside the field's type reads by its storage class.
TExportCell ExportCellOf(System::TField *Field);

// SQLite's name of the class the current value is stored in: "integer", "real",
// "text", "blob" or "null".
QString ExportStorageClassName(System::TField *Field);

// The same date in the invariant forms of ISO 8601 ("2024-01-31", "10:20:30",
// "2024-01-31T10:20:30"), milliseconds only when there are some.
QString ExportIsoDateTime(System::TDateTime Value, TExportCellKind Kind);

// A number format of a spreadsheet (the Excel codes that ODS styles are read from
// too) for the user's short date format, long time format, or both.
QString SpreadsheetDateFormat(const System::TFormatSettings &Settings, TExportCellKind Kind);

// Every column of the result: the data fields, hidden ones too, without the row
// numbers and the key columns the dataset adds itself.
QStringList ExportAllColumnNames(System::TDataSet *DataSet);

// The stored value as text: integers and reals as SQLite writes them, BLOBs in hex.
QString ExportStoredText(System::TField *Field);
// The text the grid shows for the cell.
QString ExportDisplayText(System::TField *Field);
// Whether the grid aligns the column's cells to the right.
bool ExportIsNumberField(System::TField *Field);

// Copies a file made beside the export (a workbook, a package) into the export's
// stream a chunk at a time; a write that fails raises with the device's error.
void CopyMadeFile(const QString &FileName, QIODevice &Stream);

} // namespace Jorv::Data
