#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Jorv::SQLite3 {

// The classes SQLite stores a value as. NULL is 0 here, where sqlite3_column_type
// reports 5 (SQLiteTypeToStorageClass converts).
enum TSQLiteStorageClass : std::uint8_t {
    scNull,
    scInteger,
    scReal,
    scText,
    scBlob,
};

enum TSQLiteAffinity : std::uint8_t {
    afBlob,
    afText,
    afNumeric,
    afInteger,
    afReal,
};

// stNone: a column of a table that is not STRICT, or a STRICT column whose declared
// type is none of the STRICT type names.
enum TSQLiteStrictType : std::uint8_t {
    stNone,
    stAny,
    stInt,
    stReal,
    stText,
    stBlob,
};

enum TValueProblem : std::uint8_t {
    vpNone,
    vpNotAnInteger,
    vpNotAReal,
    vpNotHexBytes,
};

// A set of storage classes; bit n stands for the class of ordinal n.
class TSQLiteStorageClasses
{
public:
    constexpr TSQLiteStorageClasses() = default;
    constexpr TSQLiteStorageClasses(std::initializer_list<TSQLiteStorageClass> Classes)
    {
        for (const TSQLiteStorageClass c : Classes)
            Include(c);
    }

    constexpr void Include(TSQLiteStorageClass C) { m_bits |= std::uint8_t(1u << C); }
    constexpr bool Contains(TSQLiteStorageClass C) const { return (m_bits >> C) & 1u; }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr std::uint8_t Bits() const { return m_bits; }
    constexpr bool operator==(const TSQLiteStorageClasses &) const = default;

private:
    std::uint8_t m_bits = 0;
};

// The column type word: the low byte the column's TSQLiteAffinity, the high byte its
// TSQLiteStrictType (0 for a table that is not STRICT).
using TColumnTypeWord = std::uint16_t;

constexpr TColumnTypeWord MakeColumnTypeWord(TSQLiteAffinity Affinity, TSQLiteStrictType Strict)
{
    return TColumnTypeWord(Affinity | (Strict << 8));
}
constexpr std::uint8_t AffinityByte(TColumnTypeWord Word) { return std::uint8_t(Word & 0xFF); }
constexpr std::uint8_t StrictTypeByte(TColumnTypeWord Word) { return std::uint8_t(Word >> 8); }

// A value typed by the user as one storage class; only the member of that class is
// filled.
struct TSQLiteValue
{
    TValueProblem Problem = vpNone;
    qint64 AsInt = 0;
    double AsFloat = 0;
    QByteArray AsBytes;

    bool Ok() const { return Problem == vpNone; }
};

// Bound: the class a value would be bound as; Stored: the class SQLite keeps of it.
struct TSQLiteStorageOption
{
    TSQLiteStorageClass Bound = scNull;
    TSQLiteStorageClass Stored = scNull;

    bool operator==(const TSQLiteStorageOption &) const = default;
};

// --- classes, affinities and STRICT types -------------------------------------

TSQLiteStorageClass SQLiteTypeToStorageClass(int SQLiteType);
TSQLiteAffinity DeclaredTypeAffinity(const QString &DeclaredType);
QString AffinityToStr(TSQLiteAffinity Affinity);
TSQLiteStrictType DeclaredTypeToStrictType(const QString &DeclaredType);
TColumnTypeWord GetColumnTypeInfo(const QString &DeclaredType, bool StrictTable);
TSQLiteStorageClasses PossibleStorageClasses(TColumnTypeWord Word);
QString StorageClassToStr(TSQLiteStorageClass StorageClass);
// INTEGER, REAL, TEXT, BLOB, NULL, in that order, joined by ", ".
QString StorageClassSetToStr(TSQLiteStorageClasses Classes);

// --- what SQLite keeps ----------------------------------------------------------

// scInteger or scReal when SQLite would read the text as a number, else scText.
TSQLiteStorageClass ClassifyNumericText(const QString &Text);
// Whole and within the signed 64-bit range (-2^63 included, 2^63 not); false for NaN.
bool IsIntegralFloat(double X);
// Within plus or minus 2^53: the integers a double holds exactly.
bool IsSafeInteger(qint64 V);
// The class kept of a value bound as Bound in a column of a table that is not STRICT;
// Text is read for a text value, X for an integer or real one.
TSQLiteStorageClass AffinityStorageClass(TSQLiteAffinity Affinity, TSQLiteStorageClass Bound,
                                         const QString &Text, double X);
// False when a STRICT column refuses the value; NOT NULL is not considered.
bool TryGetStoredClass(TColumnTypeWord Word, TSQLiteStorageClass Bound, const QString &Text,
                       double X, TSQLiteStorageClass &Kept);

// --- values typed by the user ---------------------------------------------------

TSQLiteValue ParseSQLiteValue(TSQLiteStorageClass StorageClass, const QString &Text);
// The invariant format first, then the user's.
bool TryStrToFloatAnyFormat(const QString &Text, double &Value);
// Each kept class once, under the first bound class (INTEGER, REAL, TEXT, BLOB, NULL)
// that reaches it.
std::vector<TSQLiteStorageOption> GetStorageOptions(TColumnTypeWord Word, const QString &Text);
// The value SQLite would keep, in one line; Value is Text parsed as Option.Bound.
QString StoredValuePreview(TSQLiteStorageOption Option, const QString &Text,
                           const TSQLiteValue &Value);

// --- text for one line ----------------------------------------------------------

// The shortest text of 15, 16 or 17 significant digits that reads back as X: 0.1,
// 100, 100000000000000000, 1E18, 0.0000001, 1E-8. INF, -INF and NAN otherwise.
QString FloatToRoundTripStr(double X);
// TAB, LF, CR and NUL as <TAB>, <LF>, <CR> and <NUL>.
QString ShowControlChars(const QString &Text);
// ShowControlChars of Text, cut to MaxLength characters and "..." when longer.
QString ShortVisibleText(const QString &Text, qsizetype MaxLength);
// Upper-case hex pairs separated by blanks, at most MaxCount of them (0: all) and
// " ..." when bytes were left out.
QString BytesToHexPreview(const QByteArray &Bytes, qsizetype MaxCount);
// CR LF, LF or CR when the text uses that one kind of line break only, else empty.
QString DetectLineBreak(const QString &Text);
// Text without its TAB, LF, CR and blank characters.
QString RemoveWhitespace(const QString &Text);
// An even number of the digits 0-9, A-F, a-f; the empty text passes.
bool IsHexText(const QString &Text);
// 0 to 15 for a hex digit; 0 for any other character.
int HexDigitValue(QChar C);

} // namespace Jorv::SQLite3
