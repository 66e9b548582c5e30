#include "Data/WideStringField.h"

#include "Data/DataSet.h"
#include "Data/DataSetData.h"

namespace Jorv::Data {

namespace {

// The record object the field reads and writes when its dataset is a TDLDataSet with
// an active record; null otherwise, and the platform's path applies.
TDLRecData *stringFieldRecord(const System::TField &Field)
{
    return Field.DataSet() ? GetActiveRecData(Field.DataSet()) : nullptr;
}

int stringFieldDataSize(const System::TField &Field, int PlatformSize)
{
    TDLRecData *record = stringFieldRecord(Field);
    if (!record)
        return PlatformSize;
    const int stored = int(record->GetRawData(const_cast<System::TField *>(&Field)).size());
    return qMax(PlatformSize, stored) + 2;
}

bool stringFieldValue(const System::TField &Field, QString &Value)
{
    TDLRecData *record = stringFieldRecord(Field);
    auto *field = const_cast<System::TField *>(&Field);
    Value = record->GetAsString(field);
    return record->GetHasData(field);
}

// What the platform's setter leaves out the record object keeps: the whole text when
// it is longer than the field's size, and the empty text as a value. An 8-bit string
// field's buffer holds single bytes while its record reads UTF-16, so its text is
// always stored whole.
void stringFieldStore(System::TField &Field, const QString &Value, bool PlatformKeepsIt)
{
    TDLRecData *record = stringFieldRecord(Field);
    if (!record)
        return;
    if (!PlatformKeepsIt || Value.isEmpty())
        record->SetText(&Field, Value);
}

QString stringFieldPlatformText(const System::TField &Field, const QString &Value)
{
    return Field.Size() > 0 && Value.size() > Field.Size() ? Value.left(Field.Size()) : Value;
}

} // namespace

TDLStringField::TDLStringField(QObject *owner)
    : TStringField(owner)
{}

int TDLStringField::GetDataSize() const
{
    return stringFieldDataSize(*this, TStringField::GetDataSize());
}

bool TDLStringField::GetValue(QString &value) const
{
    if (!stringFieldRecord(*this))
        return TStringField::GetValue(value);
    return stringFieldValue(*this, value);
}

QString TDLStringField::GetAsString() const
{
    QString value;
    return GetValue(value) ? value : QString();
}

System::Variant TDLStringField::GetAsVariant() const
{
    QString value;
    return GetValue(value) ? System::Variant(value) : System::Variant::Null();
}

void TDLStringField::SetAsStringValue(const QString &value)
{
    TStringField::SetAsStringValue(stringFieldPlatformText(*this, value));
    stringFieldStore(*this, value, false);
}

TDLWideStringField::TDLWideStringField(QObject *owner)
    : TWideStringField(owner)
{}

int TDLWideStringField::GetDataSize() const
{
    return stringFieldDataSize(*this, TWideStringField::GetDataSize());
}

bool TDLWideStringField::GetValue(QString &value) const
{
    if (!stringFieldRecord(*this))
        return TWideStringField::GetValue(value);
    return stringFieldValue(*this, value);
}

QString TDLWideStringField::GetAsString() const
{
    QString value;
    return GetValue(value) ? value : QString();
}

System::Variant TDLWideStringField::GetAsVariant() const
{
    QString value;
    return GetValue(value) ? System::Variant(value) : System::Variant::Null();
}

void TDLWideStringField::SetAsStringValue(const QString &value)
{
    TWideStringField::SetAsStringValue(stringFieldPlatformText(*this, value));
    // The platform's buffer holds Size units, none at all for a field of size 0.
    stringFieldStore(*this, value, value.size() <= Size());
}

void TDLWideStringField::SetAsWideStringValue(const QString &value)
{
    SetAsStringValue(value);
}

} // namespace Jorv::Data
