/*
 * Checks the parsers that split delimited text into values, and the functions that guess a text's
 * delimiter and decimal separator. Table cases go through ParseRows, which lets the delimiter
 * choose the parser and flattens each row to one string, so that NULL, empty text and an error
 * stay apart. Two further tests drive the CSV parser directly and compare its rows with Python's
 * csv reader and with the JSON that comes with csv-spectrum. The detection tests wrap literal
 * bytes in a buffer and check the character returned.
 */
#include "Data/TextDetection.h"
#include "Data/TextParsers.h"

#include "BuildTree.h"
#include "ProgramRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Jorv::Data;
using Jorv::System::TEncoding;
using Jorv::System::Variant;

namespace {

// One row as text: values joined by "|", NULL as "<null>"; an error row as "!" and the
// parser's error.
QString RowText(const TVariantArray &values, const TTextParser &parser)
{
    // An error leaves the row without values, so both conditions together mark an error row.
    // Otherwise a,,"",b gives a|<null>||b, where the unquoted and the quoted empty value can be
    // told apart.
    if (values.isEmpty() && !parser.LastError().isEmpty())
        return QStringLiteral("!") + parser.LastError();
    QStringList texts;
    for (const Variant &v : values)
        texts << (v.IsNull() ? QStringLiteral("<null>") : v.AsString());
    return texts.join(u'|');
}

// Reads until the parser reports its end and returns one string per row. An EEncodingError from
// the parser is not caught, which DecodingErrorsReachTheCaller depends on.
QStringList ParseRows(const QByteArray &bytes, QChar delimiter,
                      const TEncoding &encoding = TEncoding::UTF8())
{
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    // The parser reads from the stream as it goes; being declared later, it is destroyed before
    // it.
    std::unique_ptr<TTextParser> parser = TTextParser::CreateFor(delimiter, stream, encoding);
    QStringList rows;
    TVariantArray values;
    // The bound ends the test with a wrong result, rather than a hang, if a parser fails to reach
    // its end.
    for (int guard = 0; guard < 100000; ++guard) {
        parser->ReadValues(values);
        // No values, no error and the end reached means that there was no further row. With an
        // error set it is a bad last row and must be kept.
        if (values.isEmpty() && parser->Eof() && parser->LastError().isEmpty())
            break;
        rows << RowText(values, *parser);
        // Tested again after storing, because a last row without a line break, such as a,b,
        // arrives together with the end.
        if (parser->Eof())
            break;
    }
    return rows;
}

} // namespace

struct TParseCase
{
    const char *name;
    QChar delimiter;
    QByteArray text;
    // In the form RowText gives: values joined by a bar, <null> for NULL, and an exclamation mark
    // before an error.
    QStringList rows;
};

class TextParserRows : public ::testing::TestWithParam<TParseCase>
{};

TEST_P(TextParserRows, SplitAsTheRulesSay)
{
    EXPECT_EQ(ParseRows(GetParam().text, GetParam().delimiter), GetParam().rows);
}

