/*
 * Turns the raw bytes a dataset holds for a field into typed values and texts, and back. TField
 * raises an error for each conversion a class does not support, and the descendants override those
 * that fit their type. Reads go through the dataset's field data calls, and most writes end in
 * TField::SetData, which checks the dataset's state first; BLOB contents travel through streams
 * instead. TFields keeps the fields in order, owns them and tells the dataset of changes to the
 * list. A table from data type to class decides which field class is the default for a type.
 */
#include "System/Platform/Fields.h"

#include "System/Platform/DataSet.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Guid.h"
#include "System/Platform/NumberText.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaType>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <QCoreApplication>

namespace Jorv::System {

namespace {

// The table is indexed by the data type and built on first use. Types that are not listed stay
// null, which means they have no default class.
std::array<TFieldClass, ftSingle + 1> &fieldsDefaultClasses()
{
    static std::array<TFieldClass, ftSingle + 1> classes = [] {
        std::array<TFieldClass, ftSingle + 1> table{};
        table[ftString] = &TStringField::staticMetaObject;
        table[ftWideString] = &TWideStringField::staticMetaObject;
        table[ftInteger] = &TIntegerField::staticMetaObject;
        table[ftLargeint] = &TLargeintField::staticMetaObject;
        table[ftBoolean] = &TBooleanField::staticMetaObject;
        table[ftFloat] = &TFloatField::staticMetaObject;
        table[ftCurrency] = &TCurrencyField::staticMetaObject;
        table[ftDate] = &TDateField::staticMetaObject;
        table[ftTime] = &TTimeField::staticMetaObject;
        table[ftDateTime] = &TDateTimeField::staticMetaObject;
        table[ftBlob] = &TBlobField::staticMetaObject;
        table[ftGraphic] = &TGraphicField::staticMetaObject;
        table[ftMemo] = &TMemoField::staticMetaObject;
        table[ftWideMemo] = &TWideMemoField::staticMetaObject;
        table[ftGuid] = &TGuidField::staticMetaObject;
        return table;
    }();
    return classes;
}

// The room a number is read into: what a dataset engine writes a fixed-size value of
// any type into, so that reading a number never grows the buffer it was given.
constexpr qsizetype FieldsNumberRoom = 16;

// Copies the bytes instead of casting the pointer, so the buffer needs no particular alignment. A
// buffer shorter than T gives zero.
template <typename T>
T fieldsReadNumber(const TValueBuffer &buffer)
{
    T value{};
    if (buffer.size() >= qsizetype(sizeof(T)))
        std::memcpy(&value, buffer.constData(), sizeof(T));
    return value;
}

// A number of the field's value, read as from a buffer of FieldsNumberRoom bytes;
// false when the field has no value.
template <typename T>
bool fieldsReadFixed(const TField &field, T &value)
{
    alignas(8) char room[FieldsNumberRoom] = {};
    const qsizetype size
        = FieldDataSet(field).GetFixedFieldData(const_cast<TField *>(&field), room, FieldsNumberRoom);
    // A negative size is the sign for no value, which differs from a stored zero.
    if (size < 0)
        return false;
    value = T{};
    // A value with fewer bytes than T counts as present but reads as zero.
    if (size >= qsizetype(sizeof(T)))
        std::memcpy(&value, room, sizeof(T));
    return true;
}

// The buffer has exactly the size of T in the machine's byte order: 4 bytes for a qint32, 8 for a
// double. The type passed in therefore decides the stored width.
template <typename T>
TValueBuffer fieldsNumberBuffer(T value)
{
    TValueBuffer buffer(qsizetype(sizeof(T)), Qt::Uninitialized);
    std::memcpy(buffer.data(), &value, sizeof(T));
    return buffer;
}

[[noreturn]] void fieldsRangeError(double value, const TField &field, double low, double high)
{
    throw ERangeError(QCoreApplication::translate("Stelvane", "%1 is not a valid value for field '%2'. The allowed range "
                                     "is %3 to %4")
                          .arg(FloatToStr(value), field.DisplayName(), FloatToStr(low),
                               FloatToStr(high)));
}

qint64 fieldsIntegerText(const QString &text)
{
    qint64 value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid integer value").arg(text));
    return value;
}

double fieldsFloatText(const QString &text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid floating point value").arg(text));
    return value;
}

// Rounds half to even, as the platform's integer conversion of reals does.
qint64 fieldsRound(double value)
{
    // nearbyint follows the current rounding mode, which by default sends ties to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(value));
}

const TFormatSettings &fieldsSettings()
{
    return TFormatSettings::User();
}

// An editor without a format of its own falls back on the display format. An empty result tells
// the caller to use the plain notation of its type.
QString fieldsNumberFormat(const QString &displayFormat, const QString &editFormat,
                           bool displayText)
{
    return displayText || editFormat.isEmpty() ? displayFormat : editFormat;
}

} // namespace

TFieldClass DefaultFieldClass(TFieldType Type)
{
    return Type <= ftSingle ? fieldsDefaultClasses()[Type] : nullptr;
}

// Changes the one table that all later DefaultFieldClass calls read. A null class is accepted and
// leaves the type without a default; a class that does not descend from TField is refused before
// the table is touched.
void SetDefaultFieldClass(TFieldType Type, TFieldClass Class)
{
    if (Class && !Class->inherits(&TField::staticMetaObject))
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "%1 is no field class").arg(QString::fromLatin1(Class->className())));
    if (Type <= ftSingle)
        fieldsDefaultClasses()[Type] = Class;
}

