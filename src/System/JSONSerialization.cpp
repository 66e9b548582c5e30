/*
 * Converts QObject trees to JSON values or text and fills existing objects from them. kindOf sorts
 * each property into a storage form, and both directions switch on that form. Writing recurses
 * from TWriter::Envelope through content and propertyValue back into Envelope, with m_path holding
 * the chain of objects in progress. Reading recurses from TReader::Read either through readItems,
 * which creates the items, or through readProperty, which fills objects already held. The public
 * functions at the end make a fresh writer or reader for each call, so no state passes from one
 * call to the next. Reading changes the target in place, so a failure part way leaves the earlier
 * changes standing.
 */
#include "System/JSONSerialization.h"

#include "System/Collections.h"
#include "System/JSONSerializer.h"
#include "System/ObjectList.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Method.h"
#include "System/Rtti.h"
#include "System/StringBuilder.h"
#include "System/UnicodeTools.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <memory>

// The serializer stores objects through their reflected properties, the way the
// settings file and the copies of objects kept as text need them. Every object becomes
// an envelope {"Type": class name, "Value": content}; the content holds a list's items
// under "Items" and then one pair per property in declaration order.
//
// How a property is stored follows from its type:
//   integers            number (range-checked against the property's type on reading)
//   floating point      number (shortest text that reads back to the same double)
//   QString, and types convertible both ways with it     string
//   other types convertible both ways with a 64-bit integer (colours)   number
//   QChar               one-character string
//   bool                true or false
//   Q_ENUM              the value's name
//   Q_FLAG              the names of the single-bit members set, ascending, joined by ","
//   QObject pointer     the referenced object's envelope, read into the object held
//   QStringList         the envelope of a string list, {"Type":"TStringList",...}
//   method references   nothing
// Anything else cannot be stored and is reported as the platform kind it would be.
//
// Writing or reading a value property that cannot be stored fails that property; a
// failure inside a nested object makes its value null when writing, and when reading
// tolerantly only marks the reading incomplete.
//
// Reading never stores into a value property without a setter: it was written for
// information only, and failing on it would make every file with one unreadable. An
// empty envelope, which is what a null object is written as, reads as nothing, so a
// null object property survives a round trip. List items must be of the list's item
// class, since typed lists hand them out as that class. Writing refuses an object that
// refers back to one that is still being written instead of recursing without end.

