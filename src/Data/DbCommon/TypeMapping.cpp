/*
 * Translates declared SQL type names into field types and back by means of an ordered list of name
 * and type pairs. Reading goes in three stages: the static SQLStrToDataType cuts the text into
 * name, size and scale, the next overload finds the field type for the name, and the last turns
 * size and scale into numbers. Writing starts in DataTypeToSQLStr from a fixed built-in name and
 * consults the list only to confirm or replace it. AddSQLiteTypeMappings fills a list with the
 * built-in pairs, and DefaultTypeMappings keeps one such list for the whole process.
 */
#include "Data/DbCommon/TypeMapping.h"

#include "Data/SQLite3/ValueInfo.h"

#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"
#include "System/UnicodeTools.h"

#include <QMetaEnum>

#include <iterator>
#include <QCoreApplication>

// How declared SQL types and field types translate into each other. A declared type
// that no mapping names falls back on the type that SQLite's affinity rule gives it
// (UNSIGNED BIG INT reads as INT), and a field type whose built-in name the list lacks
// is written as a listed name of the same affinity, so that what SQLite stores does
// not change with the user's list.
//
// Example:
//     TFieldType type = ftUnknown;
//     int size, scale;
//     DefaultTypeMappings().SQLStrToDataType(u"varchar(100)"_s, type, size, scale);
//     // type == ftWideString, size == 100, scale == -1

namespace Jorv::DbCommon {

using namespace System::FieldTypes;

namespace {

// Wider strings than this are edited as memos.
constexpr int MaxWideStringSize = 8000;

bool isStringLikeFieldType(TFieldType DataType)
{
    return DataType == ftString || DataType == ftMemo || DataType == ftWideString
           || DataType == ftWideMemo;
}

// The listed name to look an unlisted declared type up by.
QString fallbackDeclaredType(const QString &UpperName)
{
    // The order of the tests decides names that fit several of them. FLOATING POINT contains both
    // FLOA and INT (in POINT), and reads as INT because INT is asked for first.
    if (UpperName.contains(u"INT"))
        return QStringLiteral("INT");
    if (UpperName.contains(u"CHAR") || UpperName.contains(u"TEXT") || UpperName.contains(u"CLOB"))
        return QStringLiteral("TEXT");
    if (UpperName.contains(u"BLOB"))
        return QStringLiteral("BLOB");
    if (UpperName.contains(u"REAL") || UpperName.contains(u"FLOA") || UpperName.contains(u"DOUB"))
        return QStringLiteral("FLOAT");
    // A name with none of these parts, an empty one included, is looked up as TEXT.
    return QStringLiteral("TEXT");
}

int sizeTextOr(const QString &Text, int Fallback)
{
    // Empty text, a word such as "max" and a number too large for an int all fail the conversion
    // and give Fallback.
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? value : Fallback;
}

} // namespace

QString FieldTypeName(TFieldType DataType)
{
    // valueToKey answers null for a number that the enum does not name; the result is then an
    // empty string.
    const char *key = QMetaEnum::fromType<TFieldType>().valueToKey(int(DataType));
    return key ? QString::fromLatin1(key).mid(2) : QString();
}

TFieldType FieldTypeFromName(const QString &Name)
{
    // The walk ends at ftSingle, so a field type numbered above it would not be found by its name.
    for (int value = ftUnknown; value <= ftSingle; ++value) {
        if (System::SameTextFast(FieldTypeName(TFieldType(value)), Name))
            return TFieldType(value);
    }
    return ftUnknown;
}

QString UpperDeclaredType(const QString &DeclaredType)
{
    QString result = DeclaredType;
    // QString::toUpper would not do here: it also changes letters outside A to Z and can even
    // lengthen the text, as when ß becomes SS.
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    }
    return result;
}

bool IsIntegerFieldType(TFieldType DataType)
{
    return DataType == ftSmallint || DataType == ftInteger || DataType == ftWord
           || DataType == ftAutoInc || DataType == ftLargeint;
}

