/*
 * Presents a list of objects as a dataset with a field for each supported published property.
 * Opening derives the field definitions from the item class and copies the objects into records.
 * Posting goes the other way, from the fields to the object, and then copies the object back into
 * the record. The object list and the record store are kept in the same order, so FCurRec serves
 * as an index into both, and inserts and deletes change the list before the store. Record numbers
 * are rewritten after the order has changed.
 */
#include "ObjectEditor/ObjectDataSet.h"

#include "Data/Identifier.h"
#include "ObjectEditor/ObjectDataSetData.h"
#include "System/JSONSerialization.h"
#include "System/Platform/Currency.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Rtti.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QMetaEnum>
#include <QTime>

#include <cmath>
#include <memory>

namespace Jorv::ObjectEditor {

using namespace System;
using Data::TDLRecData;

// A record of the store, or the active buffer, is written through the fields in the
// filter state: there the fields address the record the dataset's filter buffer names,
// the links hear nothing and no field-change handler posts while the dataset itself is
// posting.

namespace {

// The kind of a property steers three switches that have to agree: the field definitions, writing
// into a record and reading back. NoField is passed over in silence, while Unsupported raises an
// exception.
enum class TObjectPropertyKind {
    Integer,
    Largeint,
    Char,
    Boolean,
    Enumeration,
    Set,
    String,
    Object,
    Currency,
    Date,
    Time,
    DateTime,
    Double,
    NoField,
    Unsupported,
};

TObjectPropertyKind objectPropertyKind(const QMetaProperty &Property)
{
    // Flags are tested first because isEnumType is true for them as well; the other way round a
    // set would be treated as a single value.
    if (Property.isFlagType())
        return TObjectPropertyKind::Set;
    if (Property.isEnumType())
        return TObjectPropertyKind::Enumeration;
    const QMetaType type = Property.metaType();
    // Holds for a pointer to any class derived from QObject, so these properties need no list of
    // types.
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return TObjectPropertyKind::Object;
    if (type == QMetaType::fromType<TCurrency>())
        return TObjectPropertyKind::Currency;
    // Names of schema items are texts that compare as identifiers; a list of texts (the
    // columns of a key) is its lines.
    if (type == QMetaType::fromType<Data::TIdentString>() || type == QMetaType::fromType<QStringList>())
        return TObjectPropertyKind::String;
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TObjectPropertyKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return TObjectPropertyKind::Largeint;
    case QMetaType::QChar:
        return TObjectPropertyKind::Char;
    case QMetaType::Bool:
        return TObjectPropertyKind::Boolean;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return TObjectPropertyKind::String;
    case QMetaType::QDate:
        return TObjectPropertyKind::Date;
    case QMetaType::QTime:
        return TObjectPropertyKind::Time;
    case QMetaType::QDateTime:
        return TObjectPropertyKind::DateTime;
    case QMetaType::Double:
        return TObjectPropertyKind::Double;
    // A float property is left out without an error, whereas a type that falls to the default
    // branch stops the opening of the dataset.
    case QMetaType::Float:
        return TObjectPropertyKind::NoField;
    default:
        return TObjectPropertyKind::Unsupported;
    }
}

[[noreturn]] void raiseUnsupportedProperty(const QMetaProperty &Property)
{
    // An invalid meta type has no name, so the message then uses the type name from the property's
    // declaration.
    const char *typeName = Property.metaType().name();
    throw Exception(QStringLiteral("TDLObjectDataSet: Unsupported property type %1: %2")
                        .arg(QString::fromLatin1(Property.name()),
                             QString::fromLatin1(typeName ? typeName : Property.typeName())));
}

// Kind of a property that has a field; raises for a kind that has none.
TObjectPropertyKind fieldPropertyKind(const QMetaProperty &Property)
{
    const TObjectPropertyKind kind = objectPropertyKind(Property);
    if (kind == TObjectPropertyKind::Unsupported)
        raiseUnsupportedProperty(Property);
    return kind;
}

// An invalid date gives 0.0. Callers that want null for it have to test before the call, as the
// DateTime branch of writeFieldValue does.
TDateTime dateToDateTime(const QDate &Date)
{
    return Date.isValid() ? EncodeDate(Date.year(), Date.month(), Date.day()) : 0.0;
}

TDateTime timeToDateTime(const QTime &Time)
{
    return Time.isValid() ? EncodeTime(Time.hour(), Time.minute(), Time.second(), Time.msec()) : 0.0;
}

QDate dateOf(TDateTime Value)
{
    const TDateTimeParts parts = DecodeDateTime(Value);
    return QDate(parts.Year, parts.Month, parts.Day);
}

QTime timeOf(TDateTime Value)
{
    const TDateTimeParts parts = DecodeDateTime(Value);
    return QTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
}

// Qt joins the keys of a flag value with a bar, the field text with a comma: A|B is stored as A,B.
// readFieldValue turns the commas back into bars.
QString setElementsText(const QMetaProperty &Property, int Value)
{
    return QString::fromLatin1(Property.enumerator().valueToKeys(Value)).replace(u'|', u',');
}

[[noreturn]] void raiseNoSuchValue(const QMetaProperty &Property, const QString &Text)
{
    throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid value of %2 for property %3")
                            .arg(Text, QString::fromLatin1(Property.enumerator().name()),
                                 QString::fromLatin1(Property.name())));
}

