/*
 * Builds, parses and writes JSON trees. Parse lets RapidJSON send its events to a tree builder,
 * which collects finished values in their containers and hands over the root. Two recursive
 * writers walk such a tree: one gives compact ASCII text, the other indented text for people.
 * Numbers stay decimal text from the factory or parser through to the writers.
 */
#include "System/Platform/JSON.h"

#include <QLocale>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <QCoreApplication>

// TJSONValue is the JSON tree that the program builds and reads. Qt's own JSON classes
// do not fit: QJsonObject sorts its keys and keeps the last of duplicate ones, and its
// parser turns integers beyond 2^53 into doubles, while stored files need their pairs
// in writing order, the first duplicate to count and 64-bit integers exact. Parsing is
// RapidJSON's SAX reader, run iteratively and with numbers handed over as their
// digits, so nothing is rounded and deep nesting cannot exhaust the stack; the tree is
// built here. The writer is our own because its escaping is part of the file format:
// "/" is escaped and everything outside printable ASCII becomes \u escapes.

namespace Jorv::System {

namespace {

// Deeper documents are refused: every reader of the tree walks it recursively.
constexpr int MaxDepth = 512;

// Receives the reader's events. A handler that returns false stops the parse with
// kParseErrorTermination.
class TTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TTreeBuilder>
{
public:
    bool Null() { return add(TJSONValue()); }
    bool Bool(bool value) { return add(TJSONValue::Boolean(value)); }
    // With kParseNumbersAsStringsFlag the reader calls this for every number. The text may lie in
    // the reader's own buffer, so it is copied into a QString.
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        return add(TJSONValue::NumberText(QString::fromLatin1(text, length)));
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        return add(TJSONValue::String(QString::fromUtf8(text, length)));
    }
    bool StartObject() { return open(TJSONValue::Object()); }
    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        // The name waits here until its value is complete. For {"a":{"b":1}} the stack holds "a",
        // "b" when 1 arrives; "b" goes then, and "a" when the inner object closes.
        m_keys.push_back(QString::fromUtf8(text, length));
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(TJSONValue::Array()); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    // Moves the root out, so it is to be called once, after a parse that succeeded.
    TJSONValue TakeResult() { return std::move(m_result); }

private:
    bool open(TJSONValue container)
    {
        // With 512 containers open, the next one is refused. No other handler returns false, and
        // Parse relies on that to word its error.
        if (m_open.size() >= MaxDepth)
            return false;
        m_open.push_back(std::move(container));
        return true;
    }

    bool close()
    {
        // The container leaves the stack before add runs; otherwise it would be added to itself
        // instead of its parent.
        TJSONValue done = std::move(m_open.back());
        m_open.pop_back();
        return add(std::move(done));
    }

    bool add(TJSONValue value)
    {
        // With nothing open, the value is the root: a lone scalar or the outermost container.
        if (m_open.empty()) {
            m_result = std::move(value);
        } else if (m_open.back().IsArray()) {
            m_open.back().Append(std::move(value));
        } else {
            m_open.back().AddPair(m_keys.back(), std::move(value));
            m_keys.pop_back();
        }
        return true;
    }