namespace Jorv::System {

namespace {

// The last two values have no JSON form but are treated differently: writing skips an Event and
// raises for Unsupported, while reading raises for both as soon as the content names such a
// property.
enum class TKind {
    Integer,
    Float,
    String,
    Char,
    Boolean,
    Enumeration,
    Set,
    Object,
    StringList,
    Event,
    Unsupported,
};

// Both directions share these keys, so changing one makes text already stored unreadable. A
// missing Type or Value raises, but a missing Items merely leaves the list empty.
const QString TypeKey = QStringLiteral("Type");
const QString ValueKey = QStringLiteral("Value");
const QString ItemsKey = QStringLiteral("Items");
const QString StringListClass = QStringLiteral("TStringList");

// Both directions are needed because writing goes through toString and reading converts the text
// back. This only shows that the conversions exist; a particular text can still be refused later,
// in valueFromJSON.
bool isStringLike(QMetaType type)
{
    const QMetaType string = QMetaType::fromType<QString>();
    return QMetaType::canConvert(type, string) && QMetaType::canConvert(string, type);
}

// The integer twin of the rule above: a registered type that converts both ways with
// a 64-bit integer, but not with a string, is a number (a colour stays 255, not "255").
bool isIntegerLike(QMetaType type)
{
    const QMetaType integer = QMetaType::fromType<qlonglong>();
    return QMetaType::canConvert(type, integer) && QMetaType::canConvert(integer, type);
}

// The order of the tests matters. isEnumType is also true for a flags property, so the flags test
// has to come first; otherwise a combination of members would be looked up as a single enumeration
// name.
TKind kindOf(const QMetaProperty &property)
{
    if (property.isFlagType())
        return TKind::Set;
    if (property.isEnumType())
        return TKind::Enumeration;
    const QMetaType type = property.metaType();
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return TKind::Object;
    if (IsMethodType(type))
        return TKind::Event;
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TKind::Float;
    case QMetaType::QString:
        return TKind::String;
    case QMetaType::QChar:
        return TKind::Char;
    case QMetaType::Bool:
        return TKind::Boolean;
    case QMetaType::QStringList:
        return TKind::StringList;
    default:
        break;
    }
    // The bound on User keeps built-in types out: a QByteArray converts both ways with a string,
    // yet stays unsupported. An enumeration without reflected names also converts to an integer,
    // so it is excluded here rather than stored as a bare number. A type that passes both tests
    // below is stored as a string.
    if (type.id() >= QMetaType::User && !type.flags().testFlag(QMetaType::IsEnumeration)) {
        if (isStringLike(type))
            return TKind::String;
        if (isIntegerLike(type))
            return TKind::Integer;
    }
    return TKind::Unsupported;
}

// The platform's name of a kind that cannot be stored, for the error message.
QString unsupportedKindName(const QMetaProperty &property)
{
    // Runs from special to general. A QMetaObject pointer would also pass the pointer test, so its
    // name is checked earlier, and whatever matches nothing is called a record.
    if (kindOf(property) == TKind::Event)
        return QStringLiteral("tkMethod");
    const QMetaType type = property.metaType();
    const QString name = QString::fromLatin1(type.name());
    if (type.id() == QMetaType::QVariant)
        return QStringLiteral("tkVariant");
    if (type.flags().testFlag(QMetaType::IsEnumeration))
        return QStringLiteral("tkEnumeration");
    if (name.contains(QLatin1String("shared_ptr")) || name.startsWith(QLatin1String("QSharedPointer")))
        return QStringLiteral("tkInterface");
    if (name.contains(QLatin1String("QMetaObject")))
        return QStringLiteral("tkClassRef");
    if (name.startsWith(QLatin1String("std::function")))
        return QStringLiteral("tkProcedure");
    if (type.flags().testFlag(QMetaType::IsPointer))
        return QStringLiteral("tkPointer");
    if (name.startsWith(QLatin1String("std::array")))
        return QStringLiteral("tkArray");
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QVariantList
        || name.startsWith(QLatin1String("QList<")) || name.startsWith(QLatin1String("std::vector<")))
        return QStringLiteral("tkDynArray");
    return QStringLiteral("tkRecord");
}

QString propertyName(const QMetaProperty &property)
{
    return QString::fromLatin1(property.name());
}

// Builds the exception and leaves the throw to the caller. For a QVariant property Extra of a
// class TSample the message ends in "TSample.Extra :tkVariant".
Exception unsupportedProperty(const QObject *object, const QMetaProperty &property)
{
    return Exception(QStringLiteral("TSerializer: Unsupported property type: %1.%2 :%3")
                         .arg(ClassName(object), propertyName(property),
                              unsupportedKindName(property)));
}

// The text of a JSON scalar; anything else is the wrong type.
QString scalarText(const TJSONValue &value)
{
    // Numbers and booleans pass as text, so a string property accepts 12 as well as "12". Null,
    // arrays and objects raise.
    if (!value.IsString() && !value.IsNumber() && !value.IsBoolean())
        throw EInvalidCast();
    return value.Text();
}

// Returns its argument so that the check can stand inside a larger expression; the reference lives
// only as long as the value passed in.
const TJSONValue &expectObject(const TJSONValue &value)
{
    if (!value.IsObject())
        throw EInvalidCast();
    return value;
}

// Objects of these settings classes read whatever class name the file gives them.
bool acceptsAnyType(const QString &className)
{
    // The name tested is that of the object being filled, not the one found in the JSON.
    return className == QLatin1String("TDLTypeMappingsExt")
           || className == QLatin1String("TDLTypeMappingExt")
           || className == QLatin1String("TExtensionListExt");
}

// ---------------------------------------------------------------- enumerations, sets