// Makes a field through its meta-object, so the class must have an invokable constructor with a
// single QObject pointer parameter. The owner is passed to that constructor; joining a dataset is
// a separate step, through SetDataSet or TFields::Add.
TField *CreateFieldOfClass(TFieldClass Class, QObject *Owner)
{
    if (!Class || !Class->inherits(&TField::staticMetaObject))
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "No field class to create the field with"));
    // The constructor taking the owner is found by its parameter type: newInstance
    // would compose and normalize its signature text for every field of every open.
    int constructor = -1;
    for (int i = 0; i < Class->constructorCount(); ++i) {
        const QMetaMethod method = Class->constructor(i);
        if (method.parameterCount() == 1
            && method.parameterMetaType(0) == QMetaType::fromType<QObject *>()) {
            constructor = i;
            break;
        }
    }
    QObject *object = nullptr;
    if (constructor >= 0) {
        QObject *owner = Owner;
        // The first slot receives the new object, and the second points to the argument. Both hold
        // addresses of variables, which is why the owner is copied into a local one.
        void *args[] = {&object, &owner};
        // A result of zero or more means that the call was not carried out, so there is no object
        // to use.
        if (Class->static_metacall(QMetaObject::CreateInstance, constructor, args) >= 0)
            object = nullptr;
    }
    auto *field = qobject_cast<TField *>(object);
    if (!field) {
        // The object may exist without being a TField, and then it has to be destroyed here.
        // Deleting null does nothing.
        delete object;
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "%1 has no invokable constructor taking the owner")
                               .arg(QString::fromLatin1(Class->className())));
    }
    return field;
}

// Callers get a reference and need no null check of their own, since a field without a dataset
// ends in an exception here.
TDataSet &FieldDataSet(const TField &field)
{
    if (!field.DataSet())
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Field '%1' has no dataset").arg(field.DisplayName()));
    return *field.DataSet();
}

// ---- TField

TField::TField(QObject *owner)
    : QObject(owner)
{}

// Out of line: the pointer's cast needs the dataset's whole class, which this header
// cannot include.
TDataSet *TField::DataSet() const
{
    return m_dataSet;
}

// Leaves the dataset's list so that no pointer to the dead field stays in it. TFields::Clear
// resets m_dataSet before it deletes a field, and this step is then skipped.
TField::~TField()
{
    if (m_dataSet)
        m_dataSet->Fields().Remove(this);
}

// Moves the field from one dataset to another, or out of any when null is given. All checks on
// both datasets come before the first change, so an exception leaves the field where it was.
void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->CheckInactive();
    if (dataSet) {
        dataSet->CheckInactive();
        if (!m_fieldName.isEmpty() && dataSet->FindField(m_fieldName))
            throw EDatabaseError(QCoreApplication::translate("Stelvane", "Duplicate field name '%1'").arg(m_fieldName));
    }
    if (m_dataSet)
        m_dataSet->Fields().Remove(this);
    // Add sets m_dataSet to the new dataset, as Remove has reset it for the old one.
    if (dataSet)
        dataSet->Fields().Add(this);
}

void TField::SetFieldName(const QString &name)
{
    // A change of case alone, such as "id" to "ID", skips the search, which would find this very
    // field and report it as a duplicate.
    if (m_dataSet && name.compare(m_fieldName, Qt::CaseInsensitive) != 0
        && m_dataSet->FindField(name))
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Duplicate field name '%1'").arg(name));
    m_fieldName = name;
}

void TField::SetFieldKind(TFieldKind kind)
{
    if (kind == m_fieldKind)
        return;
    if (m_dataSet)
        m_dataSet->CheckInactive();
    m_fieldKind = kind;
}

void TField::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // Visibility alters which columns are shown, so the layout event is sent and not the plain
    // data event.
    PropertyChanged(true);
}

void TField::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    PropertyChanged(false);
}

QString TField::DisplayName() const
{
    return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel;
}

// With an empty label DisplayName falls back on the field name, so a label that matched the name
// follows a later rename.
void TField::SetDisplayLabel(const QString &label)
{
    // A label equal to the name is no label of its own.
    const QString value = label == m_fieldName ? QString() : label;
    if (value == m_displayLabel)
        return;
    m_displayLabel = value;
    PropertyChanged(true);
}

int TField::Index() const
{
    return m_dataSet ? m_dataSet->Fields().IndexOf(this) : -1;
}

// Without a dataset there is no order to change, and the call has no effect.
void TField::SetIndex(int index)
{
    if (m_dataSet)
        m_dataSet->Fields().SetFieldIndex(this, index);
}

// The size takes part in how values are laid out in buffers, so it is changed while the dataset is
// inactive.
void TField::SetSize(int size)
{
    if (m_dataSet)
        m_dataSet->CheckInactive();
    m_size = size;
}

