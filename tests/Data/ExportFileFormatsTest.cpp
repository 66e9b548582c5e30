// The XLSX, ODS, XML and HTML writers over a query on a file the sqlite3 shell made,
// judged by outside readers: openpyxl, odfpy, xmllint, xsltproc and Python's
// html.parser, against the shell's own -csv output of the same rows.

#include "Data/ExportODS.h"
#include "Data/ExportXLSX.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Query.h"
#include "DatabaseTestSupport.h"
#include "ProgramRun.h"
#include "SQLiteOracle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::Data;
using namespace Jorv::SQLite3;
using namespace Jorv::System;
using DatabaseTestSupport::NewConnection;

namespace {

// The shell's rows of every column c as typeof(c) and c, BLOBs as hex, for the
// readers' scripts to compare each cell with by value and kind.
const char *const ShellTypedRows =
    "select typeof(id), id, typeof(i), i, typeof(r), r, typeof(s), s, typeof(d), d, typeof(b), hex(b) from t";

const char *const ValueTable =
    "create table t(id integer, i integer, r real, s text, d date, b blob);"
    "insert into t values (1, 9223372036854775807, 1.5, '<&>\"''', '2024-01-31', x'');"
    "insert into t values (2, -9223372036854775808, -2.25e-10, 'line1' || char(10) || 'line2  two', '1999-12-31',"
    " x'00ff10');"
    "insert into t values (3, 0, 3.0, 'Gr\u00fc\u00dfe \u65e5\u672c', NULL, NULL);"
    "insert into t values (4, NULL, NULL, NULL, '2024-02-29', x'41');"
    "insert into t values (5, 9007199254740992, 1e300, '', '2000-01-01', x'');";

// The comparison every spreadsheet reader makes, given its rows (lists of cell values
// in column order, None for an empty cell) and the shell's typed rows.
const char *const CompareCellsPython = R"PY(
import csv, datetime, io, json
def compare(rows, shell_csv):
    shell = list(csv.reader(io.StringIO(shell_csv)))
    faults = []
    if len(rows) != len(shell):
        faults.append('rows %d, shell %d' % (len(rows), len(shell)))
    for n, (row, typed) in enumerate(zip(rows, shell)):
        row = list(row) + [None] * (len(typed) // 2 - len(row))
        for c in range(len(typed) // 2):
            kind, text, cell = typed[2 * c], typed[2 * c + 1], row[c]
            ok = False
            if kind == 'null':
                ok = cell is None
            elif kind == 'integer':
                v = int(text)
                ok = (isinstance(cell, (int, float)) and not isinstance(cell, bool) and cell == v) if abs(v) <= 2**53 \
                    else cell == text
            elif kind == 'real':
                ok = isinstance(cell, float) and cell == float(text) or isinstance(cell, int) and cell == float(text)
            elif kind == 'blob':
                ok = cell == text or (text == '' and cell in (None, ''))
            elif c == 4:  # the date column: date cells
                ok = isinstance(cell, (datetime.date, datetime.datetime)) and cell.strftime('%Y-%m-%d') == text
            else:
                ok = cell == text or (text == '' and cell in (None, ''))
            if not ok:
                faults.append('row %d col %d: %s %r, cell %r' % (n + 1, c + 1, kind, text, cell))
    print(json.dumps(faults))
)PY";

// Debian's Python, which the readers' packages (python3-openpyxl, python3-odf) are for.
QString RunPython(const QString &Script, const QStringList &Arguments)
{
    const QString python =
        QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    const TProgramRun run =
        RunProgram(python, QStringList{QStringLiteral("-c"), Script} + Arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

class ExportFileFormatsTest : public testing::Test
{
protected:
    void MakeTable(const QString &Script, const QString &SQL = QStringLiteral("select * from t"))
    {
        RegisterDataSetFieldClasses();
        File = Dir.filePath(QStringLiteral("t.db"));
        const TProgramRun run = RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled), {File, Script});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        Db = NewConnection(File);
        Db->Open();
        Query = std::make_unique<TDLQuery>();
        Query->SetDatabase(Db.get());
        Query->SetSQLText(SQL);
        Query->Open();
    }

    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

    QString ShellCsv(const QString &SQL)
    {
        const TProgramRun run =
            RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled), {QStringLiteral("-csv"), File, SQL});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return QString::fromUtf8(run.Output);
    }

    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TDLQuery> Query;
};