QString setToString(const QMetaEnum &enumerator, qint64 value)
{
    QList<std::pair<quint64, QString>> members;
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        // The step through uint prevents sign extension. A member on bit 31 is the int
        // -2147483648; widened directly it would have its upper 33 bits set and fail the
        // single-bit test below.
        const quint64 bit = quint64(uint(enumerator.value(i)));
        // A value with one bit set shares no bit with itself minus one: 4 & 3 is 0, while the
        // combination 3 gives 3 & 2 = 2 and is passed over. Zero members are passed over too, so
        // an empty set becomes empty text.
        if (bit != 0 && (bit & (bit - 1)) == 0 && (quint64(value) & bit) != 0)
            members.append({bit, QString::fromLatin1(enumerator.key(i))});
    }
    // Pairs sort by bit first, so the text does not depend on declaration order: with Wide = 4
    // declared before Bold = 1, the value 5 gives "Bold,Wide". Two names for the same bit are both
    // written, which is harmless on reading because the bits are combined with or.
    std::sort(members.begin(), members.end());
    QStringList names;
    for (const auto &member : members) {
        if (names.isEmpty() || names.constLast() != member.second)
            names.append(member.second);
    }
    return names.join(u',');
}

// Searches all the keys, so a set may also name a combined member, although setToString writes
// single-bit ones only. The first matching key wins. Digits are not accepted in place of a name.
int enumValueOf(const QMetaEnum &enumerator, const QString &name)
{
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        if (SameTextFast(QString::fromLatin1(enumerator.key(i)), name))
            return enumerator.value(i);
    }
    throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(name));
}

// Accepts the text with or without surrounding brackets and skips empty pieces. With A = 1 and C =
// 4, "[A, ,C]" gives 5, and both "[]" and empty text give 0. One unknown name fails the whole set.
int stringToSet(const QMetaEnum &enumerator, QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'['))
        text.remove(0, 1);
    if (text.endsWith(u']'))
        text.chop(1);
    int value = 0;
    for (const QString &piece : text.split(u',')) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            value |= enumValueOf(enumerator, name);
    }
    return value;
}

// ---------------------------------------------------------------- numbers

struct TIntegerRange
{
    bool isSigned;
    qint64 min;
    // Unsigned, while min is signed, so that one struct can hold both the lowest signed and the
    // highest unsigned 64-bit value.
    quint64 max;
};

// Taking the limits from the compiler keeps the check right on each platform, as the width of long
// and the signedness of char differ between them.
template <class T>
constexpr TIntegerRange rangeOf()
{
    return {std::numeric_limits<T>::is_signed, qint64(std::numeric_limits<T>::min()),
            quint64(std::numeric_limits<T>::max())};
}

TIntegerRange integerRange(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int: return rangeOf<int>();
    case QMetaType::UInt: return rangeOf<uint>();
    case QMetaType::Short: return rangeOf<short>();
    case QMetaType::UShort: return rangeOf<ushort>();
    case QMetaType::Long: return rangeOf<long>();
    case QMetaType::ULong: return rangeOf<ulong>();
    case QMetaType::ULongLong: return rangeOf<qulonglong>();
    case QMetaType::Char: return rangeOf<char>();
    case QMetaType::SChar: return rangeOf<signed char>();
    case QMetaType::UChar: return rangeOf<uchar>();
    // Registered types that merely convert to an integer also end here. They get the full signed
    // 64-bit range, and any narrowing is left to the conversion at the end of valueFromJSON.
    default: return rangeOf<qlonglong>();
    }
}

// Parses the digits in the widest type of the right signedness and then compares them with the
// property's own range, so that an oversized number raises instead of being cut down by the later
// conversion.
QVariant integerFromJSON(const QObject *object, const QMetaProperty &property,
                         const TJSONValue &value)
{
    if (!value.IsNumber())
        throw EInvalidCast();
    const QString digits = value.Text();
    const TIntegerRange range = integerRange(property.metaType());
    bool ok = false;
    QVariant result;
    bool inRange = false;
    if (range.isSigned) {
        const qint64 number = digits.toLongLong(&ok);
        // The maximum is unsigned, so a negative number is raised to 0 before the cast; -5 would
        // otherwise turn into a huge value and fail. For a signed char, -5 passes as -5 >= -128
        // and 0 <= 127, while 300 fails against 127.
        inRange = number >= range.min && quint64(std::max<qint64>(number, 0)) <= range.max;
        result = QVariant(qlonglong(number));
    } else {
        // A minus sign leaves ok false, so a negative number for an unsigned property ends in the
        // range error below.
        const quint64 number = digits.startsWith(u'-') ? 0 : digits.toULongLong(&ok);
        inRange = number <= range.max;
        result = QVariant(qulonglong(number));
    }
    // Checked before ok, because parsing fails on such text too and it would otherwise be reported
    // as out of range. The text 1e3 is refused like 1.5, although its value is whole.
    const bool integral = !digits.contains(u'.') && !digits.contains(u'e', Qt::CaseInsensitive);
    if (!integral)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    if (!ok || !inRange) {
        throw ERangeError(QStringLiteral("%1 is out of range for %2.%3")
                              .arg(digits, ClassName(object), propertyName(property)));
    }
    return result;
}

