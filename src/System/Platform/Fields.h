#pragma once

#include "System/Platform/FieldType.h"
#include "System/Platform/Stream.h"
#include "System/Platform/Variant.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>

namespace Jorv::System {

class TDataSet;
class TField;

// The bytes a field exchanges with its dataset. An empty buffer asks only whether the
// field has data, and written it makes the field null.
using TValueBuffer = QByteArray;

// A field class: a QObject class derived from TField with a Q_INVOKABLE constructor
// taking the owner.
using TFieldClass = const QMetaObject *;

namespace FieldKinds {
Q_NAMESPACE
enum TFieldKind : quint8 { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
Q_ENUM_NS(TFieldKind)
} // namespace FieldKinds
using FieldKinds::TFieldKind;
using enum FieldKinds::TFieldKind;

enum TBlobStreamMode : quint8 { bmRead, bmWrite, bmReadWrite };

// The process-wide table of the class a dataset makes for a field of each type; the
// data layer puts its own classes in at start-up. Null for a type without a class.
TFieldClass DefaultFieldClass(TFieldType Type);
void SetDefaultFieldClass(TFieldType Type, TFieldClass Class);
// A field of the class, owned by Owner; EInvalidCast for a class that is no field class.
TField *CreateFieldOfClass(TFieldClass Class, QObject *Owner);

// One column of a dataset's current record. Values pass through the dataset
// (GetFieldData, SetFieldData), so a field reads whatever record the dataset's state
// makes current: the active record, the calculation buffer, the old values.
class TField : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(Jorv::System::FieldKinds::TFieldKind FieldKind READ FieldKind WRITE SetFieldKind)
    Q_PROPERTY(QString Origin READ Origin WRITE SetOrigin)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
    Q_PROPERTY(int Size READ Size WRITE SetSize)

public:
    Q_INVOKABLE explicit TField(QObject *owner = nullptr);
    ~TField() override;

    TDataSet *DataSet() const;
    // Leaves the old dataset's field list and joins the new one's; both must be closed.
    void SetDataSet(TDataSet *dataSet);

