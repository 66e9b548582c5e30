#include "Data/SQLLiterals.h"

#include "Data/DataSet.h"
#include "Data/DateTime.h"
#include "Data/QuoteTools.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Guid.h"
#include "System/Platform/TextRoutines.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace Jorv::Data {

// Values written as SQLite literals, for SQL scripts, keys and cells whose stored
// class does not match their column, and the few literal forms a user types where
// bytes are expected.
//
// A floating-point value is written with 17 significant digits, which is enough for
// every double to come back bit for bit from a correctly rounding reader. The digits
// come from std::to_chars, which is exact and ignores the C locale (a Qt program runs
// under the user's, where printf may write a decimal comma). Negative zero keeps its
// sign. Infinities have no literal in SQLite; an exponent beyond the double range
// reads as one, hence 9.0e+999. NaN cannot be stored at all and is written as null,
// which is what SQLite turns a NaN into.
//
// Text is never written into SQL unquoted: a value that an integer field holds but
// that is not an integer goes out as a quoted text, not as its bare text.

namespace {


QString ConversionError()
{
    return QStringLiteral("Conversion error hex to string");
}

[[noreturn]] void RaiseHexConversionError()
{
    throw System::Exception(ConversionError());
}

int HexDigitValue(QChar C)
{
    const int value = System::HexDigitOf(C);
    if (value < 0)
        RaiseHexConversionError();
    return value;
}

char HexPairToByte(QChar High, QChar Low)
{
    return char((HexDigitValue(High) << 4) | HexDigitValue(Low));
}

// Digits and decimal exponent of a finite double, with 17 significant digits and the
// trailing zeros dropped: 1234.5 gives "12345" and 3.
struct TDecimal
{
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

TDecimal ToDecimal(double Value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value,
                                      std::chars_format::scientific, 16);
    const std::string_view text(buffer, result.ptr - buffer); // -d.dddddddddddddddde+xx
    TDecimal decimal;
    std::size_t i = 0;
    if (text[i] == '-') {
        decimal.Negative = true;
        ++i;
    }
    const std::size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.')
            decimal.Digits += text[i];
    }
    const std::size_t last = decimal.Digits.find_last_not_of('0');
    decimal.Digits.resize(last == std::string::npos ? 1 : last + 1);
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    decimal.Exponent);
    return decimal;
}

QString GeneralFormat(const TDecimal &D)
{
    constexpr int Precision = 17;
    QString text = D.Negative ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(D.Digits.data(), qsizetype(D.Digits.size()));
    if (D.Exponent >= Precision || D.Exponent < -4) {
        text += digits[0];
        if (digits.size() > 1)
            text += u'.' + digits.mid(1);
        text += u'E' + QString::number(D.Exponent);
    } else if (D.Exponent < 0) {
        text += QStringLiteral("0.") + QString(-D.Exponent - 1, u'0') + digits;
    } else {
        const qsizetype integerDigits = D.Exponent + 1;
        text += digits.left(integerDigits);
        if (digits.size() > integerDigits)
            text += u'.' + digits.mid(integerDigits);
        else
            text += QString(integerDigits - digits.size(), u'0');
    }
    return text;
}

bool IsIntegerVariant(const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

QString IntegerLiteral(const QVariant &Value)
{
    return IsIntegerVariant(Value) ? Value.toString() : System::QuotedStr(Value.toString());
}

} // namespace

QString BytesToHex(const QByteArray &Bytes)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString hex(Bytes.size() * 2, Qt::Uninitialized);
    QChar *out = hex.data();
    for (const char byte : Bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(Digits[b >> 4]);
        *out++ = QChar(Digits[b & 0x0F]);
    }
    return hex;
}

QString BytesToBlobLiteral(const QByteArray &Bytes)
{
    return Bytes.isEmpty() ? QStringLiteral("''") : BytesToBlobLiteralAlways(Bytes);
}

QString BytesToBlobLiteralAlways(const QByteArray &Bytes)
{
    return QStringLiteral("x'") + BytesToHex(Bytes) + u'\'';
}

QString GuidToBlobLiteral(const QUuid &Guid)
{
    return BytesToBlobLiteral(System::GuidToRecordBytes(Guid));
}

