/*
 * Builds an Excel workbook with libxlsxwriter in a temporary file and copies the finished file
 * into the export's stream. BeginExport opens the workbook and makes its date formats, WriteHeader
 * starts the first sheet, WriteRecord turns the current record into one row, and EndExport closes
 * and copies. FSheetRow is the next row to fill and FSheetCount numbers the sheets; AddSheet moves
 * both on. The stream gets nothing before EndExport, so an export that fails earlier has put no
 * partial workbook into it.
 */
#include "Data/ExportXLSX.h"

#include "Data/ExportCell.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/FormatSettings.h"

#include <QCoreApplication>
#include <QDir>

#include <xlsxwriter.h>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// The longest text a cell holds.
constexpr qsizetype XlsxMaxText = 32767;

QString XlsxText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

} // namespace

TXLSXExporter::TXLSXExporter() = default;

// The workbook is still open here only if EndExport did not run. It is closed before the members
// go, because FFile deletes the file that the library writes to.
TXLSXExporter::~TXLSXExporter()
{
    if (FWorkbook)
        workbook_close(FWorkbook);
}

// Error is an int because the header merely forward-declares the library's structs; the cast gives
// lxw_strerror its enum back. Step goes into the message untranslated.
void TXLSXExporter::Check(int Error, const char *Step) const
{
    if (Error != LXW_NO_ERROR)
        throw Exception(XlsxText("Cannot write the workbook (%1): %2")
                            .arg(QString::fromLatin1(Step), QString::fromUtf8(lxw_strerror(lxw_error(Error)))));
}

void TXLSXExporter::BeginExport(QIODevice &)
{
    FFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/stelvane-XXXXXX.xlsx"));
    if (!FFile->open())
        throw Exception(XlsxText("Cannot create a temporary file: %1").arg(FFile->errorString()));
    // Closing keeps the file and its name until FFile is destroyed; the library opens the path
    // itself.
    FFile->close();
    lxw_workbook_options options{};
    // In this mode the library holds just the current row, so rows must be written in rising order
    // and a finished row cannot be revisited.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray path = QFile::encodeName(FFile->fileName());
    FWorkbook = workbook_new_opt(path.constData(), &options);
    if (!FWorkbook)
        throw Exception(XlsxText("Cannot create the workbook \"%1\".").arg(FFile->fileName()));
    const TFormatSettings &settings = TFormatSettings::User();
    // Formats belong to the workbook, not to a sheet, so one set serves all the sheets and is
    // freed with the workbook.
    auto dateFormat = [&](TExportCellKind Kind) {
        lxw_format *format = workbook_add_format(FWorkbook);
        format_set_num_format(format, SpreadsheetDateFormat(settings, Kind).toUtf8().constData());
        return format;
    };
    FDateFormat = dateFormat(TExportCellKind::Date);
    FTimeFormat = dateFormat(TExportCellKind::Time);
    FDateTimeFormat = dateFormat(TExportCellKind::DateTime);
    FSheetCount = 0;
}

void TXLSXExporter::AddSheet()
{
    ++FSheetCount;
    const QByteArray name = QStringLiteral("Sheet%1").arg(FSheetCount).toUtf8();
    FSheet = workbook_add_worksheet(FWorkbook, name.constData());
    if (!FSheet)
        throw Exception(XlsxText("Cannot add sheet %1 to the workbook.").arg(FSheetCount));
    FSheetRow = 0;
    for (qsizetype i = 0; i < FFieldNames.size(); ++i)
        Check(worksheet_write_string(FSheet, 0, lxw_col_t(i), FFieldNames[i].left(XlsxMaxText).toUtf8().constData(),
                                     nullptr),
              "header");
    FSheetRow = 1;
}

void TXLSXExporter::WriteHeader(QIODevice &)
{
    AddSheet();
}

void TXLSXExporter::WriteRecord(QIODevice &, int)
{
    // Row 0 is the header, so data fills rows 1 to 1048575. When FSheetRow reaches 1048576 the
    // sheet is full, and AddSheet sets it back to 1.
    if (FSheetRow > RowsPerSheet)
        AddSheet();
    const QList<TField *> &fields = RecordFields();
    const lxw_row_t row = lxw_row_t(FSheetRow);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const lxw_col_t col = lxw_col_t(i);
        const TExportCell cell = ExportCellOf(fields[i]);
        QString text;
        // A case that writes its own cell, or leaves it empty, uses continue to go to the next
        // field; one that breaks has set text for the shared string write below.
        switch (cell.Kind) {
        case TExportCellKind::Empty:
            continue;
        case TExportCellKind::Integer:
            // A spreadsheet number is a double: an integer beyond its exact range keeps
            // its digits as text rather than changing its value.
            if (SQLite3::IsSafeInteger(cell.Integer)) {
                Check(worksheet_write_number(FSheet, row, col, double(cell.Integer), nullptr), "number");
                continue;
            }
            text = cell.Text;
            break;
        case TExportCellKind::Real:
            Check(worksheet_write_number(FSheet, row, col, cell.Real, nullptr), "number");
            continue;
        case TExportCellKind::Date:
            Check(worksheet_write_number(FSheet, row, col, cell.DateTime, FDateFormat), "date");
            continue;
        case TExportCellKind::Time:
            Check(worksheet_write_number(FSheet, row, col, cell.DateTime, FTimeFormat), "time");
            continue;
        case TExportCellKind::DateTime:
            Check(worksheet_write_number(FSheet, row, col, cell.DateTime, FDateTimeFormat), "date");
            continue;
        case TExportCellKind::Blob:
            if (!FIncludeBlobs)
                continue;
            // Two hex digits per byte: 16383 bytes give 32766 characters, the largest blob that
            // fits a cell whole.
            text = QString::fromLatin1(cell.Bytes.toHex().toUpper());
            break;
        case TExportCellKind::Text:
            text = cell.Text;
            break;
        }
        if (text.size() > XlsxMaxText) {
            // The cut is logged only if a log was supplied. FFieldNames[i] names the column, so
            // the names must stand in the same order as RecordFields().
            if (FErrorLog)
                FErrorLog->append(XlsxText("Row %1, column %2: the text was cut to %3 characters.")
                                      .arg(FRecNo + 1)
                                      .arg(FFieldNames[i])
                                      .arg(XlsxMaxText));
            text.truncate(XlsxMaxText);
        }
        Check(worksheet_write_string(FSheet, row, col, text.toUtf8().constData(), nullptr), "text");
    }
    ++FSheetRow;
}

void TXLSXExporter::EndExport(QIODevice &Stream)
{
    if (!FWorkbook)
        return;
    lxw_workbook *workbook = FWorkbook;
    // Cleared before anything can throw: workbook_close frees the workbook even when it fails, and
    // the destructor must not close it again.
    FWorkbook = nullptr;
    const lxw_error closed = workbook_close(workbook);
    // After a failure the workbook is only closed; the error that ended the run goes on.
    if (std::uncaught_exceptions() > 0)
        return;
    Check(closed, "close");
    CopyMadeFile(FFile->fileName(), Stream);
}

} // namespace Jorv::Data
