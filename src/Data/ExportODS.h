#pragma once

// Rows as an Open Document spreadsheet (ODS): the package's XML parts written by us,
// the table streamed into a file of its own row by row, then zipped with libzip,
// "mimetype" first and stored. The values as in the XLSX export: numbers, date and
// time cells in the user's formats, text, NULL as an empty cell.

#include "Data/Export.h"

#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <memory>

namespace Jorv::Data {

class TODSExporter : public TDataSetExporter
{
public:
    // The data rows of a table below its header row, as in a workbook.
    static constexpr int RowsPerSheet = 1048575;

    TODSExporter();
    ~TODSExporter() override;

    int SheetCount() const { return FSheetCount; }

protected:
    void BeginExport(QIODevice &Stream) override;
    void WriteHeader(QIODevice &Stream) override;
    void WriteRecord(QIODevice &Stream, int RecordIndex) override;
    void EndExport(QIODevice &Stream) override;

private:
    void AddSheet();
    void WriteTextCell(const QString &Text);
    void CheckContent() const;
    void Package(QIODevice &Stream);

    std::unique_ptr<QTemporaryFile> FContent; // content.xml, as it is written
    std::unique_ptr<QXmlStreamWriter> FXml;
    int FSheetCount = 0;
    int FSheetRow = 0;
};

} // namespace Jorv::Data