QVariant floatFromJSON(const TJSONValue &value)
{
    if (!value.IsNumber())
        throw EInvalidCast();
    bool ok = false;
    const double number = value.Text().toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.Text()));
    return number;
}

// ---------------------------------------------------------------- writing

class TWriter
{
public:
    TJSONValue Envelope(const QObject *object);

private:
    TJSONValue content(const QObject *object);
    TJSONValue propertyValue(const QObject *object, const QMetaProperty &property);

    QList<const QObject *> m_path; // Not owned: the objects being written, outermost first.
};

// Gives the strings the shape of a list object, except that the items are bare strings rather than
// envelopes: a and b become {"Type":"TStringList","Value":{"Items":["a","b"]}}.
TJSONValue stringListEnvelope(const QStringList &lines)
{
    TJSONValue items = TJSONValue::Array();
    for (const QString &line : lines)
        items.Append(TJSONValue::String(line));
    TJSONValue content = TJSONValue::Object();
    content.AddPair(ItemsKey, std::move(items));
    TJSONValue envelope = TJSONValue::Object();
    envelope.AddPair(TypeKey, TJSONValue::String(StringListClass));
    envelope.AddPair(ValueKey, std::move(content));
    return envelope;
}

TJSONValue TWriter::Envelope(const QObject *object)
{
    TJSONValue envelope = TJSONValue::Object();
    if (!object)
        return envelope;
    // Only the objects on the current path count. One object referenced from two sibling
    // properties is written out twice in full; only a reference to itself or to an object
    // enclosing it raises.
    if (m_path.contains(object)) {
        throw Exception(QStringLiteral("TSerializer: %1 refers back to itself through its properties")
                            .arg(ClassName(object)));
    }
    m_path.append(object);
    // The path must shrink on exceptions too. propertyValue catches a nested failure and carries
    // on with the same writer, and a leftover entry would make a later reference to that object
    // look like a cycle.
    const auto leave = qScopeGuard([this] { m_path.removeLast(); });
    envelope.AddPair(TypeKey, TJSONValue::String(ClassName(object)));
    envelope.AddPair(ValueKey, content(object));
    return envelope;
}

TJSONValue TWriter::content(const QObject *object)
{
    // A class with its own serializer supplies the whole content; neither items nor properties are
    // added to it.
    if (const auto *serializer = dynamic_cast<const IJSONObjectSerializer *>(object))
        return serializer->ToJSON();
    TJSONValue content = TJSONValue::Object();
    if (const auto *list = dynamic_cast<const IObjectList *>(object)) {
        TJSONValue items = TJSONValue::Array();
        for (qsizetype i = 0; i < list->GetCount(); ++i)
            items.Append(Envelope(list->GetItem(i)));
        content.AddPair(ItemsKey, std::move(items));
    }
    // Properties without a setter are written as well. There is no catch here, so an unsupported
    // property fails the whole object, up to the nearest object property that encloses it.
    for (const QMetaProperty &property : PublishedProperties(object->metaObject())) {
        if (!property.isReadable() || kindOf(property) == TKind::Event)
            continue;
        content.AddPair(propertyName(property), propertyValue(object, property));
    }
    return content;
}

