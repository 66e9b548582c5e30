// The XLSX, ODS, XML and HTML writers over a query on a file the sqlite3 shell made,
// judged by outside readers: openpyxl, odfpy, xmllint, xsltproc and Python's
// html.parser, against the shell's own -csv output of the same rows.

#include "Data/ExportHTML.h"
#include "Data/ExportODS.h"
#include "Data/ExportXML.h"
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

// The extremes a writer can get wrong: both ends of the 64-bit integers, 2^53 (9007199254740992),
// a very small and a very large real, a whole real, markup characters, a line break, two spaces in
// a row and non-ASCII text. NULL, '' and x'' all occur, because they must not be confused where a
// format can tell them apart.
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
    // The fixed path comes first because a python3 found earlier on the search path may lack the
    // distribution's packages; the search path is the fallback.
    const QString python =
        QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    // After -c the script's own arguments start at sys.argv[1], which is where the scripts expect
    // the exported file.
    const TProgramRun run =
        RunProgram(python, QStringList{QStringLiteral("-c"), Script} + Arguments);
    // An assert that fails in a script ends Python with a non-zero code, and its traceback becomes
    // the message here.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // print() ends its output with a line break; without trimming, no result would equal "[]".
    return QString::fromUtf8(run.Output).trimmed();
}

class ExportFileFormatsTest : public testing::Test
{
protected:
    // Makes the file with the shell, then opens a connection and a query on it. A test calls this
    // first, since File, Db and Query are empty until then. ASSERT_EQ needs a function that
    // returns void, so the results are left in the fixture's fields.
    void MakeTable(const QString &Script, const QString &SQL = QStringLiteral("select * from t"))
    {
        RegisterDataSetFieldClasses();
        File = Dir.filePath(QStringLiteral("t.db"));
        const TProgramRun run = RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled), {File, Script});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        // The connection is made after the shell process has ended, so the table is complete on
        // disk when the query opens.
        Db = NewConnection(File);
        Db->Open();
        Query = std::make_unique<TDLQuery>();
        Query->SetDatabase(Db.get());
        Query->SetSQLText(SQL);
        Query->Open();
    }

    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

    // Runs SQL on the fixture's file and returns CSV without a header row, so its first row is the
    // first data row. The scripts take the exporter's header off before they compare, and then
    // pair the rows by position.
    QString ShellCsv(const QString &SQL)
    {
        const TProgramRun run =
            RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled), {QStringLiteral("-csv"), File, SQL});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return QString::fromUtf8(run.Output);
    }

    // Members are destroyed from last to first: the query goes before the database it was given,
    // and the database before the directory that holds its file is removed.
    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TDLQuery> Query;
};

TEST_F(ExportFileFormatsTest, XlsxCellsHoldTheShellsValuesByKind)
{
    // The comparison takes integers up to 2^53 as numeric cells and larger ones as text cells:
    // 9007199254740992 must be a number, 9223372036854775807 a string. A spreadsheet number is a
    // double and could not hold the second exactly.
    MakeTable(QString::fromUtf8(ValueTable));
    TXLSXExporter exporter;
    exporter.SetDataSet(Query.get());
    // BLOB cells are compared with the shell's hex(), so x'00ff10' has to come out as the text
    // 00FF10, in capitals; an empty BLOB may be an empty cell.
    exporter.SetIncludeBlobs(true);
    const QString xlsx = Path("t.xlsx");
    exporter.Export(xlsx);
    EXPECT_EQ(exporter.SheetCount(), 1);
    // The first part defines compare() and the second part calls it, so the order of the two
    // matters. Column 5 is checked for a date format as well as a value, because a workbook stores
    // a date as a number that only its format makes a date.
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
    // The script prints its list of faults as JSON, so a failure names the row, the column and
    // both values, and an empty list means that the rows agree.
    EXPECT_EQ(faults, QStringLiteral("[]"));
}

