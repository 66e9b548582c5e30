#pragma once

// Rows as an Excel workbook (XLSX), written row by row in libxlsxwriter's constant-memory
// mode: numbers as numbers, dates and times as date cells in the user's formats, text
// as strings, NULL as an empty cell; a next sheet after the last row a sheet holds.

#include "Data/Export.h"

#include <QList>
#include <QTemporaryFile>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace Jorv::Data {

class TXLSXExporter : public TDataSetExporter
{
public:
    // The data rows of a sheet below its header row.
    static constexpr int RowsPerSheet = 1048575;

    TXLSXExporter();
    ~TXLSXExporter() override;

    int SheetCount() const { return FSheetCount; }

protected:
    void BeginExport(QIODevice &Stream) override;
    void WriteHeader(QIODevice &Stream) override;
    void WriteRecord(QIODevice &Stream, int RecordIndex) override;
    void EndExport(QIODevice &Stream) override;

private:
    void AddSheet();
    void Check(int Error, const char *Step) const;

    // The workbook is made in a file of its own, then copied into the stream.
    std::unique_ptr<QTemporaryFile> FFile;
    lxw_workbook *FWorkbook = nullptr; // Owned until closed.
    lxw_worksheet *FSheet = nullptr;   // Owned by the workbook.
    lxw_format *FDateFormat = nullptr;
    lxw_format *FTimeFormat = nullptr;
    lxw_format *FDateTimeFormat = nullptr;
    int FSheetCount = 0;
    int FSheetRow = 0;
};

} // namespace Jorv::Data