// Memo fields are written through a BLOB stream, which only an editing dataset opens;
// their text goes into the record directly.
void setFieldText(TField *Field, TDLRecData *Record, const QString &Text)
{
    if (Field->DataType() == ftWideMemo || Field->DataType() == ftMemo) {
        Record->SetText(Field, Text);
        // The whole text is there: the grid must not mark it as cut.
        Record->SetFullData(Field, true);
    } else
        Field->SetAsWideString(Text);
}

// Expects the filter state with Record as the filter buffer, as ObjectToRecord sets it up. The
// setters of Field then land in the same record that the memo branch of setFieldText writes
// directly.
void writeFieldValue(TField *Field, TDLRecData *Record, const QMetaProperty &Property, const QObject *Item)
{
    const QVariant value = Property.read(Item);
    switch (fieldPropertyKind(Property)) {
    case TObjectPropertyKind::Integer:
        Field->SetAsInteger(value.toInt());
        break;
    case TObjectPropertyKind::Largeint:
        Field->SetAsLargeInt(value.toLongLong());
        break;
    case TObjectPropertyKind::Char:
        setFieldText(Field, Record, QString(value.toChar()));
        break;
    case TObjectPropertyKind::Boolean:
        Field->SetAsBoolean(value.toBool());
        break;
    case TObjectPropertyKind::Enumeration: {
        const int ordinal = value.toInt();
        // A value without a key in the enumeration is written as its number, so 7 becomes the text
        // "7".
        const char *key = Property.enumerator().valueToKey(ordinal);
        setFieldText(Field, Record, key ? QString::fromLatin1(key) : QString::number(ordinal));
        break;
    }
    case TObjectPropertyKind::Set:
        setFieldText(Field, Record, setElementsText(Property, value.toInt()));
        break;
    case TObjectPropertyKind::String: {
        // A list of texts becomes one text with a line for each entry: a and b are stored as a, a
        // line break, b.
        const QString text = value.metaType() == QMetaType::fromType<QStringList>()
                                 ? value.toStringList().join(u'\n')
                                 : value.toString();
        // A field of another type than these keeps its content.
        if (Field->DataType() == ftString)
            Field->SetAsString(text);
        else if (Field->DataType() == ftWideString || Field->DataType() == ftWideMemo
                 || Field->DataType() == ftMemo)
            setFieldText(Field, Record, text);
        break;
    }
    case TObjectPropertyKind::Object:
        // The held object is stored as JSON text, which RecordToObject later loads back into the
        // same object.
        setFieldText(Field, Record, ObjectToJSON(value.value<QObject *>()));
        break;
    case TObjectPropertyKind::Currency:
        Field->SetAsCurrency(value.value<TCurrency>());
        break;
    case TObjectPropertyKind::Date:
        Field->SetAsDateTime(dateToDateTime(value.toDate()));
        break;
    case TObjectPropertyKind::Time:
        Field->SetAsDateTime(timeToDateTime(value.toTime()));
        break;
    case TObjectPropertyKind::DateTime: {
        const QDateTime moment = value.toDateTime();
        // An invalid moment becomes null, and reading a null field gives an invalid moment again.
        if (!moment.isValid()) {
            Field->Clear();
            break;
        }
        const TDateTime day = dateToDateTime(moment.date());
        const TDateTime time = timeToDateTime(moment.time());
        // In a negative TDateTime the fraction still counts the time of day forward, so it has to
        // move away from zero. Day -2 at 06:00 is -2.25; adding would give -1.75, which is day -1
        // at 18:00.
        Field->SetAsDateTime(day < 0 ? day - time : day + time);
        break;
    }
    case TObjectPropertyKind::Double:
        Field->SetAsFloat(value.toDouble());
        break;
    case TObjectPropertyKind::NoField:
    case TObjectPropertyKind::Unsupported:
        break;
    }
}