TEST_F(ExportFileFormatsTest, XlsxLeavesBlobsOutUnlessAsked)
{
    // The rows hold an empty BLOB, a NULL and BLOBs with bytes, and with BLOBs left out they must
    // look alike.
    MakeTable(QString::fromUtf8(ValueTable), QStringLiteral("select id, b from t"));
    TXLSXExporter exporter;
    exporter.SetDataSet(Query.get());
    exporter.SetIncludeBlobs(false);
    const QString xlsx = Path("t.xlsx");
    exporter.Export(xlsx);
    // The column itself stays: a row is still a pair, with None in second place. min_row=2 passes
    // over the header.
    EXPECT_EQ(RunPython(QStringLiteral("import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                       "print([r for r in ws.iter_rows(min_row=2, values_only=True)])\n"),
                        {xlsx}),
              QStringLiteral("[(1, None), (2, None), (3, None), (4, None), (5, None)]"));
}

// A sheet holds 1,048,576 rows: the header and 1,048,575 data rows; the rest go on.
TEST_F(ExportFileFormatsTest, XlsxGoesOnInANextSheetAfterTheLastRowASheetHolds)
{
    // 1,100,000 rows are 1,048,575 on the first sheet and 51,425 on the second. The values count
    // up from 1, so a row lost or doubled at the border shows in the counts or in the last value.
    MakeTable(QStringLiteral("create table t(n integer);"
                             "with recursive c(n) as (select 1 union all select n + 1 from c where n < 1100000)"
                             " insert into t select n from c;"));
    TXLSXExporter exporter;
    exporter.SetDataSet(Query.get());
    const QString xlsx = Path("t.xlsx");
    exporter.Export(xlsx);
    EXPECT_EQ(exporter.SheetCount(), 2);
    // read_only makes openpyxl stream the rows instead of building an object for each cell.
    // Unpacking into a, b fails unless there are exactly two sheets. Both counts take one row off,
    // so the second sheet has to repeat the header: its 51,425 data rows end at row 51,426.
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
    // Same table and same comparison as for XLSX, with cells typed by their ODS value type. A
    // whole real such as 3.0 may be written as "3", which the reader turns into an int; the
    // comparison accepts that for a real.
    MakeTable(QString::fromUtf8(ValueTable));
    TODSExporter exporter;
    exporter.SetDataSet(Query.get());
    exporter.SetIncludeBlobs(true);
    const QString ods = Path("t.ods");
    exporter.Export(ods);
    // The three parts build on each other: compare(), then the code that opens the file and fills
    // tables, then the lines that use both. The middle part also checks that "mimetype" is the
    // first entry of the archive and is stored uncompressed, since an OpenDocument package is
    // recognised by it.
    const QString faults = RunPython(QString::fromUtf8(CompareCellsPython) + QString::fromUtf8(OdsRowsPython)
                                         + QStringLiteral("rows = rows_of(tables[0])\n"
                                                          "assert rows[0] == ['id', 'i', 'r', 's', 'd', 'b'], rows[0]\n"
                                                          "compare(rows[1:], sys.argv[2])\n"),
                                     {ods, ShellCsv(QString::fromUtf8(ShellTypedRows))});
    EXPECT_EQ(faults, QStringLiteral("[]"));
}

// Python's html.parser: the texts of every th and td, row by row.
const char *const HtmlCellsPython = R"PY(
import sys, json
from html.parser import HTMLParser
class Cells(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr':
            self.rows.append([])
        elif tag in ('td', 'th'):
            self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
def html_rows(path):
    p = Cells()
    with open(path, encoding='utf-8') as f:
        p.feed(f.read())
    return p.rows
)PY";

// The shell's text of each cell as the data exports write stored values: reals
// compared as numbers, the rest as the same text.
const char *const CompareTextsPython = R"PY(
import csv, io, json
def compare_texts(rows, shell_csv, classes=None):
    shell = list(csv.reader(io.StringIO(shell_csv)))
    faults = []
    if len(rows) != len(shell):
        faults.append('rows %d, shell %d' % (len(rows), len(shell)))
    for n, (row, typed) in enumerate(zip(rows, shell)):
        for c in range(len(typed) // 2):
            kind, text = typed[2 * c], typed[2 * c + 1]
            cell = row[c] if c < len(row) else None
            ok = float(cell) == float(text) if kind == 'real' else cell == text
            if classes is not None and classes[n][c] != kind:
                ok = False
            if not ok:
                faults.append('row %d col %d: %s %r, cell %r' % (n + 1, c + 1, kind, text, cell))
    print(json.dumps(faults))
)PY";

// Runs a command-line tool and returns its exit code, so that a caller can stop the test on it
// with ASSERT_EQ. Output receives the standard output and may be null when the exit code is
// enough.
int RunTool(const QString &Program, const QStringList &Arguments, QByteArray *Output = nullptr)
{
    const TProgramRun run = RunProgram(Program, Arguments);
    // The caller's own check sees a bare number; this one adds the program's name and its error
    // output.
    EXPECT_EQ(run.ExitCode, 0) << Program.toStdString() << ": " << run.Errors.toStdString();
    if (Output)
        *Output = run.Output;
    return run.ExitCode;
}

TEST_F(ExportFileFormatsTest, DataXmlHoldsEveryColumnsTypeAndEachValuesClass)
{
    // An XML cell has no way to show NULL in its text, so the value's class carries it: s is NULL
    // in row 4 and '' in row 5, both empty text, but their classes must be "null" and "text". The
    // class names are those of SQLite's typeof().
    MakeTable(QString::fromUtf8(ValueTable));
    TXMLExporter exporter;
    exporter.SetDataSet(Query.get());
    exporter.SetSource(QStringLiteral("t"));
    const QString xml = Path("t.xml");
    exporter.Export(xml);
    // A parse with --noout prints no document; it tests that the file is well-formed before Python
    // is asked to read it.
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml}), 0);
    // Reals are compared as numbers, so 1E300 and 1.0e+300 count as equal; other values must match
    // the shell's text exactly. The declared types are compared in lower case.
    const QString faults = RunPython(
        QString::fromUtf8(CompareTextsPython) + QStringLiteral(R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'data' and root.get('source') == 't', root.attrib
types = [(c.get('name'), c.get('type')) for c in root.find('columns')]
assert [(n, t.lower()) for n, t in types] == [('id', 'integer'), ('i', 'integer'), ('r', 'real'), ('s', 'text'), ('d', 'date'), ('b', 'blob')], types
rows = [[v.text or '' for v in r] for r in root.find('rows')]
classes = [[v.get('class') for v in r] for r in root.find('rows')]
compare_texts(rows, sys.argv[2], classes)
)PY"),
        {xml, ShellCsv(QString::fromUtf8(ShellTypedRows))});
    EXPECT_EQ(faults, QStringLiteral("[]"));
}