    // The containers still being filled, outermost first; the last one takes the next value.
    std::vector<TJSONValue> m_open;
    std::vector<QString> m_keys; // names of the pairs whose values are being read
    TJSONValue m_result;
};

void appendEscaped(QString &out, const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto appendUnit = [&out](char16_t unit) {
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(hex[(unit >> shift) & 0xF]);
    };
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // In these cases "continue" moves on to the next character of the loop; only the default
        // reaches the tests below.
        switch (c) {
        case u'"': out += QLatin1String("\\\""); continue;
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'/': out += QLatin1String("\\/"); continue;
        case u'\b': out += QLatin1String("\\b"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\f': out += QLatin1String("\\f"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        default: break;
        }
        if (c >= 0x20 && c <= 0x7F) {
            out += QChar(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size()
                   && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            appendUnit(c);
            appendUnit(text.at(++i).unicode());
        } else if (QChar::isSurrogate(c)) {
            // Half a pair is no character; JSON readers refuse it, which would make the
            // whole file unreadable, so it is written as the replacement character.
            appendUnit(0xFFFD);
        } else {
            appendUnit(c);
        }
    }
    out += u'"';
}

void appendJSON(QString &out, const TJSONValue &value)
{
    switch (value.GetKind()) {
    case TJSONValue::Kind::Null:
        out += QLatin1String("null");
        return;
    case TJSONValue::Kind::Boolean:
    case TJSONValue::Kind::Number:
        // Number text goes out unescaped and unchecked, which is why NumberText needs valid
        // digits.
        out += value.Text();
        return;
    case TJSONValue::Kind::String:
        appendEscaped(out, value.Text());
        return;
    case TJSONValue::Kind::Array:
        out += u'[';
        for (qsizetype i = 0; i < value.Count(); ++i) {
            if (i > 0)
                out += u',';
            appendJSON(out, value.At(i));
        }
        out += u']';
        return;
    case TJSONValue::Kind::Object:
        out += u'{';
        for (const TJSONPair &pair : value.Pairs()) {
            // Addresses are compared, not contents, since a later pair may equal the first.
            if (&pair != &value.Pairs().front())
                out += u',';
            appendEscaped(out, pair.first);
            out += u':';
            appendJSON(out, pair.second);
        }
        out += u'}';
        return;
    }
}

// Unlike appendEscaped, this leaves "/" and characters outside ASCII as they are.
void appendReadableEscaped(QString &out, const QString &text)
{
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); continue;
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'\b': out += QLatin1String("\\b"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\f': out += QLatin1String("\\f"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        default: break;
        }
        if (c < 0x20) {
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QChar(u'0'));
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size()
                   && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += QChar(c);
            out += text.at(++i);
        } else if (QChar::isSurrogate(c)) {
            out += QChar(0xFFFD); // half a pair has no UTF-8 form
        } else {
            out += QChar(c);
        }
    }
    out += u'"';
}

void appendIndentedJSON(QString &out, const TJSONValue &value, int width, int level)
{
    // Starts a new line and indents it: width 2 at level 3 gives six spaces.
    auto lineBreak = [&](int atLevel) {
        out += u'\n';
        out += QString(qsizetype(atLevel) * width, u' ');
    };
    switch (value.GetKind()) {
    case TJSONValue::Kind::String:
        appendReadableEscaped(out, value.Text());
        return;
    case TJSONValue::Kind::Array:
        if (value.Count() == 0) {
            out += QLatin1String("[]");
            return;
        }
        out += u'[';
        for (qsizetype i = 0; i < value.Count(); ++i) {
            if (i > 0)
                out += u',';
            lineBreak(level + 1);
            appendIndentedJSON(out, value.At(i), width, level + 1);
        }
        // The closing bracket returns to the level of the line on which the container began.
        lineBreak(level);
        out += u']';
        return;
    case TJSONValue::Kind::Object:
        if (value.Pairs().empty()) {
            out += QLatin1String("{}");
            return;
        }
        out += u'{';
        for (const TJSONPair &pair : value.Pairs()) {
            if (&pair != &value.Pairs().front())
                out += u',';
            lineBreak(level + 1);
            appendReadableEscaped(out, pair.first);
            out += QLatin1String(": ");
            appendIndentedJSON(out, pair.second, width, level + 1);
        }
        lineBreak(level);
        out += u'}';
        return;
    // Null, Booleans and numbers look the same in both forms.
    default:
        appendJSON(out, value);
        return;
    }
}

} // namespace

// Level does not indent the first line, so the text can follow something already written. With
// width 2 and level 1, [1] puts four spaces before the 1 and two before the closing bracket.
QString TJSONValue::ToIndentedJSON(int IndentWidth, int Level) const
{
    QString out;
    appendIndentedJSON(out, *this, IndentWidth, Level);
    return out;
}

TJSONValue TJSONValue::Boolean(bool value)
{
    TJSONValue result;
    result.m_kind = Kind::Boolean;
    result.m_boolean = value;
    return result;
}