// The property's new value from the field; false when nothing is to be written.
bool readFieldValue(const TField *Field, const QMetaProperty &Property, QObject *Item, QVariant &Value)
{
    switch (fieldPropertyKind(Property)) {
    case TObjectPropertyKind::Integer:
        Value = Field->AsInteger();
        return true;
    case TObjectPropertyKind::Largeint:
        Value = Field->AsLargeInt();
        return true;
    case TObjectPropertyKind::Char: {
        const QString text = Field->AsWideString();
        // An empty text has no character to take, so it raises here, before RecordToObject has
        // written any property.
        if (text.isEmpty())
            throw EConvertError(QCoreApplication::translate("Stelvane", "Property %1 holds one character: enter one")
                                    .arg(QString::fromLatin1(Property.name())));
        // Of a longer text only the first character is used.
        Value = text.at(0);
        return true;
    }
    case TObjectPropertyKind::Boolean:
        Value = Field->AsBoolean();
        return true;
    case TObjectPropertyKind::Enumeration: {
        const QString text = Field->AsWideString();
        // An empty text leaves the property at its present value, since an enumeration need not
        // have a value that stands for nothing.
        if (text.isEmpty())
            return false;
        bool ok = false;
        // The flag is needed because keyToValue returns -1 for an unknown key, and -1 could also
        // be a real value.
        const int ordinal = Property.enumerator().keyToValue(text.toLatin1().constData(), &ok);
        if (!ok)
            raiseNoSuchValue(Property, text);
        Value = ordinal;
        return true;
    }
    case TObjectPropertyKind::Set: {
        const QString text = Field->AsWideString().trimmed();
        // Unlike an enumeration, a set has an empty value, so an empty text clears the bits.
        if (text.isEmpty()) {
            Value = 0;
            return true;
        }
        // Spaces around the names are allowed: "A, B" is split and trimmed, and keysToValue gets
        // "A|B". One unknown name makes the whole text invalid.
        QStringList names = text.split(u',');
        for (QString &name : names)
            name = name.trimmed();
        bool ok = false;
        const int bits = Property.enumerator().keysToValue(names.join(u'|').toLatin1().constData(), &ok);
        if (!ok)
            raiseNoSuchValue(Property, text);
        Value = bits;
        return true;
    }
    case TObjectPropertyKind::String:
        // Skipping empty parts makes an empty text an empty list; otherwise it would be a list
        // with one empty entry. Blank lines between entries are dropped too.
        if (Property.metaType() == QMetaType::fromType<QStringList>())
            Value = Field->AsWideString().split(u'\n', Qt::SkipEmptyParts);
        else
            Value = Field->AsWideString();
        return true;
    case TObjectPropertyKind::Object:
        // The held object is filled in place; the property keeps pointing at it.
        return false;
    case TObjectPropertyKind::Currency:
        Value = QVariant::fromValue(Field->AsCurrency());
        return true;
    case TObjectPropertyKind::Date:
        // A null field sets an invalid date instead of the date that the number 0 stands for.
        Value = Field->IsNull() ? QDate() : dateOf(Field->AsDateTime());
        return true;
    case TObjectPropertyKind::Time:
        Value = Field->IsNull() ? QTime() : timeOf(Field->AsDateTime());
        return true;
    case TObjectPropertyKind::DateTime:
        if (Field->IsNull()) {
            Value = QDateTime();
        } else {
            const TDateTime moment = Field->AsDateTime();
            Value = QDateTime(dateOf(moment), timeOf(moment));
        }
        return true;
    case TObjectPropertyKind::Double:
        Value = Field->AsFloat();
        return true;
    case TObjectPropertyKind::NoField:
    case TObjectPropertyKind::Unsupported:
        return false;
    }
    Q_UNUSED(Item);
    return false;
}

