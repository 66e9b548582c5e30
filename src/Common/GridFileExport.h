#pragma once

// The grid's file exports: the options form of the format, then the rows written into
// the file with the operation panel's progress and Stop. A stopped or failed export
// leaves no file behind.

#include <QString>
#include <QStringList>

#include <functional>

namespace Jorv::Data {
class TDataSetExporter;
}

namespace Jorv::Controls {
class TJorvDBGrid;
}

namespace Stelvane {

enum class TGridExportFormat { CSV, TSV, JSON, XLSX, ODS, XML, HTML };

// The actions of the grid popups' Export sub-menu, in menu order.
inline constexpr const char *GridExportActionNames[] = {"acExportToCSV", "acExportToTSV", "acExportToJSON",
                                                     "acExportToExcel",
                                                     "acExportToODS",
                                                     "acExportToXML",
                                                     "acExportToHTML"};

// The selected rows, or every row when at most one is selected. Asks for the file
// and the format's choices first; nothing happens when the user cancels.
void ExportGridRows(Jorv::Controls::TJorvDBGrid *Grid, TGridExportFormat Format);

struct TExportFileResult
{
    bool Written = false;
    bool Stopped = false;
    QString Failure; // the error, with the file's name where the system gave it
};

// The run behind the commands: the rows into FileName, then WriteBesideFiles (may be
// empty). Continue hears the rows written so far and stops the run by answering
// false. Unless the run ends well, FileName and BesideFiles are removed.
TExportFileResult WriteExportFile(Jorv::Data::TDataSetExporter &Exporter, const QString &FileName,
                                  const QStringList &BesideFiles, const std::function<void()> &WriteBesideFiles,
                                  const std::function<bool(qint64 Rows)> &Continue);

} // namespace Stelvane
