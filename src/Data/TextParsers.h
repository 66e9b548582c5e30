#pragma once

#include "Data/DataSetUtils.h"
#include "System/FastStringBuilder.h"
#include "System/TextBuffers.h"

#include <QChar>
#include <QString>

#include <memory>

class QIODevice;

namespace Jorv::Data {

// Splits delimited text into rows of values, one row a call, reading characters through
// a TBuffer, so any encoding serves and a matching byte-order mark is skipped.
class TTextParser
{
public:
    // Neither is owned; both must outlive the parser.
    TTextParser(QIODevice &Stream, const System::TEncoding &Encoding);
    virtual ~TTextParser();

    // The next row. An empty row with Eof() set means the end of the text; an empty row
    // with LastError() set is a row that could not be read (reading goes on with the
    // next). Errors of the stream or of decoding are raised.
    virtual void ReadValues(TVariantArray &Values) = 0;

    const QString &LastError() const { return FLastError; }
    bool Eof() const { return FEof; }
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar Delimiter) { FDelimiter = Delimiter; }

    // The TSV parser for TAB, the CSV parser with that delimiter for any other.
    static std::unique_ptr<TTextParser> CreateFor(QChar Delimiter, QIODevice &Stream,
                                                  const System::TEncoding &Encoding);

protected:
    QString FLastError;
    bool FEof = false;
    QChar FDelimiter = u',';
    System::TBuffer FBuffer;
    System::TFastStringBuilder FValue;
};

// CSV with double-quote quoting and any one-character delimiter; an empty unquoted value
// is NULL, an empty quoted one the empty text.
class TCSVParser : public TTextParser
{
public:
    using TTextParser::TTextParser;
    void ReadValues(TVariantArray &Values) override;
};

// Tab-separated text without quoting; values are never NULL.
class TTSVParser : public TTextParser
{
public:
    TTSVParser(QIODevice &Stream, const System::TEncoding &Encoding);
    void ReadValues(TVariantArray &Values) override;
};

} // namespace Jorv::Data