// Finds the property with the field's name in the item's class, inherited ones included. The
// result is invalid when there is none, and callers then skip the field.
QMetaProperty propertyOfField(const QMetaObject *Class, const TField *Field)
{
    if (!Class)
        return {};
    const int index = Class->indexOfProperty(Field->FieldName().toLatin1().constData());
    // Properties of QObject itself come first in the index order and are refused, so an objectName
    // field is not mapped. A name that was not found gives -1 and fails the same test.
    if (index < QObject::staticMetaObject.propertyCount())
        return {};
    return Class->property(index);
}

const QString ObjectRecNoFieldName = QStringLiteral("RecNo");

} // namespace

TBaseObjectDataSet::TBaseObjectDataSet(QObject *AOwner)
    : TDLDataSet(AOwner)
{}

TBaseObjectDataSet::~TBaseObjectDataSet()
{
    // Closed here because virtual calls still reach this class; in the base destructor they would
    // no longer do so.
    Close();
}

void TBaseObjectDataSet::SetMaxStringSize(int Value)
{
    CheckInactive();
    if (Value == FMaxStringSize)
        return;
    FMaxStringSize = Value;
    // The size decides between memo and wide string fields, so the existing fields no longer fit
    // and are dropped. The next open derives them again.
    ForgetFieldDefs();
}

void TBaseObjectDataSet::SetShowRecNo(bool Value)
{
    CheckInactive();
    if (Value == FShowRecNo)
        return;
    FShowRecNo = Value;
    ForgetFieldDefs();
}

void TBaseObjectDataSet::ForgetFieldDefs()
{
    // Open records rely on their fields, so an active dataset keeps them.
    if (Active())
        return;
    Fields().Clear();
    FieldDefs().Clear();
}

TFieldType TBaseObjectDataSet::DataTypeToSupportedDataType(TFieldType DataType)
{
    return TDLObjectDataSetData::DataTypeToSupportedDataType(DataType);
}

TFieldClass TBaseObjectDataSet::GetFieldClass(TFieldType FieldType)
{
    if (!TDLObjectDataSetData::SupportedTypes().Contains(FieldType))
        return nullptr;
    return TDLDataSet::GetFieldClass(FieldType);
}

std::unique_ptr<Data::TDLDataSetData> TBaseObjectDataSet::CreateDataSetData()
{
    return std::make_unique<TDLObjectDataSetData>(this);
}