    TFieldType DataType() const { return m_dataType; }
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return m_fieldKind == fkCalculated; }
    // The field's number among the dataset's field definitions (from 1); -1 for a
    // calculated field, 0 while unbound.
    int FieldNo() const { return m_fieldNo; }
    const QString &Origin() const { return m_origin; }
    void SetOrigin(const QString &origin) { m_origin = origin; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    // The label when one is set, else the field name.
    QString DisplayName() const;
    QString DisplayLabel() const { return DisplayName(); }
    void SetDisplayLabel(const QString &label);
    // The position in the dataset's field list; -1 without a dataset.
    int Index() const;
    void SetIndex(int index);
    int Size() const { return m_size; }
    // Refused while the dataset is open.
    void SetSize(int size);
    // The bytes of the field's native buffer.
    int DataSize() const { return GetDataSize(); }
    virtual bool IsBlob() const { return false; }
    // Neither the field nor its dataset is read-only.
    bool CanModify() const;

    // The data path: the dataset fills or takes the buffer. Native buffers are the
    // dataset's own forms; otherwise date and time values travel as TDateTime.
    bool GetData(TValueBuffer &buffer, bool nativeFormat = true) const;
    bool HasData() const;
    // EDatabaseError when the dataset is not in a state that writes values, or the
    // field is read-only there.
    void SetData(const TValueBuffer &buffer, bool nativeFormat = true);

    bool IsNull() const { return GetIsNull(); }
    virtual void Clear();

    QString AsString() const { return GetAsString(); }
    void SetAsString(const QString &value) { SetAsStringValue(value); }
    QString AsWideString() const { return GetAsWideString(); }
    void SetAsWideString(const QString &value) { SetAsWideStringValue(value); }
    qint32 AsInteger() const { return GetAsInteger(); }
    void SetAsInteger(qint32 value) { SetAsIntegerValue(value); }
    qint64 AsLargeInt() const { return GetAsLargeInt(); }
    void SetAsLargeInt(qint64 value) { SetAsLargeIntValue(value); }
    double AsFloat() const { return GetAsFloat(); }
    void SetAsFloat(double value) { SetAsFloatValue(value); }
    TCurrency AsCurrency() const { return GetAsCurrency(); }
    void SetAsCurrency(TCurrency value) { SetAsCurrencyValue(value); }
    bool AsBoolean() const { return GetAsBoolean(); }
    void SetAsBoolean(bool value) { SetAsBooleanValue(value); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    void SetAsDateTime(TDateTime value) { SetAsDateTimeValue(value); }
    QByteArray AsBytes() const { return GetAsBytes(); }
    void SetAsBytes(const QByteArray &value) { SetAsBytesValue(value); }
    QUuid AsGuid() const { return GetAsGuid(); }
    void SetAsGuid(const QUuid &value) { SetAsGuidValue(value); }
    Variant AsVariant() const { return GetAsVariant(); }
    // Null and Empty clear the field.
    void SetAsVariant(const Variant &value);
    Variant Value() const { return GetAsVariant(); }
    void SetValue(const Variant &value) { SetAsVariant(value); }
    // The value of the record as stored before the current edit.
    Variant OldValue() const;

    // The text for display and for editing.
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString &text) { SetTextValue(text); }

    // Takes the value of Source; null for none.
    virtual void Assign(const TField *source);

    // Called by the dataset: its field definition number when bound, 0 when not.
    void Bind(int fieldNo) { m_fieldNo = fieldNo; }
    // Called by the dataset when it makes the field for a definition of this type; a
    // class that serves several types takes the definition's (the BLOB classes do).
    virtual void SetFieldType(TFieldType) {}

protected:
    void SetDataType(TFieldType type) { m_dataType = type; }
    // EDatabaseError "Cannot access field 'x' as type T".
    [[noreturn]] void AccessError(const QString &typeName) const;

    virtual int GetDataSize() const { return 0; }
    virtual bool GetIsNull() const;
    virtual QString GetAsString() const;
    virtual void SetAsStringValue(const QString &value);
    virtual QString GetAsWideString() const { return GetAsString(); }
    virtual void SetAsWideStringValue(const QString &value) { SetAsStringValue(value); }
    virtual qint32 GetAsInteger() const;
    virtual void SetAsIntegerValue(qint32 value);
    virtual qint64 GetAsLargeInt() const;
    virtual void SetAsLargeIntValue(qint64 value);
    virtual double GetAsFloat() const;
    virtual void SetAsFloatValue(double value);
    virtual TCurrency GetAsCurrency() const;
    virtual void SetAsCurrencyValue(TCurrency value);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBooleanValue(bool value);
    virtual TDateTime GetAsDateTime() const;
    virtual void SetAsDateTimeValue(TDateTime value);
    virtual QByteArray GetAsBytes() const;
    virtual void SetAsBytesValue(const QByteArray &value);
    virtual QUuid GetAsGuid() const;
    virtual void SetAsGuidValue(const QUuid &value);
    virtual Variant GetAsVariant() const;
    // A value that is neither Null nor Empty.
    virtual void SetVarValue(const Variant &value);
    virtual void GetText(QString &text, bool displayText) const;
    virtual void SetTextValue(const QString &text) { SetAsStringValue(text); }
    // Tells the dataset that a display property changed.
    void PropertyChanged(bool layoutAffected);

private:
    friend class TFields;

    QPointer<TDataSet> m_dataSet; // Not owned: the dataset whose list holds the field.
    TFieldType m_dataType = ftUnknown;
    QString m_fieldName;
    TFieldKind m_fieldKind = fkData;
    int m_fieldNo = 0;
    QString m_origin;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    QString m_displayLabel;
    int m_size = 0;
};

// A dataset's fields in order. The list owns them: Clear and the dataset's end free
// them; a field freed elsewhere leaves the list by itself.
class TFields
{
public:
    explicit TFields(TDataSet *dataSet);
    ~TFields();
    TFields(const TFields &) = delete;
    TFields &operator=(const TFields &) = delete;

    int Count() const { return int(m_fields.size()); }
    // EListError outside 0 to Count - 1. Inline: records and loaders ask per value.
    TField *Fields(int index) const
    {
        if (index < 0 || index >= m_fields.size()) [[unlikely]]
            indexOutOfBounds(index);
        return m_fields[index];
    }
    TField *operator[](int index) const { return Fields(index); }
    // Names compared without regard to case; null when none has it.
    TField *FindField(const QString &name) const;
    // EDatabaseError "Field 'x' not found".
    TField *FieldByName(const QString &name) const;
    int IndexOf(const TField *field) const { return int(m_fields.indexOf(field)); }
    void Add(TField *field);
    void Remove(TField *field);
    void SetFieldIndex(TField *field, int index);
    void Clear();

private:
    [[noreturn]] static void indexOutOfBounds(int index);
    void changed();