// The two formats differ on purpose. In CSV a blank line is one NULL, quotes group text, and a
// lone CR ends the value but not the row, so a, CR, b,c is one row of three. With tabs quotes are
// ordinary characters, an empty value is empty text, and a blank line is skipped if it ends in LF
// but gives one empty text if it ends in CR LF. The NUL case passes its length, 8, since the
// literal would otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextParserRows,
    ::testing::Values(
        TParseCase{"CsvNullVersusQuotedEmpty", u',', "a,,\"\",b\n", {"a|<null>||b"}},
        TParseCase{"CsvQuotedDelimitersBreaksAndQuotes", u',', "\"x,y\",\"l1\r\nl2\",\"say \"\"hi\"\"\"\n",
                   {"x,y|l1\r\nl2|say \"hi\""}},
        TParseCase{"CsvTextAfterClosingQuoteDropped", u',', "\"ab\"x,c\n", {"ab|c"}},
        TParseCase{"CsvStrayQuoteMakesAnErrorRow", u',', "1,2\n3,a\"b\n4,5\n",
                   {"1|2", "!CSV parser error: unexpected double-quote character.", "4|5"}},
        TParseCase{"CsvBlankLineIsOneNull", u',', "a\n\nb\n", {"a", "<null>", "b"}},
        TParseCase{"CsvTrailingDelimiterGivesNull", u',', "a,\n", {"a|<null>"}},
        TParseCase{"CsvUnterminatedQuoteTakesWhatWasRead", u',', "a,\"open", {"a|open"}},
        TParseCase{"CsvLoneCrJoinsTheNextLine", u',', "a\rb,c\nd\n", {"a|b|c", "d"}},
        TParseCase{"CsvCrLfEndsTheRow", u',', "a,b\r\nc\r\n", {"a|b", "c"}},
        TParseCase{"CsvNulEndsTheText", u',', QByteArray("a,b\nc\0d\n", 8), {"a|b", "c"}},
        TParseCase{"CsvSemicolon", u';', "a;b,c\n", {"a|b,c"}},
        TParseCase{"CsvNoFinalBreak", u',', "a,b", {"a|b"}},
        TParseCase{"TsvEmptyBetweenTabs", u'\t', "a\t\tb\n", {"a||b"}},
        TParseCase{"TsvBlankCrLfIsOneEmptyText", u'\t', "a\r\n\r\nb\n", {"a", "", "b"}},
        TParseCase{"TsvBlankLfIsSkipped", u'\t', "a\n\nb\n", {"a", "b"}},
        TParseCase{"TsvQuotesAreOrdinary", u'\t', "\"a\"\tb\"\n", {"\"a\"|b\""}},
        TParseCase{"TsvLastValueWithoutBreak", u'\t', "a\tb", {"a|b"}}),
    [](const ::testing::TestParamInfo<TParseCase> &info) { return std::string(info.param.name); });

// One value of 1000 characters followed by 200 short ones gives a row of 201 values. Both parsers
// must return it uncut, and the tab text has no final line break.
TEST(TextParserRows, LongValuesAndWideRowsAreReadWhole)
{
    const QString longValue(1000, u'v');
    QStringList values;
    for (int i = 0; i < 200; ++i)
        values << QString::number(i);
    const QStringList csv = ParseRows((longValue + u',' + values.join(u',') + u'\n').toUtf8(), u',');
    ASSERT_EQ(csv.size(), 1);
    EXPECT_EQ(csv.at(0), longValue + u'|' + values.join(u'|'));
    const QStringList tsv = ParseRows((longValue + u'\t' + values.join(u'\t')).toUtf8(), u'\t');
    EXPECT_EQ(tsv, csv);
}

TEST(TextParserRows, DecodingErrorsReachTheCaller)
{
    // FF is not valid UTF-8. It must surface as an exception and not as an error row, which is for
    // faults in the quoting.
    EXPECT_THROW(ParseRows(QByteArray("a,b\nc\xFF\n"), u','), Jorv::System::EEncodingError);
}

// Python's csv module writes files of every awkward shape; its reader is the oracle for
// the rows (NULL read as "", as Python knows no NULL).
TEST(TextParserPythonOracle, RowsEqualPythonsCsvReader)
{
    const QString python = QStringLiteral("python3");
    const char *script = R"PY(
import csv, io, json, sys
rows = [
    ['plain', 'with,comma', 'with "quotes"', 'line\nbreak', 'cr\r\nlf', ''],
    ['x' * 300, '', 'last empty', ''],
    [str(i) for i in range(80)],
    ['semi;colon', 'tab\there', '"lead', 'trail"', "it's", 'ünïcödé €'],
]
out = {}
for name, delim in (('comma', ','), ('semicolon', ';'), ('tab', '\t')):
    buf = io.StringIO(newline='')
    csv.writer(buf, delimiter=delim, lineterminator='\r\n', quoting=csv.QUOTE_MINIMAL).writerows(rows)
    text = buf.getvalue()
    back = list(csv.reader(io.StringIO(text, newline=''), delimiter=delim))
    out[name] = {'text': text, 'rows': back}
sys.stdout.write(json.dumps(out))
)PY";
    const TProgramRun run = RunProgram(python, {QStringLiteral("-c"), QString::fromUtf8(script)});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QJsonObject cases = QJsonDocument::fromJson(run.Output).object();
    // Makes sure that no case is missing; the choice of delimiter below also takes any name other
    // than the first two for the tab.
    ASSERT_EQ(cases.size(), 3);
    for (const QString &name : cases.keys()) {
        const QJsonObject c = cases.value(name).toObject();
        const QChar delimiter = name == u"comma" ? u',' : name == u"semicolon" ? u';' : u'\t';
        QStringList expected;
        for (const QJsonValue &row : c.value(u"rows").toArray()) {
            QStringList values;
            for (const QJsonValue &v : row.toArray())
                values << v.toString();
            expected << values.join(u'|');
        }
        // The CSV parser is used for every delimiter here: Python quotes TABs too.
        QBuffer stream;
        const QByteArray bytes = c.value(u"text").toString().toUtf8();
        stream.setData(bytes);
        stream.open(QIODevice::ReadOnly);
        TCSVParser parser(stream, TEncoding::UTF8());
        parser.SetDelimiter(delimiter);
        QStringList actual;
        TVariantArray values;
        for (;;) {
            parser.ReadValues(values);
            // Python ends each record with CR LF, so the last row is complete before the end is
            // reported. An error row met earlier would be added as an empty string and fail the
            // comparison.
            if (values.isEmpty() && parser.Eof())
                break;
            QStringList texts;
            for (const Variant &v : values)
                texts << (v.IsNull() ? QString() : v.AsString());
            actual << texts.join(u'|');
        }
        EXPECT_EQ(actual, expected) << name.toStdString();
    }
}