bool TField::CanModify() const
{
    return !m_readOnly && m_dataSet && m_dataSet->CanModify();
}

// An inactive dataset is not notified. The flag chooses between a layout change, as for a label,
// and a refresh of the shown data, as for a number format.
void TField::PropertyChanged(bool layoutAffected)
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(layoutAffected ? deLayoutChange : deDataSetChange, 0);
}

bool TField::GetData(TValueBuffer &buffer, bool nativeFormat) const
{
    TDataSet &dataSet = FieldDataSet(*this);
    return dataSet.GetFieldData(const_cast<TField *>(this), buffer, nativeFormat);
}

bool TField::HasData() const
{
    // The buffer's content is of no interest here; the return value alone tells whether there is a
    // value.
    TValueBuffer none;
    return GetData(none);
}

// The gate for writing a buffer to the dataset. When a record is being edited or inserted, the
// field's read-only flag is respected. Key, filter and calculation states accept the value without
// looking at that flag, and the states not listed raise an error.
void TField::SetData(const TValueBuffer &buffer, bool nativeFormat)
{
    TDataSet &dataSet = FieldDataSet(*this);
    switch (dataSet.State()) {
    case dsEdit:
    case dsInsert:
        if (m_readOnly)
            throw EDatabaseError(QCoreApplication::translate("Stelvane", "Field '%1' cannot be modified").arg(DisplayName()));
        break;
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
        break;
    default:
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Dataset not in edit or insert mode"));
    }
    dataSet.SetFieldData(this, buffer, nativeFormat);
}

// An empty buffer stands for no value. It passes through the same state and read-only checks as
// any other write.
void TField::Clear()
{
    SetData(TValueBuffer());
}

// This does not return, so the getters below that call it need no return statement.
void TField::AccessError(const QString &typeName) const
{
    throw EDatabaseError(
        QCoreApplication::translate("Stelvane", "Cannot access field '%1' as type %2").arg(DisplayName(), typeName));
}

bool TField::GetIsNull() const { return !HasData(); }
QString TField::GetAsString() const { AccessError(QStringLiteral("String")); }
void TField::SetAsStringValue(const QString &) { AccessError(QStringLiteral("String")); }
qint32 TField::GetAsInteger() const { AccessError(QStringLiteral("Integer")); }
void TField::SetAsIntegerValue(qint32) { AccessError(QStringLiteral("Integer")); }
// A class that overrides the 32-bit getter alone thus answers for both widths. The setter has no
// such fallback and raises an error.
qint64 TField::GetAsLargeInt() const { return GetAsInteger(); }
void TField::SetAsLargeIntValue(qint64) { AccessError(QStringLiteral("Largeint")); }
double TField::GetAsFloat() const { AccessError(QStringLiteral("Float")); }
void TField::SetAsFloatValue(double) { AccessError(QStringLiteral("Float")); }
TCurrency TField::GetAsCurrency() const
{
    // Scaling before rounding keeps the fraction down to the smallest currency unit, with ties
    // going to the even one.
    return TCurrency::FromScaled(fieldsRound(GetAsFloat() * double(TCurrency::Scale)));
}
void TField::SetAsCurrencyValue(TCurrency value) { SetAsFloat(value.ToDouble()); }
bool TField::GetAsBoolean() const { AccessError(QStringLiteral("Boolean")); }
void TField::SetAsBooleanValue(bool) { AccessError(QStringLiteral("Boolean")); }
TDateTime TField::GetAsDateTime() const { AccessError(QStringLiteral("DateTime")); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError(QStringLiteral("DateTime")); }
QByteArray TField::GetAsBytes() const { AccessError(QStringLiteral("Bytes")); }
void TField::SetAsBytesValue(const QByteArray &) { AccessError(QStringLiteral("Bytes")); }
QUuid TField::GetAsGuid() const { AccessError(QStringLiteral("TGUID")); }
void TField::SetAsGuidValue(const QUuid &) { AccessError(QStringLiteral("TGUID")); }
Variant TField::GetAsVariant() const { AccessError(QStringLiteral("Variant")); }
void TField::SetVarValue(const Variant &) { AccessError(QStringLiteral("Variant")); }

// Null and empty variants both clear the field, so a SetVarValue override receives neither from
// here.
void TField::SetAsVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetVarValue(value);
}

Variant TField::OldValue() const
{
    return FieldDataSet(*this).GetStateFieldValue(dsOldValue, const_cast<TField *>(this));
}

// The flag for display or editing is ignored, so DisplayText and Text agree unless a class
// overrides this.
void TField::GetText(QString &text, bool) const
{
    text = GetAsString();
}

QString TField::DisplayText() const
{
    QString text;
    GetText(text, true);
    return text;
}

QString TField::Text() const
{
    QString text;
    GetText(text, false);
    return text;
}

// A null source clears the field. Otherwise the value travels as a variant, and a null value in
// the source clears this field too.
void TField::Assign(const TField *source)
{
    if (!source)
        Clear();
    else
        SetAsVariant(source->AsVariant());
}

// ---- TFields