// The stylesheet renders the formatted document's cells unchanged; texts show as stored.
TEST_F(ExportFileFormatsTest, FormattedXmlRendersThroughItsStylesheet)
{
    // The document is exported and its stylesheet written beside it; xsltproc renders the pair,
    // and the cells of the rendered table are compared with those of the XML.
    MakeTable(QString::fromUtf8(ValueTable));
    TXMLExporter exporter;
    exporter.SetDataSet(Query.get());
    exporter.SetContent(TXMLExporter::TContent::Formatted);
    const QString xml = Path("t.xml");
    // The stylesheet's name is the document's with another extension: t.xml gives t.xsl in the
    // same directory.
    const QString xsl = TXMLExporter::StylesheetFileFor(xml);
    EXPECT_EQ(xsl, Path("t.xsl"));
    // The name is given without a directory, so the reference is resolved beside the XML file,
    // where WriteStylesheet puts the stylesheet below.
    exporter.SetStylesheetName(QStringLiteral("t.xsl"));
    exporter.Export(xml);
    TXMLExporter::WriteStylesheet(xsl);
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml}), 0);
    QByteArray html;
    // xsltproc gets just the document and so has to find the stylesheet through the reference
    // inside it. Both files must exist by now.
    ASSERT_EQ(RunTool(QStringLiteral("xsltproc"), {xml}, &html), 0);
    // html_rows() reads from a path, so the captured output goes to a file first, closed before
    // Python opens it so that its bytes are flushed.
    QFile rendered(Path("rendered.html"));
    ASSERT_TRUE(rendered.open(QIODevice::WriteOnly));
    rendered.write(html);
    rendered.close();
    // sys and json are imported by the part in front. The first rendered row must be the captions
    // and the others the document's cells; what is printed is the fourth column, s, for the check
    // against the stored texts.
    const QString result = RunPython(QString::fromUtf8(HtmlCellsPython) + QStringLiteral(R"PY(
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
cells = [[c.text or '' for c in r] for r in root.find('rows')]
captions = [c.get('caption') for c in root.find('columns')]
shown = html_rows(sys.argv[2])
assert shown[0] == captions, (shown[0], captions)
assert shown[1:] == cells, (shown[1:], cells)
print(json.dumps([r[3] for r in shown[1:]]))
)PY"),
                                     {xml, rendered.fileName()});
    EXPECT_EQ(result, QStringLiteral(R"(["<&>\"'", "line1\nline2  two", "Gr\u00fc\u00dfe \u65e5\u672c", "", ""])"));
}