// Outside the string and integer groups only the same type will do: ftFloat does not go with
// ftCurrency, nor ftDate with ftDateTime. DataTypeToSQLStr relies on this to judge whether a
// listed name may stand for a field type.
bool AreCompatibleFieldTypes(TFieldType A, TFieldType B)
{
    return A == B || (isStringLikeFieldType(A) && isStringLikeFieldType(B))
           || (IsIntegerFieldType(A) && IsIntegerFieldType(B));
}

TDLTypeMapping::TDLTypeMapping(const QString &DeclaredType, TFieldType DataType)
    : FDeclaredType(DeclaredType)
    , FDataType(DataType)
{}

const TDLTypeMapping &TDLTypeMappings::Items(qsizetype Index) const
{
    // QList checks an index only by an assertion in debug builds, so the range is checked here and
    // a wrong index raises EListError in each build.
    if (Index < 0 || Index >= Count())
        throw System::EListError::IndexOutOfBounds(Index);
    return FItems[Index];
}

void TDLTypeMappings::Delete(qsizetype Index)
{
    if (Index < 0 || Index >= Count())
        throw System::EListError::IndexOutOfBounds(Index);
    FItems.removeAt(Index);
}

void TDLTypeMappings::AddTypeMapping(const QString &DeclaredType, TFieldType DataType)
{
    // The search ignores case, so "Text" is refused when TEXT is there. This keeps the names
    // unique in a list filled only through this method; Add makes no such check.
    if (FindDeclaredType(DeclaredType)) {
        throw System::EAssertionFailed(
            QStringLiteral("The declared type %1 is mapped already; add a mapping only when "
                           "FindDeclaredType finds none")
                .arg(DeclaredType));
    }
    FItems.append(TDLTypeMapping(UpperDeclaredType(DeclaredType), DataType));
}

// The pointer leads into FItems, so it must not be kept across a change of the list, which may
// move or remove the items.
const TDLTypeMapping *TDLTypeMappings::FindDeclaredType(const QString &DeclaredType) const
{
    for (const TDLTypeMapping &mapping : FItems) {
        if (System::SameTextFast(mapping.DeclaredType(), DeclaredType))
            return &mapping;
    }
    return nullptr;
}

const TDLTypeMapping *TDLTypeMappings::FindDataType(TFieldType DataType) const
{
    for (const TDLTypeMapping &mapping : FItems) {
        if (mapping.DataType() == DataType)
            return &mapping;
    }
    return nullptr;
}

QString TDLTypeMappings::DefaultDataTypeToSQLStr(TFieldType DataType, bool Legacy)
{
    // A type without a case of its own, such as ftWideString or ftTimeStamp, is written as TEXT.
    switch (DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return QStringLiteral("INTEGER");
    case ftBoolean:
        return QStringLiteral("BOOLEAN");
    case ftFloat:
        return Legacy ? QStringLiteral("FLOAT") : QStringLiteral("REAL");
    case ftCurrency:
        return QStringLiteral("CURRENCY");
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
        return QStringLiteral("TIME");
    case ftDateTime:
        return QStringLiteral("DATETIME");
    case ftBlob:
        return QStringLiteral("BLOB");
    case ftGraphic:
        return QStringLiteral("GRAPHIC");
    case ftGuid:
        return QStringLiteral("GUID");
    default:
        return QStringLiteral("TEXT");
    }
}

QString TDLTypeMappings::DataTypeToSQLStr(TFieldType DataType, bool Legacy) const
{
    const QString name = DefaultDataTypeToSQLStr(DataType, Legacy);
    // Being listed is not enough: when the user has mapped DATE to ftWideString, a ftDate column
    // written as DATE would read back as text, so another name is looked for.
    if (const TDLTypeMapping *listed = FindDeclaredType(name);
        listed && AreCompatibleFieldTypes(listed->DataType(), DataType))
        return name;
    const SQLite3::TSQLiteAffinity affinity = SQLite3::DeclaredTypeAffinity(name);
    // Takes the first listed name of a compatible type and the same affinity. With BOOLEAN deleted
    // and BOOL still listed, ftBoolean is written as BOOL, as both names have NUMERIC affinity.
    // When nothing fits, the built-in name is used although the list lacks it.
    for (const TDLTypeMapping &mapping : FItems) {
        if (AreCompatibleFieldTypes(mapping.DataType(), DataType)
            && SQLite3::DeclaredTypeAffinity(mapping.DeclaredType()) == affinity)
            return mapping.DeclaredType();
    }
    return name;
}