namespace {

// The encoding is passed by address because the function also accepts a null pointer, tested in
// NoEncodingGivesNul.
QChar Delimiter(const QByteArray &text)
{
    QBuffer stream;
    stream.setData(text);
    stream.open(QIODevice::ReadOnly);
    return DetectDelimiter(stream, &TEncoding::UTF8());
}

// skipFirst leaves the first line, normally the header, out of the count.
QChar Decimal(const QByteArray &text, QChar delimiter, bool skipFirst)
{
    QBuffer stream;
    stream.setData(text);
    stream.open(QIODevice::ReadOnly);
    return DetectDecimalSeparator(stream, &TEncoding::UTF8(), delimiter, skipFirst);
}

} // namespace

struct TDelimiterCase
{
    const char *name;
    QByteArray text;
    // QChar(0) stands for no delimiter found.
    QChar expected;
};

class DetectDelimiterCases : public ::testing::TestWithParam<TDelimiterCase>
{};

TEST_P(DetectDelimiterCases, PickTheMostConsistentCandidate)
{
    EXPECT_EQ(Delimiter(GetParam().text), GetParam().expected);
}

// What counts is how evenly a candidate splits the lines, not how often it occurs: in
// UnevenCommasOtherCandidateWins the commas number 4, 0, 3 and 0 per line, so the single bar on
// each line wins. Where tab and comma are equally even, the comma is chosen. A single line offers
// nothing to compare and gives NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectDelimiterCases,
    ::testing::Values(
        TDelimiterCase{"SemicolonsWithCommasInValues", "a;b,1;c\nd;e,2;f\ng;h,3;i\nj;k;l\n", u';'},
        // Without a delimiter every row is one value, which ";" (tried next) then scores.
        TDelimiterCase{"UnevenCommasFallToOneColumn", "a,b,c,d,e,f\ng\nh,i,j,k,l\nm\n", u';'},
        TDelimiterCase{"UnevenCommasOtherCandidateWins", "a,b,c,d,e|1\nf|2\ng,h,i,j|3\nk|4\n", u'|'},
        TDelimiterCase{"OneLine", "a,b,c\n", QChar(0)},
        TDelimiterCase{"TabsWithEvenCommasStillComma", "a\tb,c\nd\te,f\ng\th,i\n", u','},
        TDelimiterCase{"Tabs", "a\tb\tc\nd\te\tf\ng\th\ti\n", u'\t'},
        // "x" would score 3; never tried, it leaves "," with one column.
        TDelimiterCase{"LettersNeverTried", "axbxc\ndxexf\ngxhxi\n", u','}),
    [](const ::testing::TestParamInfo<TDelimiterCase> &info) { return std::string(info.param.name); });