TEST_F(ExportFileFormatsTest, HtmlCellsAreTheTextsUnchanged)
{
    MakeTable(QString::fromUtf8(ValueTable));
    // Both kinds of content are exported from the same open query to the same path, so the second
    // pass also shows that an export can be repeated and replaces the earlier file.
    for (const THTMLExporter::TContent content : {THTMLExporter::TContent::Data, THTMLExporter::TContent::Styled}) {
        SCOPED_TRACE(content == THTMLExporter::TContent::Data ? "data" : "styled");
        THTMLExporter exporter;
        exporter.SetDataSet(Query.get());
        exporter.SetContent(content);
        // A source with markup characters: written to the page unescaped, "<1>" would not get
        // through the XML parse below.
        exporter.SetSource(QStringLiteral("t <1>"));
        const QString html = Path("t.html");
        exporter.Export(html);
        // The page has to pass both parsers of xmllint, the strict XML one here and the HTML one
        // next.
        EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), html}), 0);
        EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), html}), 0);
        // A data page is compared cell by cell with the shell's stored values. For a styled page
        // the script prints just the text column s, the one whose content is expected to be the
        // same in both kinds.
        const QString script = content == THTMLExporter::TContent::Data
                                   ? QStringLiteral("rows = html_rows(sys.argv[1])\n"
                                                    "assert rows[0] == ['id', 'i', 'r', 's', 'd', 'b'], rows[0]\n"
                                                    "compare_texts(rows[1:], sys.argv[2])\n")
                                   : QStringLiteral("rows = html_rows(sys.argv[1])\n"
                                                    "assert rows[0] == ['id', 'i', 'r', 's', 'd', 'b'], rows[0]\n"
                                                    "print(json.dumps([r[3] for r in rows[1:]]))\n");
        // Both scripts get the shell's rows as a second argument, though the styled one does not
        // read it. No classes are passed to compare_texts, so a NULL passes as an empty cell.
        const QString result =
            RunPython(QString::fromUtf8(HtmlCellsPython) + QString::fromUtf8(CompareTextsPython) + script,
                      {html, ShellCsv(QString::fromUtf8(ShellTypedRows))});
        if (content == THTMLExporter::TContent::Data)
            EXPECT_EQ(result, QStringLiteral("[]"));
        else
            EXPECT_EQ(result, QStringLiteral(R"(["<&>\"'", "line1\nline2  two", "Gr\u00fc\u00dfe \u65e5\u672c", "", ""])"));
    }
}

} // namespace
