#pragma once

#include "System/Platform/Fields.h"

namespace Jorv::Data {

// The string fields of the program's datasets. In a TDLDataSet they read and write the
// record object directly: a text longer than Size is stored whole (the platform's
// buffer still gets Size characters), and the empty text is a value, not null. In any
// other dataset they behave as the platform's fields.
class TDLStringField : public System::TStringField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLStringField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override;
    bool GetValue(QString &value) const override;
    QString GetAsString() const override;
    System::Variant GetAsVariant() const override;
    void SetAsStringValue(const QString &value) override;
};

class TDLWideStringField : public System::TWideStringField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLWideStringField(QObject *owner = nullptr);

protected:
    int GetDataSize() const override;
    bool GetValue(QString &value) const override;
    QString GetAsString() const override;
    System::Variant GetAsVariant() const override;
    void SetAsStringValue(const QString &value) override;
    void SetAsWideStringValue(const QString &value) override;
};

} // namespace Jorv::Data