void TBaseObjectDataSet::InternalInitFieldDefs()
{
    const QMetaObject *itemClass = GetItemClass();
    if (!itemClass)
        throw Exception(QCoreApplication::translate("Stelvane", "Unassigned object class"));
    TDLDataSet::InternalInitFieldDefs();
    // Definitions that are there after the base call are kept, and nothing is derived from the
    // class. The record number field is then not added either.
    if (FieldDefs().Count() > 0)
        return;
    if (FShowRecNo)
        FieldDefs().Add(ObjectRecNoFieldName, ftInteger);
    for (const QMetaProperty &property : PublishedProperties(itemClass)) {
        const QString name = QString::fromLatin1(property.name());
        // A property of an unsupported type raises here, so opening fails with the property's name
        // instead of losing a column.
        switch (fieldPropertyKind(property)) {
        case TObjectPropertyKind::Integer:
            FieldDefs().Add(name, ftInteger);
            break;
        case TObjectPropertyKind::Largeint:
            FieldDefs().Add(name, ftLargeint);
            break;
        case TObjectPropertyKind::Char:
            FieldDefs().Add(name, ftWideString, 1);
            break;
        case TObjectPropertyKind::Boolean:
            FieldDefs().Add(name, ftBoolean);
            break;
        case TObjectPropertyKind::Enumeration:
        case TObjectPropertyKind::Set:
        case TObjectPropertyKind::String:
        case TObjectPropertyKind::Object:
            // With a maximum of 200 these become wide strings of size 200; with 0 they become
            // memos, which have no such limit.
            FieldDefs().Add(name, FMaxStringSize != 0 ? ftWideString : ftWideMemo, FMaxStringSize);
            break;
        case TObjectPropertyKind::Currency:
            FieldDefs().Add(name, ftCurrency);
            break;
        case TObjectPropertyKind::Date:
            FieldDefs().Add(name, ftDate);
            break;
        case TObjectPropertyKind::Time:
            FieldDefs().Add(name, ftTime);
            break;
        case TObjectPropertyKind::DateTime:
            FieldDefs().Add(name, ftDateTime);
            break;
        case TObjectPropertyKind::Double:
            FieldDefs().Add(name, ftFloat);
            break;
        case TObjectPropertyKind::NoField:
        case TObjectPropertyKind::Unsupported:
            break;
        }
    }
}

void TBaseObjectDataSet::InternalOpen()
{
    // The base call comes first, because loading writes through the fields of the dataset.
    TDLDataSet::InternalOpen();
    LoadRecords();
}

void TBaseObjectDataSet::LoadRecords()
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        // Until the store takes the record over, the smart pointer frees it if the conversion
        // throws.
        std::unique_ptr<TDLRecData> record(NewRecData());
        ObjectToRecord(GetItem(i), record.get());
        AddRecordToStore(record.release(), true);
    }
    RenumberRecords();
}

void TBaseObjectDataSet::RenumberRecords(int First)
{
    // Without the record number field there is nothing to number, so callers need not check the
    // setting themselves.
    TField *recNo = FShowRecNo ? FindField(ObjectRecNoFieldName) : nullptr;
    if (!recNo || !FRecs)
        return;
    // Buffer and state are saved together and restored on both ways out. Left in the filter state,
    // the dataset would go on addressing the wrong record after an exception.
    TDLRecData *const savedBuffer = FFilterBuffer;
    const TDataSetState saved = SetTempState(dsFilter);
    try {
        const int count = FRecs->GetCount();
        // Records in front of First keep their numbers. After index 2 of five records is deleted,
        // the records now at 2 and 3 get the numbers 3 and 4.
        for (int i = qMax(First, 0); i < count; ++i) {
            FFilterBuffer = FRecs->GetItems(i);
            recNo->SetAsInteger(i + 1);
        }
    } catch (...) {
        FFilterBuffer = savedBuffer;
        RestoreState(saved);
        throw;
    }
    FFilterBuffer = savedBuffer;
    RestoreState(saved);
}

void TBaseObjectDataSet::ObjectToRecord(QObject *Item, TDLRecData *Record)
{
    if (!Item || !Record)
        return;
    // The object's own class is asked, not the item class, so an object of a derived class works
    // too. Fields without a matching property, such as the record number, are left alone.
    const QMetaObject *itemClass = Item->metaObject();
    TDLRecData *const savedBuffer = FFilterBuffer;
    const TDataSetState saved = SetTempState(dsFilter);
    FFilterBuffer = Record;
    try {
        for (int i = 0; i < FieldCount(); ++i) {
            TField *field = Fields()[i];
            const QMetaProperty property = propertyOfField(itemClass, field);
            if (property.isValid())
                writeFieldValue(field, Record, property, Item);
        }
    } catch (...) {
        FFilterBuffer = savedBuffer;
        RestoreState(saved);
        throw;
    }
    FFilterBuffer = savedBuffer;
    RestoreState(saved);
}