TJSONValue TWriter::propertyValue(const QObject *object, const QMetaProperty &property)
{
    const QVariant value = property.read(object);
    switch (kindOf(property)) {
    case TKind::Integer:
        // The signedness decides the path because an unsigned 64-bit value above the signed
        // maximum would come out negative: 18446744073709551615 would be written as -1.
        if (integerRange(property.metaType()).isSigned)
            return TJSONValue::Number(qint64(value.toLongLong()));
        return TJSONValue::Number(quint64(value.toULongLong()));
    case TKind::Float:
        return TJSONValue::Number(value.toDouble());
    case TKind::String:
    case TKind::Char:
        return TJSONValue::String(value.toString());
    case TKind::Boolean:
        return TJSONValue::Boolean(value.toBool());
    case TKind::Enumeration:
        return TJSONValue::String(
            QString::fromLatin1(property.enumerator().valueToKey(int(value.toLongLong()))));
    case TKind::Set:
        return TJSONValue::String(setToString(property.enumerator(), value.toLongLong()));
    case TKind::StringList:
        return stringListEnvelope(value.toStringList());
    case TKind::Object:
        // Recurses with the same m_path, which is how a cycle through properties is noticed. The
        // catch confines a failure to this one value, so the remaining properties are still
        // written.
        try {
            return Envelope(qvariant_cast<QObject *>(value));
        } catch (...) {
            return {};
        }
    case TKind::Event:
    case TKind::Unsupported:
        break;
    }
    throw unsupportedProperty(object, property);
}

// ---------------------------------------------------------------- reading

class TReader
{
public:
    explicit TReader(bool tolerant)
        : m_tolerant(tolerant)
    {}

    void Read(const TJSONValue *envelope, QObject *object);
    bool AllRead() const { return m_allRead; }

private:
    void readItems(QObject *object, IObjectList &list, const TJSONValue &content);
    std::unique_ptr<QObject> createItem(const TJSONValue &element, const QObject *list);
    std::unique_ptr<QObject> createItemStrictly(const TJSONValue &element, const QObject *list);
    void readProperty(QObject *object, const QMetaProperty &property, const TJSONValue &value);
    QVariant valueFromJSON(QObject *object, const QMetaProperty &property, const TJSONValue &value);

    // Decides only where failures stop. When set, createItem and the property loop in Read catch
    // them; when clear, they travel to the caller.
    bool m_tolerant;
    // Goes from true to false and never back. Nested reads use the same reader, so a failure at
    // any depth shows in the final answer.
    bool m_allRead = true;
};

// The content of an envelope whose Type names the class given; null for the empty
// envelope.
const TJSONValue *unwrap(const TJSONValue &envelope, const QString &className)
{
    // Tested before the look-up of Type, so that the empty envelope is not reported as lacking a
    // field. The envelope must already be known to be an object, and the pointer returned points
    // into it.
    if (envelope.Count() == 0)
        return nullptr;
    const TJSONValue *type = envelope.Find(TypeKey);
    if (!type)
        throw Exception(QStringLiteral("Field [Type] not found in JSONToObject"));
    // The name in the JSON is only compared here. It still has to be a scalar for the classes that
    // accept any name, because scalarText runs first.
    if (!SameTextFast(className, scalarText(*type)) && !acceptsAnyType(className))
        throw Exception(QStringLiteral("Class type mismatch in JSONToObject"));
    const TJSONValue *content = envelope.Find(ValueKey);
    if (!content)
        throw Exception(QStringLiteral("Field [Value] not found in JSONToObject"));
    return content;
}

// The empty envelope keeps the current lines, whereas an envelope whose content has no Items gives
// an empty list that replaces them.
QStringList stringListFromJSON(const TJSONValue &envelope, const QStringList &current)
{
    const TJSONValue *content = unwrap(expectObject(envelope), StringListClass);
    if (!content)
        return current;
    QStringList lines;
    if (const TJSONValue *items = expectObject(*content).Find(ItemsKey)) {
        if (!items->IsArray())
            throw EInvalidCast();
        for (qsizetype i = 0; i < items->Count(); ++i)
            lines.append(scalarText(items->At(i)));
    }
    return lines;
}