TEST(DetectDelimiterCases, NoEncodingGivesNul)
{
    QBuffer stream;
    stream.setData("a;b\nc;d\ne;f\n");
    stream.open(QIODevice::ReadOnly);
    EXPECT_EQ(DetectDelimiter(stream, nullptr), QChar(0));
}

TEST(DetectDelimiterCases, SampleCutInsideACharacterStillDetects)
{
    // 200,000 bytes end in the middle of a two-byte character.
    QByteArray text;
    while (text.size() < 210000)
        text.append("é;b;c\n");
    // Puts the first byte of a two-byte character at offset 199,999 and keeps the length. Rows are
    // 7 bytes long, so 28,571 of them fill 199,997 bytes, and the byte replaced is the first
    // semicolon of the next row. The sample thus ends in a broken character and a cut-off row, and
    // neither may upset the result.
    text = text.left(200000 - 1) + "\xC3" + text.mid(200000);
    EXPECT_EQ(Delimiter(text), u';');
}

struct TDecimalCase
{
    const char *name;
    QByteArray text;
    QChar delimiter;
    QChar expected;
};

class DetectDecimalCases : public ::testing::TestWithParam<TDecimalCase>
{};

TEST_P(DetectDecimalCases, CountWhichSeparatorReadsMoreNumbers)
{
    // The first line is skipped in these cases, so each text starts with one that must not count.
    EXPECT_EQ(Decimal(GetParam().text, GetParam().delimiter, true), GetParam().expected);
}

// A number counts for the separator it can be read with: 1.234,56 works only with a decimal comma,
// 1,234.56 only with a dot. Integers read either way, and that tie goes to the comma. In
// HeaderIsSkipped the header's two dotted numbers would outvote the single 1,5 if they were
// counted. When the comma is the delimiter it cannot be the decimal separator too, so the dot is
// returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectDecimalCases,
    ::testing::Values(
        TDecimalCase{"CommaMajority", "h\n1,5\n2,25\n3.0\n", u';', u','},
        TDecimalCase{"DotMajority", "h\n1.5\n2.25\n3,0\n", u';', u'.'},
        TDecimalCase{"IntegersOnlyTie", "h\n1\n2\n3\n", u';', u','},
        TDecimalCase{"GroupedWithDecimalComma", "h\n1.234,56\n", u';', u','},
        TDecimalCase{"GroupedWithDecimalDot", "h\n1,234.56\n", u';', u'.'},
        TDecimalCase{"HeaderIsSkipped", "1.5;2.5\n1,5;2\n", u';', u','},
        TDecimalCase{"CommaDelimiterGivesDotUnread", "1,5\n2,5\n", u',', u'.'}),
    [](const ::testing::TestParamInfo<TDecimalCase> &info) { return std::string(info.param.name); });

// csv-spectrum's files with the rows each should give (objects keyed by the header).
TEST(TextParserCsvSpectrum, EveryFileGivesItsRows)
{
    const QDir dir(BuildTreePath(CSV_SPECTRUM_DIR));
    const QStringList csvs = dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // Without this count a missing or empty directory would pass, as the loop would compare
    // nothing.
    ASSERT_EQ(csvs.size(), 12) << dir.path().toStdString();
    for (const QString &name : csvs) {
        QFile csvFile(dir.filePath(name));
        QFile jsonFile(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".json")));
        ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly) && jsonFile.open(QIODevice::ReadOnly));
        TCSVParser parser(csvFile, TEncoding::UTF8());
        TVariantArray header;
        // Takes the header off the same parser, so the loop below starts at the first record.
        parser.ReadValues(header);
        QStringList actual;
        TVariantArray values;
        for (;;) {
            parser.ReadValues(values);
            if (values.isEmpty() && parser.Eof())
                break;
            QStringList texts;
            for (const Variant &v : values)
                texts << VariantToTextOrEmpty(v);
            actual << texts.join(u'|');
        }
        QStringList expected;
        for (const QJsonValue &row : QJsonDocument::fromJson(jsonFile.readAll()).array()) {
            QStringList texts;
            // JSON objects carry no column order, so the header decides in which order the values
            // are joined. A key that is absent gives an empty text.
            for (const Variant &key : header)
                texts << row.toObject().value(key.AsString()).toString();
            expected << texts.join(u'|');
        }
        EXPECT_EQ(actual, expected) << name.toStdString();
    }
}
