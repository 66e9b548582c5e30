/*
 * Turns characters into rows of values with two state machines, one for quoted CSV and one for
 * plain tab-separated text. The caller gets a parser from CreateFor and calls ReadValues once per
 * row until Eof is set. FBuffer carries the reading position from one call to the next, while
 * FValue gathers the current value and is emptied each time one joins the row. The last row can
 * arrive together with Eof, so its values have to be used before the caller stops.
 */
#include "Data/TextParsers.h"

#include <QCoreApplication>

// The CSV rules follow the common spreadsheet export, with a few departures that pasted
// text relies on: a lone CR ends a value but not the row, text after a closing quote is
// dropped, a double quote inside an unquoted value makes the row an error row, and
// U+0000 ends the text.

namespace Jorv::Data {

namespace {

// Room for this many values is kept from row to row, so that a row costs no allocation.
constexpr qsizetype RowCapacity = 64;

void StartRow(TVariantArray &Values)
{
    Values.clear();
    Values.reserve(RowCapacity);
}

void AppendToRow(TVariantArray &Values, qsizetype &Count, System::Variant Value)
{
    Values.append(std::move(Value));
    ++Count;
}

} // namespace

TTextParser::TTextParser(QIODevice &Stream, const System::TEncoding &Encoding)
    : FBuffer(Stream, Encoding)
{}

TTextParser::~TTextParser() = default;

std::unique_ptr<TTextParser> TTextParser::CreateFor(QChar Delimiter, QIODevice &Stream,
                                                    const System::TEncoding &Encoding)
{
    if (Delimiter == u'\t')
        return std::make_unique<TTSVParser>(Stream, Encoding);
    auto parser = std::make_unique<TCSVParser>(Stream, Encoding);
    parser->SetDelimiter(Delimiter);
    return parser;
}

void TCSVParser::ReadValues(TVariantArray &Values)
{
    enum State { RowStart, AfterDelimiter, Quoted, Unquoted, AfterQuote };
    FEof = false;
    FLastError.clear();
    StartRow(Values);
    qsizetype count = 0;
    State state = RowStart;
    bool rowDone = false;
    bool failed = false;
    FValue.Clear();

    // Tests the state before changing it, because an empty value is NULL only if no quote was
    // opened: a,,"" gives a, NULL and the empty text.
    auto endValue = [&](State next) {
        if (FValue.Length() == 0 && (state == RowStart || state == AfterDelimiter))
            AppendToRow(Values, count, System::Variant::Null());
        else
            AppendToRow(Values, count, FValue.ToString());
        FValue.Clear();
        state = next;
    };

    QChar c;
    while (!(rowDone && count > 0)) {
        if (!FBuffer.GetChar(c) || c.unicode() == 0) {
            FEof = true;
            break;
        }
        if (c == u'\n') {
            if (state == Quoted) {
                FValue.AppendChar(c);
            } else {
                // In a CR LF pair the CR has already ended the value and set RowStart, so the LF
                // adds nothing. With count at 0 the line is blank and becomes a row of one NULL.
                if (state != RowStart || count == 0)
                    endValue(RowStart);
                rowDone = true;
            }
        } else if (c == u'\r') {
            if (state == Quoted)
                FValue.AppendChar(c);
            else if (state != RowStart || count == 0)
                endValue(RowStart);
        } else if (c == u'"') {
            switch (state) {
            case RowStart:
            case AfterDelimiter: FValue.Clear(); state = Quoted; break;
            case Quoted: state = AfterQuote; break;
            // Reading still goes on to the end of the row, so that the next call starts at a fresh
            // one.
            case Unquoted: failed = true; break;
            // The quote before this one was the first of a doubled pair, not the closing one:
            // "a""b" gives a"b.
            case AfterQuote: FValue.AppendChar(c); state = Quoted; break;
            }
        } else if (c == FDelimiter && state != Quoted) {
            endValue(AfterDelimiter);
        } else if (state == AfterQuote) {
            // Text after a closing quote is dropped.
        } else {
            FValue.AppendChar(c);
            if (state != Quoted)
                state = Unquoted;
        }
    }
    // Serves text that ends without a line break. A trailing delimiter still owes a value, so "a,"
    // gives a and NULL.
    if (state != RowStart)
        endValue(RowStart);
    if (failed) {
        Values.clear();
        FLastError = QCoreApplication::translate("Stelvane", "CSV parser error: unexpected double-quote character.");
    }
}

TTSVParser::TTSVParser(QIODevice &Stream, const System::TEncoding &Encoding)
    : TTextParser(Stream, Encoding)
{
    FDelimiter = u'\t';
}

void TTSVParser::ReadValues(TVariantArray &Values)
{
    enum State { RowStart, AfterTab, InValue };
    FEof = false;
    StartRow(Values);
    qsizetype count = 0;
    State state = RowStart;
    bool rowDone = false;
    FValue.Clear();

    auto value = [&](State next) {
        AppendToRow(Values, count, FValue.ToString());
        FValue.Clear();
        state = next;
    };

    QChar c;
    while (!(rowDone && count > 0)) {
        if (!FBuffer.GetChar(c)) {
            FEof = true;
            break;
        }
        // A blank line sets rowDone while count is 0 and is skipped. Without this reset the first
        // tab after it would end the row, and a TAB b would give a alone.
        rowDone = false;
        if (c == u'\t') {
            value(AfterTab);
        } else if (c == u'\n') {
            if (state != RowStart)
                value(RowStart);
            rowDone = true;
        } else if (c == u'\r') {
            value(RowStart);
        } else {
            FValue.AppendChar(c);
            state = InValue;
        }
    }
    if (FEof && state != RowStart)
        value(RowStart);
}

} // namespace Jorv::Data