TFields::TFields(TDataSet *dataSet)
    : m_dataSet(dataSet)
{}

TFields::~TFields()
{
    Clear();
}

void TFields::indexOutOfBounds(int index)
{
    throw EListError::IndexOutOfBounds(index);
}

// The first field whose name matches without regard to case is taken, and null means that there is
// none. FieldByName raises an error in that case instead.
TField *TFields::FindField(const QString &name) const
{
    for (TField *field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField *TFields::FieldByName(const QString &name) const
{
    if (TField *field = FindField(name))
        return field;
    throw EDatabaseError(QCoreApplication::translate("Stelvane", "Field '%1' not found").arg(name));
}

// Null and fields already in the list are ignored. Names are not compared here, and a field is not
// taken out of another dataset's list; SetDataSet does both before it calls this.
void TFields::Add(TField *field)
{
    if (!field || m_fields.contains(field))
        return;
    m_fields.append(field);
    field->m_dataSet = m_dataSet;
    changed();
}

// The field is detached but not deleted. A field that is not in the list keeps its dataset
// pointer.
void TFields::Remove(TField *field)
{
    if (m_fields.removeAll(field) == 0)
        return;
    field->m_dataSet = nullptr;
    changed();
}

void TFields::SetFieldIndex(TField *field, int index)
{
    const qsizetype current = m_fields.indexOf(field);
    if (current < 0)
        return;
    // A position outside the list moves to the nearest end: among three fields, 9 becomes 2 and -1
    // becomes 0.
    index = qBound(0, index, int(m_fields.size()) - 1);
    if (index == current)
        return;
    m_fields.move(current, index);
    changed();
}

// Deletes the fields, which this list owns. The list is emptied first and each field loses its
// dataset pointer before it is deleted, so that its destructor does not come back to Remove. The
// dataset is then told once, not once for each field.
void TFields::Clear()
{
    if (m_fields.isEmpty())
        return;
    const QList<TField *> fields = std::exchange(m_fields, {});
    for (TField *field : fields) {
        field->m_dataSet = nullptr;
        delete field;
    }
    changed();
}

void TFields::changed()
{
    // A dataset that is being destroyed is not notified, since its event handling could reach
    // parts that are already gone.
    if (m_dataSet && !m_dataSet->m_destroying)
        m_dataSet->DataEvent(deFieldListChange, 0);
}

// ---- TStringField and the text classes

TStringField::TStringField(QObject *owner)
    : TField(owner)
{
    SetDataType(ftString);
    SetSize(20);
}

// Returns false and an empty text when the field has no value. This is how callers tell null from
// a stored empty string, which GetAsString cannot show.
bool TStringField::GetValue(QString &value) const
{
    TValueBuffer buffer(DataSize(), '\0');
    if (!GetData(buffer)) {
        value.clear();
        return false;
    }
    // The text ends at the first zero byte, or at the end of the buffer if there is none.
    value = QString::fromLatin1(buffer.constData(), qstrnlen(buffer.constData(), buffer.size()));
    return true;
}

QString TStringField::GetAsString() const
{
    QString value;
    GetValue(value);
    return value;
}

void TStringField::SetAsStringValue(const QString &value)
{
    // Text beyond Size is cut without an error: with a size of 5, "Jorvik" is stored as "Jorvi"
    // and a zero byte. An empty string still writes that one byte, which keeps it apart from the
    // empty buffer that Clear writes.
    TValueBuffer buffer = value.left(Size()).toLatin1();
    buffer.append('\0');
    SetData(buffer);
}

// Parsing in 64 bits first lets "3000000000" be recognized as a number and then refused as too
// large for 32 bits, with the same error as text that is no number.
qint32 TStringField::GetAsInteger() const
{
    const qint64 value = GetAsLargeInt();
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid integer value").arg(GetAsString()));
    return qint32(value);
}

qint64 TStringField::GetAsLargeInt() const
{
    return fieldsIntegerText(GetAsString());
}

double TStringField::GetAsFloat() const
{
    return fieldsFloatText(GetAsString());
}

void TStringField::SetAsFloatValue(double value)
{
    SetAsString(FloatToStr(value, fieldsSettings()));
}

bool TStringField::GetAsBoolean() const
{
    const QString text = GetAsString();
    // The first letter alone decides: "Yes" and "true" are true, while "1", "False" and an empty
    // or null text are false.
    return !text.isEmpty() && QStringLiteral("TtYy").contains(text.front());
}

void TStringField::SetAsBooleanValue(bool value)
{
    SetAsString(value ? QStringLiteral("True") : QStringLiteral("False"));
}

TDateTime TStringField::GetAsDateTime() const
{
    return StrToDateTime(GetAsString());
}

void TStringField::SetAsDateTimeValue(TDateTime value)
{
    SetAsString(DateTimeToStr(value));
}

Variant TStringField::GetAsVariant() const
{
    QString value;
    return GetValue(value) ? Variant(value) : Variant::Null();
}

TWideStringField::TWideStringField(QObject *owner)
    : TStringField(owner)
{
    // Replaces the type set by the base constructor; the default size of 20 stays.
    SetDataType(ftWideString);
}

bool TWideStringField::GetValue(QString &value) const
{
    TValueBuffer buffer(DataSize(), '\0');
    if (!GetData(buffer)) {
        value.clear();
        return false;
    }
    const auto *units = reinterpret_cast<const char16_t *>(buffer.constData());
    // The buffer is counted in 16-bit units here, so the search for the terminating zero stays
    // inside it.
    const qsizetype capacity = buffer.size() / 2;
    qsizetype length = 0;
    while (length < capacity && units[length] != 0)
        ++length;
    value = QString::fromUtf16(units, length);
    return true;
}

// Size counts UTF-16 units, and each takes two bytes. "abc" becomes 6 bytes of text and a 2-byte
// zero, 8 in all.
void TWideStringField::SetAsStringValue(const QString &value)
{
    const QString text = value.left(Size());
    TValueBuffer buffer(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    buffer.append(2, '\0');
    SetData(buffer);
}

TGuidField::TGuidField(QObject *owner)
    : TStringField(owner)
{
    SetDataType(ftGuid);
    // A GUID in braces has 32 digits, 4 hyphens and 2 braces, 38 characters in all.
    SetSize(38);
}

// A null field gives the null GUID, while text that cannot be read as a GUID raises an error.
QUuid TGuidField::GetAsGuid() const
{
    QString text;
    if (!GetValue(text))
        return QUuid();
    QUuid guid;
    if (!TryStringToGuid(text, guid))
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid GUID value").arg(text));
    return guid;
}

void TGuidField::SetAsGuidValue(const QUuid &value)
{
    // The braces are part of the stored form and fill the 38 characters set in the constructor. A
    // smaller size would cut the text.
    SetAsString(value.toString(QUuid::WithBraces).toUpper());
}

// ---- numbers

TNumericField::TNumericField(QObject *owner)
    : TField(owner)
{}

void TNumericField::SetDisplayFormat(const QString &format)
{
    if (format == m_displayFormat)
        return;
    m_displayFormat = format;
    PropertyChanged(false);
}

void TNumericField::SetEditFormat(const QString &format)
{
    if (format == m_editFormat)
        return;
    m_editFormat = format;
    PropertyChanged(false);
}

TIntegerField::TIntegerField(QObject *owner)
    : TNumericField(owner)
{
    SetDataType(ftInteger);
}

// A null field reads as 0. Use IsNull or AsVariant where the difference matters.
qint32 TIntegerField::GetAsInteger() const
{
    qint32 value = 0;
    return fieldsReadFixed(*this, value) ? value : 0;
}

void TIntegerField::SetAsIntegerValue(qint32 value)
{
    SetData(fieldsNumberBuffer(value));
}

// The range is checked before the value is narrowed: 2147483647 is stored, and 2147483648 raises
// an error that names the field and its limits.
void TIntegerField::SetAsLargeIntValue(qint64 value)
{
    constexpr qint64 low = std::numeric_limits<qint32>::min();
    constexpr qint64 high = std::numeric_limits<qint32>::max();
    if (value < low || value > high)
        fieldsRangeError(double(value), *this, double(low), double(high));
    SetAsInteger(qint32(value));
}

void TIntegerField::SetAsFloatValue(double value)
{
    constexpr double low = std::numeric_limits<qint32>::min();
    constexpr double high = std::numeric_limits<qint32>::max();
    const double rounded = std::nearbyint(value);
    // The test is applied to the rounded value, so 2147483647.4 is accepted and 2147483647.5 is
    // not. Written as a negated range it also refuses NaN, for which every comparison is false.
    if (!(rounded >= low && rounded <= high))
        fieldsRangeError(value, *this, low, high);
    SetAsInteger(qint32(rounded));
}

// Null gives an empty text, since GetAsInteger alone would show it as 0.
QString TIntegerField::GetAsString() const
{
    return HasData() ? QString::number(GetAsInteger()) : QString();
}

// An empty text means null. Other text is read in 64 bits, so a number too large for the field is
// reported as a range error and not as bad text.
void TIntegerField::SetAsStringValue(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        SetAsLargeInt(fieldsIntegerText(value));
}

Variant TIntegerField::GetAsVariant() const
{
    qint32 value = 0;
    return fieldsReadFixed(*this, value) ? Variant(value) : Variant::Null();
}

// One read of the dataset serves both the test for null and the value. A null field gives an empty
// text, whatever format is set.
void TIntegerField::GetText(QString &text, bool displayText) const
{
    TValueBuffer buffer(FieldsNumberRoom, '\0');
    if (!GetData(buffer)) {
        text.clear();
        return;
    }
    const qint32 value = fieldsReadNumber<qint32>(buffer);
    const QString format = fieldsNumberFormat(DisplayFormat(), EditFormat(), displayText);
    text = format.isEmpty() ? QString::number(value) : FormatFloat(format, value, fieldsSettings());
}

TLargeintField::TLargeintField(QObject *owner)
    : TNumericField(owner)
{
    SetDataType(ftLargeint);
}

qint64 TLargeintField::GetAsLargeInt() const
{
    qint64 value = 0;
    return fieldsReadFixed(*this, value) ? value : 0;
}

void TLargeintField::SetAsLargeIntValue(qint64 value)
{
    SetData(fieldsNumberBuffer(value));
}

// A value that does not fit in 32 bits raises an error and is not cut to its lower bits.
qint32 TLargeintField::GetAsInteger() const
{
    const qint64 value = GetAsLargeInt();
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw EIntOverflow();
    return qint32(value);
}

// The fraction is rounded away before the range test, with ties going to the even number. NaN
// fails both comparisons and is refused with the values out of range.
void TLargeintField::SetAsFloatValue(double value)
{
    const double rounded = std::nearbyint(value);
    // 2^63 itself is outside the range; every double below it is inside.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        fieldsRangeError(value, *this, -9223372036854775808.0, 9223372036854775807.0);
    SetAsLargeInt(qint64(rounded));
}

QString TLargeintField::GetAsString() const
{
    return HasData() ? QString::number(GetAsLargeInt()) : QString();
}

void TLargeintField::SetAsStringValue(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        SetAsLargeInt(fieldsIntegerText(value));
}

Variant TLargeintField::GetAsVariant() const
{
    qint64 value = 0;
    return fieldsReadFixed(*this, value) ? Variant(value) : Variant::Null();
}

void TLargeintField::GetText(QString &text, bool displayText) const
{
    TValueBuffer buffer(FieldsNumberRoom, '\0');
    if (!GetData(buffer)) {
        text.clear();
        return;
    }
    const qint64 value = fieldsReadNumber<qint64>(buffer);
    const QString format = fieldsNumberFormat(DisplayFormat(), EditFormat(), displayText);
    // Without a format the digits come straight from the integer. A format needs a double, which
    // holds every integer exactly up to 2^53 in size.
    text = format.isEmpty() ? QString::number(value)
                            : FormatFloat(format, double(value), fieldsSettings());
}

TFloatField::TFloatField(QObject *owner)
    : TNumericField(owner)
{
    SetDataType(ftFloat);
}

void TFloatField::SetPrecision(int precision)
{
    // Values outside 2 to 15 are moved to the nearest limit, so 0 becomes 2 and 20 becomes 15. A
    // double carries 15 decimal digits reliably.
    precision = qBound(2, precision, 15);
    if (precision == m_precision)
        return;
    m_precision = precision;
    PropertyChanged(false);
}

// The flag affects the text that GetText makes when no format applies; the stored value stays a
// double.
void TFloatField::SetCurrency(bool currency)
{
    if (currency == m_currency)
        return;
    m_currency = currency;
    PropertyChanged(false);
}

double TFloatField::GetAsFloat() const
{
    double value = 0;
    return fieldsReadFixed(*this, value) ? value : 0.0;
}

void TFloatField::SetAsFloatValue(double value)
{
    SetData(fieldsNumberBuffer(value));
}

// Rounds instead of cutting off the fraction, so 2.7 gives 3 and 2.5 gives 2. Null gives 0, and
// NaN raises the same overflow error as a value out of range.
qint32 TFloatField::GetAsInteger() const
{
    const double value = std::nearbyint(GetAsFloat());
    if (!(value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()))
        throw EIntOverflow();
    return qint32(value);
}

qint64 TFloatField::GetAsLargeInt() const
{
    const double value = std::nearbyint(GetAsFloat());
    // The upper limit is 2^63 and is itself excluded, because the largest qint64, 2^63 - 1, has no
    // exact double.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        throw EIntOverflow();
    return qint64(value);
}

TCurrency TFloatField::GetAsCurrency() const
{
    return TCurrency::FromScaled(fieldsRound(GetAsFloat() * double(TCurrency::Scale)));
}

// Neither the formats nor the precision take part here; they apply to the text from GetText.
QString TFloatField::GetAsString() const
{
    return HasData() ? FloatToStr(GetAsFloat(), fieldsSettings()) : QString();
}

void TFloatField::SetAsStringValue(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        SetAsFloat(fieldsFloatText(value));
}

Variant TFloatField::GetAsVariant() const
{
    double value = 0;
    return fieldsReadFixed(*this, value) ? Variant(value) : Variant::Null();
}

// An explicit format comes first, then the currency notation, then the general one with
// m_precision digits. For currency, display text uses ffCurrency and text for editing uses
// ffFixed.
void TFloatField::GetText(QString &text, bool displayText) const
{
    TValueBuffer buffer(FieldsNumberRoom, '\0');
    if (!GetData(buffer)) {
        text.clear();
        return;
    }
    const double value = fieldsReadNumber<double>(buffer);
    const QString format = fieldsNumberFormat(DisplayFormat(), EditFormat(), displayText);
    if (!format.isEmpty())
        text = FormatFloat(format, value, fieldsSettings());
    else if (m_currency)
        text = FloatToStrF(value, displayText ? ffCurrency : ffFixed, m_precision,
                           fieldsSettings().CurrencyDecimals, fieldsSettings());
    else
        text = FloatToStrF(value, ffGeneral, m_precision, 0, fieldsSettings());
}

// The value is still held as a double, like its base class; the type and the currency flag are
// what differ.
TCurrencyField::TCurrencyField(QObject *owner)
    : TFloatField(owner)
{
    SetDataType(ftCurrency);
    SetCurrency(true);
}

// ---- TBooleanField

TBooleanField::TBooleanField(QObject *owner)
    : TField(owner)
{
    SetDataType(ftBoolean);
    // An empty setting installs the texts "True" and "False", so both are in place before the
    // first read.
    SetDisplayValues(QString());
}

// Splits the setting at its first semicolon: "Yes;No" gives "Yes" for true and "No" for false.
// Without a semicolon the whole text stands for true, and false is shown as an empty text.
void TBooleanField::SetDisplayValues(const QString &values)
{
    m_displayValues = values;
    if (values.isEmpty()) {
        m_trueText = QStringLiteral("True");
        m_falseText = QStringLiteral("False");
    } else {
        const qsizetype separator = values.indexOf(u';');
        m_trueText = separator < 0 ? values : values.left(separator);
        m_falseText = separator < 0 ? QString() : values.mid(separator + 1);
    }
    PropertyChanged(true);
}

bool TBooleanField::GetAsBoolean() const
{
    TValueBuffer buffer(2, '\0');
    // Values are 16 bits wide, and any number but zero is true. Null reads as false.
    return GetData(buffer) && fieldsReadNumber<qint16>(buffer) != 0;
}

void TBooleanField::SetAsBooleanValue(bool value)
{
    SetData(fieldsNumberBuffer(qint16(value ? 1 : 0)));
}

QString TBooleanField::GetAsString() const
{
    TValueBuffer buffer(2, '\0');
    if (!GetData(buffer))
        return QString();
    return fieldsReadNumber<qint16>(buffer) != 0 ? m_trueText : m_falseText;
}

// Accepts any beginning of either text without regard to case: with "Yes;No", both "n" and "NO"
// mean false. The false text is tried first and wins when the input fits both. Input longer than a
// text does not match it.
void TBooleanField::SetAsStringValue(const QString &value)
{
    if (value.isEmpty()) {
        Clear();
        return;
    }
    const qsizetype length = value.size();
    if (m_falseText.left(length).compare(value, Qt::CaseInsensitive) == 0)
        SetAsBoolean(false);
    else if (m_trueText.left(length).compare(value, Qt::CaseInsensitive) == 0)
        SetAsBoolean(true);
    else
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "'%1' is not a valid boolean value for field '%2'")
                                 .arg(value, DisplayName()));
}

Variant TBooleanField::GetAsVariant() const
{
    TValueBuffer buffer(2, '\0');
    // The variant holds a boolean and not the stored number.
    return GetData(buffer) ? Variant(fieldsReadNumber<qint16>(buffer) != 0) : Variant::Null();
}

// ---- date and time

TDateTimeField::TDateTimeField(QObject *owner)
    : TField(owner)
{
    SetDataType(ftDateTime);
}

void TDateTimeField::SetDisplayFormat(const QString &format)
{
    if (format == m_displayFormat)
        return;
    m_displayFormat = format;
    PropertyChanged(false);
}

bool TDateTimeField::GetValue(TDateTime &value) const
{
    TValueBuffer buffer(8, '\0');
    // Passing false asks the dataset for its non-native form, which is read here as a double.
    // SetAsDateTimeValue writes with the same flag, and the two must stay in step.
    const bool hasData = GetData(buffer, false);
    value = hasData ? fieldsReadNumber<double>(buffer) : 0.0;
    return hasData;
}

TDateTime TDateTimeField::GetAsDateTime() const
{
    TDateTime value = 0;
    GetValue(value);
    return value;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value)
{
    SetData(fieldsNumberBuffer(value), false);
}

// Uses the text for editing, so a display format set on the field does not change what AsString
// returns.
QString TDateTimeField::GetAsString() const
{
    QString text;
    GetText(text, false);
    return text;
}

void TDateTimeField::SetAsStringValue(const QString &value)
{
    if (value.isEmpty()) {
        Clear();
        return;
    }
    // The data type decides how the text is read, so date and time fields share this method and do
    // not need overrides.
    switch (DataType()) {
    case ftDate: SetAsDateTime(StrToDate(value)); break;
    case ftTime: SetAsDateTime(StrToTime(value)); break;
    default: SetAsDateTime(StrToDateTime(value)); break;
    }
}

Variant TDateTimeField::GetAsVariant() const
{
    TDateTime value = 0;
    // FromDateTime marks the variant as a date, where a plain double would make it look like a
    // number.
    return GetValue(value) ? Variant::FromDateTime(value) : Variant::Null();
}

void TDateTimeField::GetText(QString &text, bool displayText) const
{
    TDateTime value = 0;
    if (!GetValue(value)) {
        text.clear();
        return;
    }
    QString format;
    // The display format is for shown text alone. Text for editing takes the standard format of
    // the field's data type.
    if (displayText && !m_displayFormat.isEmpty())
        format = m_displayFormat;
    else if (DataType() == ftDate)
        format = QStringLiteral("ddddd");
    else if (DataType() == ftTime)
        format = QStringLiteral("tt");
    else
        format = QStringLiteral("c");
    text = FormatDateTime(format, value, fieldsSettings());
}

TDateField::TDateField(QObject *owner)
    : TDateTimeField(owner)
{
    SetDataType(ftDate);
}

TTimeField::TTimeField(QObject *owner)
    : TDateTimeField(owner)
{
    SetDataType(ftTime);
}

// ---- BLOB classes

TBlobField::TBlobField(QObject *owner)
    : TField(owner)
{
    SetDataType(ftBlob);
}

// A type that is not in the BLOB set is ignored without an error, and the field keeps its present
// type.
void TBlobField::SetFieldType(TFieldType type)
{
    static constexpr TFieldTypes blobTypes{ftBlob,        ftMemo,   ftGraphic, ftFmtMemo,
                                           ftParadoxOle,  ftDBaseOle, ftTypedBinary,
                                           ftOraBlob,     ftOraClob, ftWideMemo};
    if (blobTypes.Contains(type))
        SetDataType(type);
}

bool TBlobField::GetIsNull() const
{
    return !HasData();
}

// Without a stream from the dataset the result is empty, so empty bytes alone do not prove that
// the field is null.
QByteArray TBlobField::GetAsBytes() const
{
    std::unique_ptr<TStream> stream =
        FieldDataSet(*this).CreateBlobStream(const_cast<TBlobField *>(this), bmRead);
    if (!stream)
        return QByteArray();
    // Reading starts from the beginning, wherever the new stream stands.
    stream->SetPosition(0);
    return stream->ReadRest();
}

// The bytes go into a stream made by the dataset and not through SetData. Reading tolerates a
// missing stream, but a write without one raises an error because the value would be lost. The
// stream is released when the method ends.
void TBlobField::SetAsBytesValue(const QByteArray &value)
{
    std::unique_ptr<TStream> stream = FieldDataSet(*this).CreateBlobStream(this, bmWrite);
    if (!stream)
        throw EDatabaseError(
            QCoreApplication::translate("Stelvane", "Field '%1' cannot be written: its dataset keeps no BLOB data")
                .arg(DisplayName()));
    stream->WriteBuffer(value.constData(), value.size());
}

QString TBlobField::GetAsString() const
{
    // Latin-1 gives one character for each byte, so any content comes back unchanged through
    // SetAsStringValue.
    return QString::fromLatin1(GetAsBytes());
}

void TBlobField::SetAsStringValue(const QString &value)
{
    SetAsBytes(value.toLatin1());
}

Variant TBlobField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant::ByteArray(GetAsBytes());
}