TJSONValue TJSONValue::Number(qint64 value)
{
    // Going through decimal text and not a double keeps values such as 9007199254740993 exact.
    return NumberText(QString::number(value));
}

TJSONValue TJSONValue::Number(quint64 value)
{
    return NumberText(QString::number(value));
}

TJSONValue TJSONValue::Number(double value)
{
    if (!std::isfinite(value))
        return {};
    // Takes the fewest digits that read back as the same double: 0.1 stays 0.1, and 3.0 becomes 3.
    return NumberText(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

TJSONValue TJSONValue::NumberText(const QString &digits)
{
    TJSONValue result;
    result.m_kind = Kind::Number;
    // The spelling is kept, so 1.50 is written back as 1.50.
    result.m_text = digits;
    return result;
}

TJSONValue TJSONValue::String(const QString &value)
{
    TJSONValue result;
    result.m_kind = Kind::String;
    result.m_text = value;
    return result;
}

TJSONValue TJSONValue::Array()
{
    TJSONValue result;
    result.m_kind = Kind::Array;
    return result;
}

TJSONValue TJSONValue::Object()
{
    TJSONValue result;
    result.m_kind = Kind::Object;
    return result;
}

QString TJSONValue::Text() const
{
    switch (m_kind) {
    case Kind::Boolean:
        return m_boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number:
    case Kind::String:
        return m_text;
    default:
        return {};
    }
}

qsizetype TJSONValue::Count() const
{
    return m_kind == Kind::Object ? qsizetype(m_pairs.size()) : qsizetype(m_elements.size());
}

void TJSONValue::Append(TJSONValue element)
{
    // The kind is not tested here; the writers visit elements only when the value is an array.
    m_elements.push_back(std::move(element));
}

void TJSONValue::AddPair(const QString &name, TJSONValue value)
{
    // A name already present is not replaced; the new pair goes behind it.
    m_pairs.emplace_back(name, std::move(value));
}

// For {"a":1,"a":2}, "a" gives 1. A pair holding JSON null still gives a pointer, unlike a missing
// name. The pointer leads into m_pairs, so a later AddPair on this object can invalidate it.
const TJSONValue *TJSONValue::Find(const QString &name) const
{
    for (const TJSONPair &pair : m_pairs) {
        if (pair.first == name)
            return &pair.second;
    }
    return nullptr;
}

QString TJSONValue::ToJSON() const
{
    QString out;
    appendJSON(out, *this);
    return out;
}

// On failure the partly built tree is dropped with the builder. The error text is set only then,
// so a success leaves the caller's string untouched.
std::optional<TJSONValue> TJSONValue::Parse(QByteArrayView utf8, QString *error)
{
    TTreeBuilder builder;
    rapidjson::Reader reader;
    // The stream is given its length, so the bytes need no terminating zero.
    rapidjson::MemoryStream bytes(utf8.data(), size_t(utf8.size()));
    // This wrapper skips a UTF-8 byte-order mark at the start.
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
    // Encoding validation makes malformed UTF-8 an error; without it, fromUtf8 would quietly put
    // replacement characters into the tree.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag
                               | rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(input, builder);
    if (result.IsError()) {
        if (error) {
            *error = result.Code() == rapidjson::kParseErrorTermination
                         ? QCoreApplication::translate("Stelvane", "Nested deeper than %1 levels at offset %2")
                               .arg(MaxDepth)
                               .arg(result.Offset())
                         : QStringLiteral("%1 at offset %2")
                               .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code())))
                               .arg(result.Offset());
        }
        return std::nullopt;
    }
    return builder.TakeResult();
}

std::optional<TJSONValue> TJSONValue::Parse(const QString &text, QString *error)
{
    // The temporary UTF-8 bytes live until the call returns, and the tree holds its own copies.
    // Error offsets count these bytes, not QString positions: "é" counts as two.
    return Parse(QByteArrayView(text.toUtf8()), error);
}

} // namespace Jorv::System