void TBaseObjectDataSet::RecordToObject(QObject *Item)
{
    if (!Item)
        return;
    const QMetaObject *itemClass = Item->metaObject();
    struct TPendingWrite
    {
        QMetaProperty Property;
        QVariant Value;
    };
    // Values are collected first and written afterwards. If the text of a later field cannot be
    // converted, the exception comes before the first write and the object is unchanged.
    QList<TPendingWrite> writes;
    QList<std::pair<QObject *, QString>> objectLoads;
    for (int i = 0; i < FieldCount(); ++i) {
        TField *field = Fields()[i];
        const QMetaProperty property = propertyOfField(itemClass, field);
        // A read-only property has a field to show it, but a change to that field is not carried
        // back to the object.
        if (!property.isValid() || !property.isWritable())
            continue;
        QVariant value;
        // An empty enumeration text also gives false and is simply skipped. Only object properties
        // go on to the JSON list, and a null one is passed over because there is nothing to fill.
        if (readFieldValue(field, property, Item, value))
            writes.append({property, value});
        else if (objectPropertyKind(property) == TObjectPropertyKind::Object)
            if (QObject *held = property.read(Item).value<QObject *>())
                objectLoads.append({held, field->AsWideString()});
    }
    for (const TPendingWrite &write : writes)
        write.Property.write(Item, write.Value);
    // Loaded last, since this changes the held objects in place and is not covered by the
    // collecting above.
    for (const auto &[held, text] : objectLoads)
        LoadObjectFromJSON(text, held);
}

QObject *TBaseObjectDataSet::ActiveRecordToObject()
{
    // The new object is a copy outside the list and belongs to the caller. It is freed here if
    // reading the fields throws.
    std::unique_ptr<QObject> item(CreateInstance(GetItemClass()));
    RecordToObject(item.get());
    return item.release();
}

// Compares pointers, not contents, so an equal copy is not found and gives -1.
int TBaseObjectDataSet::IndexOfItem(const QObject *Item)
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        if (GetItem(i) == Item)
            return i;
    return -1;
}

void TBaseObjectDataSet::ReloadItems()
{
    if (!Active())
        return;
    // A pending edit is discarded, not posted, before the objects are read again.
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    ReloadKeepingPosition();
}

void TBaseObjectDataSet::ReloadKeepingPosition()
{
    const int recNo = RecNo();
    Refresh();
    RenumberRecords();
    // The position is kept by number, not by object. If the cursor was on record 5 and three
    // remain, it stays where the refresh left it.
    if (recNo > 0 && recNo <= RecordCount() && RecNo() != recNo)
        SetRecNoValue(recNo);
}

void TBaseObjectDataSet::RefreshItem(QObject *Item)
{
    if (!Active() || !FRecs)
        return;
    const int index = IndexOfItem(Item);
    // An object outside the list, or one whose record is not in the store yet, is ignored.
    if (index < 0 || index >= FRecs->GetCount())
        return;
    ObjectToRecord(Item, FRecs->GetItems(index));
    // Outside browsing only the stored record is updated, because a resync would disturb the
    // record being edited.
    if (State() != dsBrowse)
        return;
    // Taken before the resync, which may move the cursor; the position is put back at the end.
    const int recNo = RecNo();
    Resync({});
    DataEvent(deRecordChange, 0);
    if (recNo > 0 && RecNo() != recNo)
        SetRecNoValue(recNo);
}

void TBaseObjectDataSet::InternalEdit()
{
    TDLDataSet::InternalEdit();
    // The object is remembered besides its position, because the list can change between the start
    // of the edit and the post.
    FEditedObject = FCurRec >= 0 && FCurRec < GetItemCount() ? GetItem(FCurRec) : nullptr;
}

// Append makes its record without the insert step, so the defaults of a new record
// are filled where both kinds of new record pass, before the new-record handler.
void TBaseObjectDataSet::DoOnNewRecord()
{
    // A temporary object supplies the values its constructor sets; it is freed again, and the
    // object that joins the list is created on posting.
    std::unique_ptr<QObject> defaults(CreateInstance(GetItemClass()));
    ObjectToRecord(defaults.get(), GetActiveRecBuf());
    TDLDataSet::DoOnNewRecord();
}