void TReader::Read(const TJSONValue *envelope, QObject *object)
{
    if (!envelope)
        return;
    if (!object) {
        if (expectObject(*envelope).Count() == 0)
            return;
        throw Exception(QStringLiteral("JSONToObject: there is no object to read %1 into")
                            .arg(envelope->Find(TypeKey) ? envelope->Find(TypeKey)->Text()
                                                         : QStringLiteral("the value")));
    }
    // The type is checked before anything in the object is touched, so a mismatch leaves the
    // object unchanged.
    const TJSONValue *content = unwrap(expectObject(*envelope), ClassName(object));
    if (!content)
        return;
    // Comes before the check that the content is an object, so a class with its own serializer may
    // use any JSON form for its content.
    if (auto *serializer = dynamic_cast<IJSONObjectSerializer *>(object)) {
        serializer->FromJSON(*content);
        return;
    }
    expectObject(*content);
    if (auto *list = dynamic_cast<IObjectList *>(object))
        readItems(object, *list, *content);
    // The loop follows the properties of the class, not the pairs in the JSON. Unknown names are
    // ignored, and a property that the content does not mention keeps its value.
    for (const QMetaProperty &property : PublishedProperties(object->metaObject())) {
        const TJSONValue *value = content->Find(propertyName(property));
        if (!value)
            continue;
        // In tolerant reading a failure costs just this property and the loop goes on. In strict
        // reading it leaves the loop, with the properties already read keeping their new values.
        try {
            readProperty(object, property, *value);
        } catch (...) {
            if (!m_tolerant)
                throw;
            m_allRead = false;
        }
    }
}

void TReader::readItems(QObject *object, IObjectList &list, const TJSONValue &content)
{
    // Runs before Items is looked up, so the list is emptied even when the content has no items or
    // holds something other than an array there.
    list.Clear();
    const TJSONValue *items = content.Find(ItemsKey);
    if (!items)
        return;
    if (!items->IsArray())
        throw EInvalidCast();
    for (qsizetype i = 0; i < items->Count(); ++i) {
        // A null item comes from a failure in tolerant reading and is left out, so the list may
        // end up shorter while the remaining items keep their order. Ownership leaves the
        // unique_ptr with the call to Add.
        if (std::unique_ptr<QObject> item = createItem(items->At(i), object))
            list.Add(item.release());
    }
}

// When tolerant, an item is dropped only for a failure that concerns it as a whole, such as an
// unregistered class or a missing Value. A bad property inside it is already caught in Read, so
// that item is kept.
std::unique_ptr<QObject> TReader::createItem(const TJSONValue &element, const QObject *list)
{
    if (!m_tolerant)
        return createItemStrictly(element, list);
    try {
        return createItemStrictly(element, list);
    } catch (...) {
        m_allRead = false;
        return nullptr;
    }
}

// Tolerant reading gets here too: a failure then only means that no item is given,
// and the item read so far is freed by the unwinding.
std::unique_ptr<QObject> TReader::createItemStrictly(const TJSONValue &element, const QObject *list)
{
    const TJSONValue *type = expectObject(element).Find(TypeKey);
    if (!type)
        throw Exception(QStringLiteral("JSONToObject: missing \"Type\" property"));
    const QString className = scalarText(*type);
    const QMetaObject *cls = FindClass(className);
    if (!cls)
        throw Exception(QStringLiteral("JSONToObject: unregistered class \"%1\"").arg(className));
    // Tested before an instance is created, so an object of an unsuitable class is never
    // constructed. Lists not derived from TJorvObjectListBase have no item class to test against
    // and take any registered class.
    if (const auto *typed = qobject_cast<const TJorvObjectListBase *>(list);
        typed && !cls->inherits(typed->ItemClass())) {
        throw Exception(QStringLiteral("JSONToObject: class \"%1\" cannot be an item of %2")
                            .arg(className, ClassName(list)));
    }
    std::unique_ptr<QObject> item(CreateInstance(cls));
    // The item is filled before the list receives it, so a failure here never adds a half-read
    // item.
    Read(&element, item.get());
    return item;
}