QString TDLTypeMappings::DataTypeToSQLStr(TFieldType DataType, int Size, int Scale) const
{
    const QString base = DataTypeToSQLStr(DataType, false);
    // Without a size the scale is dropped too. ftWideString with size 100 and scale -1 gives
    // TEXT(100), provided the list keeps TEXT for it; a scale of 0 is left out in the same way.
    if (Size <= 0)
        return base;
    if (Scale <= 0)
        return QStringLiteral("%1(%2)").arg(base).arg(Size);
    return QStringLiteral("%1(%2,%3)").arg(base).arg(Size).arg(Scale);
}

void TDLTypeMappings::SQLStrToDataType(const QString &DeclaredType, QString &Name, QString &Size,
                                       QString &Scale)
{
    Name = DeclaredType.trimmed();
    Size.clear();
    Scale.clear();
    const qsizetype open = Name.indexOf(u'(');
    if (open < 0)
        return;
    // This also catches a missing ")", for which indexOf gives -1. Past this test the "(" is sure
    // to stand before the ")", which the cutting below needs. Text after the bracket, as in
    // "VARCHAR(10) X", raises the error as well.
    if (Name.indexOf(u')') != Name.size() - 1)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Error reading field size"));
    // For "DECIMAL(10, 2)", 14 characters with the "(" at 7, this takes 14 - 7 - 2 = 5 characters
    // from position 8: "10, 2".
    const QString inner = Name.mid(open + 1, Name.size() - open - 2).trimmed();
    const qsizetype comma = inner.indexOf(u',');
    if (comma < 0) {
        Size = inner;
    } else {
        // Only the first comma divides: "1,2,3" gives the size "1" and the scale "2,3", which the
        // numeric overload later reads as no scale.
        Size = inner.left(comma);
        Scale = inner.mid(comma + 1);
    }
    Name = Name.left(open).trimmed();
}

void TDLTypeMappings::SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType,
                                       QString &Size, QString &Scale) const
{
    QString name;
    SQLStrToDataType(DeclaredType, name, Size, Scale);
    // Needed for the fallback, whose contains tests are case-sensitive; FindDeclaredType would
    // find the name in either case.
    name = UpperDeclaredType(name);
    const TDLTypeMapping *mapping = FindDeclaredType(name);
    if (!mapping)
        mapping = FindDeclaredType(fallbackDeclaredType(name));
    if (mapping)
        DataType = mapping->DataType();

    // varchar(8000) stays a string, while varchar(9000) becomes a memo and loses its size, so the
    // numeric overload reports 0 for it.
    if ((DataType == ftWideString || DataType == ftString)
        && sizeTextOr(Size, 0) > MaxWideStringSize) {
        DataType = DataType == ftWideString ? ftWideMemo : ftMemo;
        Size.clear();
    }
    // The narrow kinds are widened last, after the memo test, so that an ftString or ftMemo in the
    // list never reaches the caller as such.
    if (DataType == ftString)
        DataType = ftWideString;
    else if (DataType == ftMemo)
        DataType = ftWideMemo;
}

void TDLTypeMappings::SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType,
                                       int &Size, int &Scale) const
{
    QString sizeText;
    QString scaleText;
    SQLStrToDataType(DeclaredType, DataType, sizeText, scaleText);
    Size = sizeTextOr(sizeText, 0);
    // The -1 keeps a missing scale apart from a written zero: DECIMAL(10) gives -1, DECIMAL(10,0)
    // gives 0.
    Scale = sizeTextOr(scaleText, -1);
}

void TDLTypeMappings::GetDeclaredTypes(QStringList &List) const
{
    for (const TDLTypeMapping &mapping : FItems)
        List.append(mapping.DeclaredType());
}

TFieldTypes TDLTypeMappings::GetDataTypes() const
{
    TFieldTypes types;
    for (const TDLTypeMapping &mapping : FItems)
        types += mapping.DataType();
    return types;
}