// An array variant is stored byte for byte; any other kind is first turned into text.
void TBlobField::SetVarValue(const Variant &value)
{
    if (value.IsArray())
        SetAsBytes(value.AsBytes());
    else
        SetAsString(value.AsString());
}

// Between two BLOB fields the bytes are copied as they are, with no conversion to text on the way.
// A null source clears this field and does not leave an empty value. Other sources, and a null
// pointer, are left to the base class.
void TBlobField::Assign(const TField *source)
{
    if (source && source->IsBlob()) {
        if (source->IsNull())
            Clear();
        else
            SetAsBytes(source->AsBytes());
        return;
    }
    TField::Assign(source);
}

// Shows a placeholder in place of the content, and its case tells whether there is any: "(Memo)"
// for a null field and "(MEMO)" for one with data.
void TBlobField::GetText(QString &text, bool) const
{
    text = ClassDescription();
    if (!IsNull())
        text = text.toUpper();
}

QString TBlobField::ClassDescription() const
{
    return QStringLiteral("(Blob)");
}

TGraphicField::TGraphicField(QObject *owner)
    : TBlobField(owner)
{
    SetDataType(ftGraphic);
}

QString TGraphicField::ClassDescription() const
{
    return QStringLiteral("(Graphic)");
}

TMemoField::TMemoField(QObject *owner)
    : TBlobField(owner)
{
    SetDataType(ftMemo);
}

// Gives the content as text, where the base class gives a byte array.
Variant TMemoField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant(AsString());
}

QString TMemoField::ClassDescription() const
{
    return QStringLiteral("(Memo)");
}

TWideMemoField::TWideMemoField(QObject *owner)
    : TMemoField(owner)
{
    SetDataType(ftWideMemo);
}

// Takes two bytes for each UTF-16 unit in the machine's byte order. An odd last byte is left out.
QString TWideMemoField::GetAsWideString() const
{
    const QByteArray bytes = GetAsBytes();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                              bytes.size() / 2);
}

void TWideMemoField::SetAsWideStringValue(const QString &value)
{
    // No terminating zero is written, since reading takes the length from the stored size: "abc"
    // is 6 bytes.
    SetAsBytes(QByteArray(reinterpret_cast<const char *>(value.utf16()), value.size() * 2));
}

// Uses the wide text, because the inherited AsString would read each byte as a character of its
// own.
Variant TWideMemoField::GetAsVariant() const
{
    return IsNull() ? Variant::Null() : Variant(AsWideString());
}

QString TWideMemoField::ClassDescription() const
{
    return QStringLiteral("(WideMemo)");
}

} // namespace Jorv::System
