#pragma once

// The grid's file exports: the options form of the format, then the rows written into
// the file with the operation panel's progress and Stop. A stopped or failed export
// leaves no file behind.

class QWidget;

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

} // namespace Stelvane