bool TDLTypeMappings::SupportsDataType(TFieldType DataType) const
{
    if (FindDataType(DataType))
        return true;
    // Memos count as supported when the matching string type is listed, because SQLStrToDataType
    // turns strings that are too wide into memos.
    return (DataType == ftMemo && FindDataType(ftString))
           || (DataType == ftWideMemo && FindDataType(ftWideString));
}

// The class cannot be copied by construction or assignment, so this is the way to take over
// another list; the former items are dropped.
void TDLTypeMappings::Assign(const TDLTypeMappings &Source)
{
    if (&Source != this)
        FItems = Source.FItems;
}

void AddSQLiteTypeMappings(TDLTypeMappings &Mappings)
{
    struct TBuiltIn
    {
        const char16_t *DeclaredType;
        TFieldType DataType;
    };
    // The order matters, as searches take the first hit: FindDataType(ftLargeint) gives INTEGER,
    // not INT. The integer names share ftLargeint because SQLite integers may need 64 bits
    // whatever the declared name says.
    static constexpr TBuiltIn BuiltIns[] = {
        {u"INTEGER", ftLargeint},
        {u"INT", ftLargeint},
        {u"SMALLINT", ftLargeint},
        {u"TINYINT", ftLargeint},
        {u"WORD", ftLargeint},
        {u"DEC", ftFloat},
        {u"DECIMAL", ftFloat},
        {u"DOUBLE", ftFloat},
        {u"DOUBLE PRECISION", ftFloat},
        {u"FLOAT", ftFloat},
        {u"NUMERIC", ftFloat},
        {u"NUMBER", ftFloat},
        {u"REAL", ftFloat},
        {u"BIGINT", ftLargeint},
        {u"LARGEINT", ftLargeint},
        {u"INT64", ftLargeint},
        {u"GUID", ftGuid},
        {u"UNIQUEIDENTIFIER", ftGuid},
        {u"CHAR", ftWideString},
        {u"VARCHAR", ftWideString},
        {u"VARCHAR2", ftWideString},
        {u"TEXT", ftWideString},
        {u"DATETEXT", ftWideString},
        {u"NCHAR", ftWideString},
        {u"NVARCHAR", ftWideString},
        {u"NVARCHAR2", ftWideString},
        {u"NTEXT", ftWideString},
        {u"BLOB_TEXT", ftWideString},
        {u"CLOB", ftWideMemo},
        {u"MEMO", ftWideMemo},
        {u"CURRENCY", ftCurrency},
        {u"MONEY", ftCurrency},
        {u"SMALLMONEY", ftCurrency},
        {u"BLOB", ftBlob},
        {u"RAW", ftBlob},
        {u"BINARY", ftBlob},
        {u"VARBINARY", ftBlob},
        {u"JSON", ftWideString},
        {u"JSONB", ftBlob},
        {u"DATE", ftDate},
        {u"TIME", ftTime},
        {u"DATETIME", ftDateTime},
        {u"TIMESTAMP", ftDateTime},
        {u"BOOLEAN", ftBoolean},
        {u"BOOL", ftBoolean},
        {u"GRAPHIC", ftGraphic},
        {u"IMAGE", ftGraphic},
        {u"PICTURE", ftGraphic},
        {u"PHOTO", ftGraphic},
        {u"ANY", ftWideString},
    };
    // A row added to or removed from the table must be matched by a change of this number, or the
    // build stops.
    static_assert(std::size(BuiltIns) == 50);
    // Without this a second call on the same list would raise EAssertionFailed at INTEGER.
    Mappings.Clear();
    for (const TBuiltIn &builtIn : BuiltIns)
        Mappings.AddTypeMapping(QStringView(builtIn.DeclaredType).toString(), builtIn.DataType);
}

const TDLTypeMappings &DefaultTypeMappings()
{
    // The list cannot be copied, so a constructor fills it in place.
    struct TDefaults
    {
        TDefaults() { AddSQLiteTypeMappings(List); }
        TDLTypeMappings List;
    };
    // C++ initialises a local static once, even when several threads arrive here together.
    static const TDefaults defaults;
    return defaults.List;
}

} // namespace Jorv::DbCommon