bool IsBlobLiteral(const QString &Text)
{
    return Text.size() >= 3 && (Text[0] == u'x' || Text[0] == u'X') && Text[1] == u'\''
           && Text.back() == u'\'';
}

QByteArray HexToBytes(const QString &Text)
{
    if (Text.size() % 2 != 0)
        RaiseHexConversionError();
    QByteArray bytes(Text.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = HexPairToByte(Text[2 * i], Text[2 * i + 1]);
    return bytes;
}

// A key or value goes to SQLite as SQL text, and what counts is what SQLite makes of
// it: a quoted token (in ', ", ` or [..]) stands for its contents with doubled quotes
// undone, so 'it''s' is the key it's. Recording the text between the quotes instead
// would give reconnects a key SQLite never applied.
QByteArray SQLValueTextToBytes(const QString &Text)
{
    if (IsBlobLiteral(Text))
        return HexToBytes(Text.mid(2, Text.size() - 3));
    return DequoteIdentifier(Text).toUtf8();
}

QString FloatToSQLLiteral(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("null");
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("9.0e+999") : QStringLiteral("-9.0e+999");
    QString text = GeneralFormat(ToDecimal(Value));
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E'))
        text += QStringLiteral(".0");
    return text;
}

bool FieldToSQLLiteral(const ISQLLiteralField &Field, QString &Literal)
{
    Literal.clear();
    if (Field.IsNull()) {
        Literal = QStringLiteral("null");
        return true;
    }
    QString ownRendering;
    if (Field.TrySuspiciousValueAsSQL(ownRendering)) {
        Literal = ownRendering;
        return true;
    }
    const QVariant value = Field.Value();
    switch (Field.DataType()) {
    case System::ftString:
    case System::ftMemo:
    case System::ftFixedChar:
    case System::ftWideString:
    case System::ftFixedWideChar:
    case System::ftWideMemo:
        Literal = System::QuotedStr(value.toString());
        return true;
    case System::ftSmallint:
    case System::ftInteger:
    case System::ftWord:
    case System::ftAutoInc:
    case System::ftLargeint:
    case System::ftLongWord:
    case System::ftShortint:
    case System::ftByte:
        Literal = IntegerLiteral(value);
        return true;
    case System::ftBoolean:
        Literal = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case System::ftFloat:
    case System::ftCurrency:
    case System::ftBCD:
    case System::ftFMTBcd:
    case System::ftExtended:
    case System::ftSingle:
        Literal = FloatToSQLLiteral(value.toDouble());
        return true;
    case System::ftDate:
        Literal = System::QuotedStr(DateToSQLText(value.toDouble()));
        return true;
    case System::ftTime:
        Literal = System::QuotedStr(TimeToSQLText(value.toDouble()));
        return true;
    case System::ftDateTime:
    case System::ftTimeStamp:
        Literal = System::QuotedStr(DateTimeToSQLText(value.toDouble()));
        return true;
    case System::ftBytes:
    case System::ftVarBytes:
    case System::ftBlob:
    case System::ftGraphic:
        Literal = BytesToBlobLiteralAlways(value.toByteArray());
        return true;
    case System::ftGuid:
        Literal = Field.GetFieldGuidText(true);
        return true;
    default:
        return false;
    }
}

// ---- TFieldSQLLiteral

QVariant TFieldSQLLiteral::Value() const
{
    using namespace System;
    switch (FField.DataType()) {
    case ftString:
    case ftMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return FField.AsWideString();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        return FField.AsLargeInt();
    case ftBoolean:
        return FField.AsBoolean();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
        return FField.AsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return FField.AsDateTime();
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
        return FField.AsBytes();
    default:
        return FField.AsVariant().ToQVariant();
    }
}

QString TFieldSQLLiteral::GetFieldGuidText(bool Quoted) const
{
    return Data::GetFieldGuidText(&FField, Quoted);
}

bool TFieldSQLLiteral::TrySuspiciousValueAsSQL(QString &Literal) const
{
    return Data::TrySuspiciousValueAsSQL(&FField, Literal);
}

} // namespace Jorv::Data