    TDataSet *m_dataSet; // Not owned: the dataset the list belongs to.
    QList<TField *> m_fields; // Owned.
};

// Text held as 8-bit characters (one byte each), Size of them at most.
class TStringField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStringField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override { return Size() + 1; }
    // False, with the empty text, when the field has no data.
    virtual bool GetValue(QString &value) const;
    QString GetAsString() const override;
    void SetAsStringValue(const QString &value) override;
    qint32 GetAsInteger() const override;
    void SetAsIntegerValue(qint32 value) override { SetAsString(QString::number(value)); }
    qint64 GetAsLargeInt() const override;
    void SetAsLargeIntValue(qint64 value) override { SetAsString(QString::number(value)); }
    double GetAsFloat() const override;
    void SetAsFloatValue(double value) override;
    bool GetAsBoolean() const override;
    void SetAsBooleanValue(bool value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTimeValue(TDateTime value) override;
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override { SetAsString(value.AsString()); }
};

// Text held as UTF-16 units, Size of them at most.
class TWideStringField : public TStringField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWideStringField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override { return (Size() + 1) * 2; }
    bool GetValue(QString &value) const override;
    void SetAsStringValue(const QString &value) override;
};

// A GUID held as its 38-character text in braces.
class TGuidField : public TStringField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGuidField(QObject *owner = nullptr);

protected:
    QUuid GetAsGuid() const override;
    void SetAsGuidValue(const QUuid &value) override;
};

// The numbers: display and edit formats of FormatFloat.
class TNumericField : public TField
{
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(QString EditFormat READ EditFormat WRITE SetEditFormat)
public:
    Q_INVOKABLE explicit TNumericField(QObject *owner = nullptr);

    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format);
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &format);

private:
    QString m_displayFormat;
    QString m_editFormat;
};

// A signed 32-bit integer (4 bytes).
class TIntegerField : public TNumericField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIntegerField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override { return 4; }
    QString GetAsString() const override;
    void SetAsStringValue(const QString &value) override;
    qint32 GetAsInteger() const override;
    void SetAsIntegerValue(qint32 value) override;
    qint64 GetAsLargeInt() const override { return GetAsInteger(); }
    void SetAsLargeIntValue(qint64 value) override;
    double GetAsFloat() const override { return GetAsInteger(); }
    void SetAsFloatValue(double value) override;
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override { SetAsInteger(value.AsInteger()); }
    void GetText(QString &text, bool displayText) const override;
};

// A signed 64-bit integer (8 bytes).
class TLargeintField : public TNumericField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLargeintField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override { return 8; }
    QString GetAsString() const override;
    void SetAsStringValue(const QString &value) override;
    qint32 GetAsInteger() const override;
    void SetAsIntegerValue(qint32 value) override { SetAsLargeInt(value); }
    qint64 GetAsLargeInt() const override;
    void SetAsLargeIntValue(qint64 value) override;
    double GetAsFloat() const override { return double(GetAsLargeInt()); }
    void SetAsFloatValue(double value) override;
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override { SetAsLargeInt(value.AsInt64()); }
    void GetText(QString &text, bool displayText) const override;
};

// A double (8 bytes), shown with Precision significant digits or as money.
class TFloatField : public TNumericField
{
    Q_OBJECT
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(bool Currency READ Currency WRITE SetCurrency)
public:
    Q_INVOKABLE explicit TFloatField(QObject *owner = nullptr);

    int Precision() const { return m_precision; }
    // Kept within 2 to 15.
    void SetPrecision(int precision);
    bool Currency() const { return m_currency; }
    void SetCurrency(bool currency);

protected:
    int GetDataSize() const override { return 8; }
    QString GetAsString() const override;
    void SetAsStringValue(const QString &value) override;
    qint32 GetAsInteger() const override;
    void SetAsIntegerValue(qint32 value) override { SetAsFloat(value); }
    qint64 GetAsLargeInt() const override;
    void SetAsLargeIntValue(qint64 value) override { SetAsFloat(double(value)); }
    double GetAsFloat() const override;
    void SetAsFloatValue(double value) override;
    TCurrency GetAsCurrency() const override;
    void SetAsCurrencyValue(TCurrency value) override { SetAsFloat(value.ToDouble()); }
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override { SetAsFloat(value.AsDouble()); }
    void GetText(QString &text, bool displayText) const override;

private:
    int m_precision = 15;
    bool m_currency = false;
};