void TReader::readProperty(QObject *object, const QMetaProperty &property, const TJSONValue &value)
{
    switch (kindOf(property)) {
    case TKind::Event:
    case TKind::Unsupported:
        throw unsupportedProperty(object, property);
    case TKind::Object: {
        // Returns before the held object is looked at, so the empty envelope is accepted even when
        // the property holds null.
        if (expectObject(value).Count() == 0)
            return;
        QObject *held = qvariant_cast<QObject *>(property.read(object));
        if (!held) {
            throw Exception(QStringLiteral("JSONToObject: %1.%2 holds no object to read into")
                                .arg(ClassName(object), propertyName(property)));
        }
        // Fills the held object and never replaces the pointer, which is why object properties
        // need no setter.
        Read(&value, held);
        return;
    }
    default:
        break;
    }
    // Stands after the switch, so an unsupported kind raises even without a setter. For the other
    // kinds the JSON value is not examined at all, and one of the wrong form passes unnoticed.
    if (!property.isWritable())
        return;
    if (!property.write(object, valueFromJSON(object, property, value))) {
        throw Exception(QStringLiteral("JSONToObject: %1.%2 did not take the value %3")
                            .arg(ClassName(object), propertyName(property), value.ToJSON()));
    }
}

// Each case yields a broad type, such as a 64-bit integer, a double or a string, and the
// conversion at the end turns it into the property's exact type.
QVariant TReader::valueFromJSON(QObject *object, const QMetaProperty &property,
                                const TJSONValue &value)
{
    QVariant result;
    switch (kindOf(property)) {
    case TKind::Integer:
        result = integerFromJSON(object, property, value);
        break;
    case TKind::Float:
        result = floatFromJSON(value);
        break;
    case TKind::String:
        result = scalarText(value);
        break;
    case TKind::Char: {
        const QString text = scalarText(value);
        // The size counts UTF-16 units, so a character outside the basic plane, stored as a
        // surrogate pair, has size 2 and is refused, as is empty text.
        if (text.size() != 1)
            throw EConvertError(QStringLiteral("'%1' is not a single character").arg(text));
        result = text.at(0);
        break;
    }
    case TKind::Boolean:
        // Stricter than the string case: the text "true" is not taken for a boolean.
        if (!value.IsBoolean())
            throw EInvalidCast();
        result = value.AsBoolean();
        break;
    case TKind::Enumeration:
        if (!value.IsString())
            throw EInvalidCast();
        result = enumValueOf(property.enumerator(), value.Text());
        break;
    case TKind::Set:
        if (!value.IsString())
            throw EInvalidCast();
        result = stringToSet(property.enumerator(), value.Text());
        break;
    case TKind::StringList:
        // The current value is handed over because an empty envelope must leave the list as it is.
        result = stringListFromJSON(value, property.read(object).toStringList());
        break;
    default:
        throw unsupportedProperty(object, property);
    }
    // For registered types this runs their own converter, so text that the converter rejects
    // raises here, before anything is written to the object.
    if (!result.convert(property.metaType()))
        throw EInvalidCast();
    return result;
}

} // namespace

TJSONValue ObjectToJSONObject(const QObject *object)
{
    return TWriter().Envelope(object);
}

QString ObjectToJSON(const QObject *object)
{
    return ObjectToJSONObject(object).ToJSON();
}

void LoadObjectFromJSONObject(const TJSONValue *envelope, QObject *object)
{
    TReader(false).Read(envelope, object);
}

void LoadObjectFromJSON(const QString &text, QObject *object)
{
    if (text.isEmpty())
        return;
    const std::optional<TJSONValue> parsed = TJSONValue::Parse(text);
    if (!parsed)
        return;
    // The reader works on pointers into the parsed value, which stays alive until this call
    // returns.
    LoadObjectFromJSONObject(&expectObject(*parsed), object);
}

bool TryLoadObjectFromJSON(const QString &text, QObject *object)
{
    if (text.isEmpty())
        return true;
    const std::optional<TJSONValue> parsed = TJSONValue::Parse(text);
    if (!parsed || !parsed->IsObject())
        return false;
    // Catches what the reader itself lets through, such as a wrong Type on the outermost envelope.
    // An answer of false does not mean the object is unchanged, since whatever fitted has already
    // been stored.
    try {
        TReader reader(true);
        reader.Read(&*parsed, object);
        return reader.AllRead();
    } catch (...) {
        return false;
    }
}

} // namespace Jorv::System