TEST_F(ExportFileFormatsTest, XlsxCellsHoldTheShellsValuesByKind)
{
    MakeTable(QString::fromUtf8(ValueTable));
    TXLSXExporter exporter;
    exporter.SetDataSet(Query.get());
    exporter.SetIncludeBlobs(true);
    const QString xlsx = Path("t.xlsx");
    exporter.Export(xlsx);
    EXPECT_EQ(exporter.SheetCount(), 1);
    const QString faults = RunPython(
        QString::fromUtf8(CompareCellsPython) + QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = [list(r) for r in ws.iter_rows(values_only=True)]
header, rows = rows[0], rows[1:]
assert list(header) == ['id', 'i', 'r', 's', 'd', 'b'], header
assert all(ws.cell(row=n, column=5).is_date for n in range(2, len(rows) + 2) if ws.cell(row=n, column=5).value is not None)
compare(rows, sys.argv[2])
)PY"),
        {xlsx, ShellCsv(QString::fromUtf8(ShellTypedRows))});
    EXPECT_EQ(faults, QStringLiteral("[]"));
}

TEST_F(ExportFileFormatsTest, XlsxLeavesBlobsOutUnlessAsked)
{
    MakeTable(QString::fromUtf8(ValueTable), QStringLiteral("select id, b from t"));
    TXLSXExporter exporter;
    exporter.SetDataSet(Query.get());
    exporter.SetIncludeBlobs(false);
    const QString xlsx = Path("t.xlsx");
    exporter.Export(xlsx);
    EXPECT_EQ(RunPython(QStringLiteral("import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                       "print([r for r in ws.iter_rows(min_row=2, values_only=True)])\n"),
                        {xlsx}),
              QStringLiteral("[(1, None), (2, None), (3, None), (4, None), (5, None)]"));
}

// A sheet holds 1,048,576 rows: the header and 1,048,575 data rows; the rest go on.
TEST_F(ExportFileFormatsTest, XlsxGoesOnInANextSheetAfterTheLastRowASheetHolds)
{
    MakeTable(QStringLiteral("create table t(n integer);"
                             "with recursive c(n) as (select 1 union all select n + 1 from c where n < 1100000)"
                             " insert into t select n from c;"));
    TXLSXExporter exporter;
    exporter.SetDataSet(Query.get());
    const QString xlsx = Path("t.xlsx");
    exporter.Export(xlsx);
    EXPECT_EQ(exporter.SheetCount(), 2);
    EXPECT_EQ(RunPython(QStringLiteral("import sys, openpyxl\n"
                                       "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                       "a, b = wb.worksheets\n"
                                       "last = [r for r in b.iter_rows(min_row=b.max_row, values_only=True)][0][0]\n"
                                       "print(a.max_row - 1, b.max_row - 1, a.cell(2, 1).value, last)\n"),
                        {xlsx}),
              QStringLiteral("1048575 51425 1 1100000"));
}

// odfpy's reading of the first table: each cell's value by its value type, texts with
// their paragraphs joined by line breaks.
const char *const OdsRowsPython = R"PY(
import sys, datetime, zipfile
from odf.opendocument import load
from odf.table import Table, TableRow, TableCell
from odf.text import P
from odf import teletype
z = zipfile.ZipFile(sys.argv[1])
first = z.infolist()[0]
assert first.filename == 'mimetype' and first.compress_type == zipfile.ZIP_STORED, first
doc = load(sys.argv[1])
tables = doc.spreadsheet.getElementsByType(Table)
def cell_value(cell):
    kind = cell.getAttribute('valuetype')
    if kind is None:
        return None
    if kind == 'float':
        v = cell.getAttribute('value')
        return int(v) if v.lstrip('-').isdigit() else float(v)
    if kind == 'date':
        v = cell.getAttribute('datevalue')
        return datetime.datetime.fromisoformat(v) if 'T' in v else datetime.date.fromisoformat(v)
    return '\n'.join(teletype.extractText(p) for p in cell.getElementsByType(P))
def rows_of(table):
    return [[cell_value(c) for c in r.getElementsByType(TableCell)] for r in table.getElementsByType(TableRow)]
)PY";

TEST_F(ExportFileFormatsTest, OdsCellsHoldTheShellsValuesByKind)
{
    MakeTable(QString::fromUtf8(ValueTable));
    TODSExporter exporter;
    exporter.SetDataSet(Query.get());
    exporter.SetIncludeBlobs(true);
    const QString ods = Path("t.ods");
    exporter.Export(ods);
    const QString faults = RunPython(QString::fromUtf8(CompareCellsPython) + QString::fromUtf8(OdsRowsPython)
                                         + QStringLiteral("rows = rows_of(tables[0])\n"
                                                          "assert rows[0] == ['id', 'i', 'r', 's', 'd', 'b'], rows[0]\n"
                                                          "compare(rows[1:], sys.argv[2])\n"),
                                     {ods, ShellCsv(QString::fromUtf8(ShellTypedRows))});
    EXPECT_EQ(faults, QStringLiteral("[]"));
}

} // namespace