void TBaseObjectDataSet::InternalPost()
{
    TDLRecData *active = GetActiveRecBuf();
    int renumberFrom = -1;
    if (State() == dsEdit) {
        // The remembered object counts only while it is still in the list; otherwise the object at
        // the current position takes its place.
        QObject *item = FEditedObject && IndexOfItem(FEditedObject) >= 0 ? FEditedObject.data() : nullptr;
        if (!item && FCurRec >= 0 && FCurRec < GetItemCount())
            item = GetItem(FCurRec);
        if (item) {
            RecordToObject(item);
            // Copied back because a setter may have adjusted or refused a value, and the record
            // has to show what the object really holds.
            ObjectToRecord(item, active);
        }
    } else if (State() == dsInsert) {
        // The object is freed here if a value cannot be converted, and the list is then unchanged.
        std::unique_ptr<QObject> item(CreateInstance(GetItemClass()));
        RecordToObject(item.get());
        ObjectToRecord(item.get(), active);
        const int count = GetItemCount();
        // The end-of-file flag marks an appended record, which goes to the end whatever the cursor
        // says. Inserting at index 1 of three objects puts the new one there, and the records from
        // index 1 on are numbered 2, 3 and 4.
        if (active && active->BookmarkFlag() != bfEOF && FCurRec >= 0 && FCurRec < count) {
            InsertItem(FCurRec, item.release());
            renumberFrom = FCurRec;
        } else if (active && active->BookmarkFlag() != bfEOF && FCurRec < 0 && count > 0) {
            // The store inserts in front of the first record when the cursor stands
            // before it, so the list does the same.
            InsertItem(0, item.release());
            renumberFrom = 0;
        } else {
            AddItem(item.release());
            // The count was taken before the object was added, so it is the index of the new
            // record.
            renumberFrom = count;
        }
    }
    // The numbering waits for this call, since the new record is not in the store before it.
    TDLDataSet::InternalPost();
    if (renumberFrom >= 0)
        RenumberRecords(renumberFrom);
    FEditedObject = nullptr;
}

void TBaseObjectDataSet::InternalDelete()
{
    // Settles a pending edit first, so that FCurRec names the record to delete.
    CheckBrowseMode();
    if (FCurRec >= 0 && FCurRec < GetItemCount())
        DeleteItem(FCurRec);
    // Remembered before the base call, which may move FCurRec; the records from this index on have
    // moved up by one.
    const int index = FCurRec;
    TDLDataSet::InternalDelete();
    RenumberRecords(index);
}

void TBaseObjectDataSet::ApplyColumnAttributes(TBaseObjectDataSet *DataSet,
                                               const TObjectEditorContextRef &Context)
{
    if (!DataSet)
        return;
    // The view model decides the titles and the visibility of the columns. When the editor has
    // none for the class, the fields are not rebuilt and the loop below hides them all.
    std::unique_ptr<TObjectViewModel> viewModel(
        ObjectEditor().CreateViewModel(DataSet->ItemClass(), Context));
    if (viewModel) {
        const bool wasActive = DataSet->Active();
        // The fields can be replaced only while the dataset is closed; it is opened again below if
        // it was open before.
        DataSet->Close();
        DataSet->Fields().Clear();
        DataSet->FieldDefs().Clear();
        // Fields made here outlive a close, so the titles and visibility stay.
        DataSet->InternalInitFieldDefs();
        DataSet->CreateFields();
        if (wasActive)
            DataSet->Open();
    }
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields()[i];
        TProperty *property = viewModel ? viewModel->GetPropertyByName(field->FieldName()) : nullptr;
        // A field the view model does not describe is hidden, including the record number unless
        // the view model has a property of that name.
        if (!property) {
            field->SetVisible(false);
            continue;
        }
        const QString title = property->GetValue(QStringLiteral("ColumnTitle"));
        // Without a title of its own the column keeps the label it has.
        if (!title.isEmpty())
            field->SetDisplayLabel(title);
        // A column is shown unless its attribute is explicitly false, so a missing attribute
        // leaves it visible.
        field->SetVisible(!property->IsFalse(QStringLiteral("ColumnVisible")));
    }
}

} // namespace Jorv::ObjectEditor
