/*
 * Guesses the value delimiter and the decimal separator of a text from its beginning. Both
 * detectors pass a byte sample to ReadSampleRows, which parses it and hands each non-empty row to
 * a callback. For the delimiter, TrialScore reduces those rows to one column count for each
 * candidate, and the highest count wins. For the decimal separator, the callback counts the cells
 * that read as numbers with a comma or with a dot.
 */
#include "Data/TextDetection.h"

#include "Data/DataSetUtils.h"
#include "Data/TextParsers.h"
#include "System/Platform/FormatSettings.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <climits>

// Every trial runs the real parser over an in-memory copy of the text's beginning, so
// the guess and the import that follows agree on quoting and line breaks.

namespace Jorv::Data {

namespace {

constexpr qint64 DelimiterSampleSize = 200000;
constexpr qint64 DecimalSampleSize = 1000000;
// A trial ends after this many reads or with the byte sample, whichever comes first: rows
// averaging less than about 780 bytes leave part of the 200,000 bytes unparsed.
constexpr int RowsPerTrial = 256;

bool IsBlankRow(const TVariantArray &Values)
{
    return Values.size() == 1 && VariantToTextOrEmpty(Values.at(0)).trimmed().isEmpty();
}

// The rows of the sample, each handed to Row; a row that cannot be read counts for
// nothing, and a decoding failure ends the sample there.
template <typename RowHandler>
void ReadSampleRows(const QByteArray &Sample, QChar Delimiter, const System::TEncoding &Encoding,
                    int MaxRows, RowHandler Row)
{
    QBuffer stream;
    stream.setData(Sample);
    stream.open(QIODevice::ReadOnly);
    std::unique_ptr<TTextParser> parser = TTextParser::CreateFor(Delimiter, stream, Encoding);
    TVariantArray values;
    for (int read = 0; read < MaxRows; ++read) {
        try {
            parser->ReadValues(values);
        } catch (const std::exception &) {
            return;
        }
        if (values.isEmpty() && parser->Eof())
            return;
        // A read that yields no values uses up one of the MaxRows but never reaches the callback.
        if (!values.isEmpty())
            Row(values);
        if (parser->Eof())
            return;
    }
}

// The smallest column count of the sample's rows, or 0 when the counts differ by more
// than half or no row counted. The row last read never counts: a sample cut short may
// end inside it.
int TrialScore(const QByteArray &Sample, QChar Delimiter, const System::TEncoding &Encoding)
{
    int minimum = INT_MAX;
    int maximum = 0;
    qsizetype heldBack = -1;
    ReadSampleRows(Sample, Delimiter, Encoding, RowsPerTrial, [&](const TVariantArray &values) {
        if (IsBlankRow(values))
            return;
        // A row is counted only when the next non-blank one arrives, so a text with a single such
        // row leaves maximum at 0 and scores 0.
        if (heldBack >= 0) {
            minimum = std::min(minimum, int(heldBack));
            maximum = std::max(maximum, int(heldBack));
        }
        heldBack = values.size();
    });
    // The division is integral: counts from 3 to 7 pass, as 7 / 2 is 3, and score 3, while counts
    // from 2 to 7 score 0.
    if (maximum == 0 || minimum < maximum / 2)
        return 0;
    return minimum;
}

System::TFormatSettings SeparatorSettings(QChar Decimal, QChar Thousands)
{
    System::TFormatSettings settings = System::TFormatSettings::User();
    settings.DecimalSeparator = Decimal;
    settings.ThousandSeparator = Thousands;
    return settings;
}

} // namespace

QChar DetectDelimiter(QIODevice &Stream, const System::TEncoding *Encoding)
{
    if (!Encoding)
        return QChar(0);
    const QByteArray sample = Stream.read(DelimiterSampleSize);
    QByteArray searchBytes = sample;
    // A full sample may stop inside a multi-byte UTF-8 character, so the text searched for
    // candidates ends at the last line break, or after one byte when there is none. The trials
    // still parse the whole sample.
    if (sample.size() == DelimiterSampleSize && Encoding->CodePage() == 65001) {
        const qsizetype lastBreak = std::max(sample.lastIndexOf('\n'), sample.lastIndexOf('\r'));
        searchBytes = sample.left(lastBreak >= 0 ? lastBreak + 1 : 1);
    }
    const QString searchText = Encoding->DecodePrefix(searchBytes, true).Text;

    QList<QChar> candidates = {u',', u';', u'\t'};
    static const QString others = QStringLiteral("!#$%&()*+-./:<=>?@[\\]{|}~");
    for (QChar c : others) {
        if (searchText.contains(c))
            candidates.append(c);
    }
    QChar best(0);
    int bestScore = 0;
    for (QChar candidate : candidates) {
        const int score = TrialScore(sample, candidate, *Encoding);
        // A tie keeps the earlier candidate, so the comma, semicolon and tab take precedence over
        // the rarer characters.
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

QChar DetectDecimalSeparator(QIODevice &Stream, const System::TEncoding *Encoding,
                             QChar Delimiter, bool SkipFirstRow)
{
    if (Delimiter == u',')
        return u'.';
    int dots = 0;
    int commas = 0;
    if (Encoding) {
        const System::TFormatSettings commaSettings = SeparatorSettings(u',', u'.');
        const System::TFormatSettings dotSettings = SeparatorSettings(u'.', u',');
        const QByteArray sample = Stream.read(DecimalSampleSize);
        bool skip = SkipFirstRow;
        // The header takes one read itself, so the limit grows by one to leave 256 for the data.
        ReadSampleRows(sample, Delimiter, *Encoding, RowsPerTrial + (SkipFirstRow ? 1 : 0),
                       [&](const TVariantArray &values) {
            if (skip) {
                skip = false;
                return;
            }
            if (IsBlankRow(values))
                return;
            double number;
            for (const System::Variant &value : values) {
                const QString text = VariantToTextOrEmpty(value).trimmed();
                const qsizetype dot = text.indexOf(u'.');
                const qsizetype comma = text.indexOf(u',');
                if ((dot < 0) != (comma < 0)) {
                    if (comma >= 0 && TryStrToFloatLenient(text, number, commaSettings))
                        ++commas;
                    else if (dot >= 0 && TryStrToFloatLenient(text, number, dotSettings))
                        ++dots;
                } else if (dot >= 0) {
                    // With both characters present, the later one is taken as the decimal
                    // separator: 1.234,5 has its dot at index 1 and its comma at 5, and so counts
                    // for the comma.
                    if (dot < comma && TryStrToFloatLenient(text, number, commaSettings))
                        ++commas;
                    else if (comma < dot && TryStrToFloatLenient(text, number, dotSettings))
                        ++dots;
                }
            }
        });
    }
    return dots > commas ? QChar(u'.') : QChar(u',');
}

} // namespace Jorv::Data