// A money amount: a float field with the currency flag set, exchanged as a double.
class TCurrencyField : public TFloatField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCurrencyField(QObject *owner = nullptr);
};

// True or false, exchanged as a 16-bit value; shown with DisplayValues ("True;False").
class TBooleanField : public TField
{
    Q_OBJECT
    Q_PROPERTY(QString DisplayValues READ DisplayValues WRITE SetDisplayValues)
public:
    Q_INVOKABLE explicit TBooleanField(QObject *owner = nullptr);

    const QString &DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString &values);

protected:
    int GetDataSize() const override { return 2; }
    QString GetAsString() const override;
    // A text that begins one of the two display values (without regard to case);
    // EDatabaseError for any other.
    void SetAsStringValue(const QString &value) override;
    bool GetAsBoolean() const override;
    void SetAsBooleanValue(bool value) override;
    qint32 GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
    void SetAsIntegerValue(qint32 value) override { SetAsBoolean(value != 0); }
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override { SetAsBoolean(value.AsBoolean()); }

private:
    QString m_displayValues;
    QString m_trueText;
    QString m_falseText;
};

// A moment; read and written as TDateTime, held in the dataset's native form.
class TDateTimeField : public TField
{
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
public:
    Q_INVOKABLE explicit TDateTimeField(QObject *owner = nullptr);

    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format);

protected:
    int GetDataSize() const override { return 8; }
    // False when the field has no data.
    bool GetValue(TDateTime &value) const;
    QString GetAsString() const override;
    void SetAsStringValue(const QString &value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTimeValue(TDateTime value) override;
    double GetAsFloat() const override { return GetAsDateTime(); }
    void SetAsFloatValue(double value) override { SetAsDateTime(value); }
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override { SetAsDateTime(value.AsDateTime()); }
    void GetText(QString &text, bool displayText) const override;

private:
    QString m_displayFormat;
};

class TDateField : public TDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDateField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override { return 4; }
};

class TTimeField : public TDateTimeField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TTimeField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override { return 4; }
};

// Bytes read and written through the dataset's BLOB stream.
class TBlobField : public TField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBlobField(QObject *owner = nullptr);

    bool IsBlob() const override { return true; }
    void Assign(const TField *source) override;
    // Any of the types a BLOB class serves (ftBlob to ftTypedBinary, ftOraBlob,
    // ftOraClob, ftWideMemo).
    void SetFieldType(TFieldType type) override;

protected:
    bool GetIsNull() const override;
    QByteArray GetAsBytes() const override;
    void SetAsBytesValue(const QByteArray &value) override;
    // The bytes as 8-bit text.
    QString GetAsString() const override;
    void SetAsStringValue(const QString &value) override;
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override;
    // The class's placeholder, such as "(BLOB)" for a value and "(Blob)" for none.
    void GetText(QString &text, bool displayText) const override;
    virtual QString ClassDescription() const;
};

class TGraphicField : public TBlobField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGraphicField(QObject *owner = nullptr);

protected:
    QString ClassDescription() const override;
};

// 8-bit text held as a BLOB.
class TMemoField : public TBlobField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMemoField(QObject *owner = nullptr);

protected:
    Variant GetAsVariant() const override;
    void SetVarValue(const Variant &value) override { SetAsString(value.AsString()); }
    QString ClassDescription() const override;
};

// UTF-16 text held as a BLOB.
class TWideMemoField : public TMemoField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWideMemoField(QObject *owner = nullptr);

protected:
    QString GetAsWideString() const override;
    void SetAsWideStringValue(const QString &value) override;
    QString GetAsString() const override { return GetAsWideString(); }
    void SetAsStringValue(const QString &value) override { SetAsWideStringValue(value); }
    Variant GetAsVariant() const override;
    QString ClassDescription() const override;
};

} // namespace Jorv::System
