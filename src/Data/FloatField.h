#pragma once

#include "Data/SQLite3/Database.h"
#include "System/Platform/DataSet.h"

namespace Jorv::Data {

// A floating-point field with a display scale: without a format, the general style
// shows at least Scale exponent digits. Scale is -1 until set and kept within 0 to
// Precision when set.
class TDLFloatField : public System::TFloatField, public SQLite3::IDLScaledField
{
    Q_OBJECT
    Q_PROPERTY(int Scale READ Scale WRITE SetScale)
public:
    Q_INVOKABLE explicit TDLFloatField(QObject *owner = nullptr);

    int Scale() const { return FScale; }
    void SetScale(int Value);
    qint32 GetScale() const override { return FScale; }

protected:
    void GetText(QString &text, bool displayText) const override;

private:
    qint32 FScale = -1;
};

// A money field with a number of decimals: Scale, or the locale's currency decimals
// while Scale is negative. Scale is capped at Precision.
class TDLCurrencyField : public System::TCurrencyField, public SQLite3::IDLScaledField
{
    Q_OBJECT
    Q_PROPERTY(int Scale READ Scale WRITE SetScale)
public:
    Q_INVOKABLE explicit TDLCurrencyField(QObject *owner = nullptr);

    int Scale() const { return FScale; }
    void SetScale(int Value);
    qint32 GetScale() const override { return FScale; }

protected:
    void GetText(QString &text, bool displayText) const override;

private:
    qint32 FScale = -1;
};

} // namespace Jorv::Data
