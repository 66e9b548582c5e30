#include "Data/FloatField.h"

#include "System/Platform/NumberText.h"

#include <cstring>

namespace Jorv::Data {

namespace {

// The text of a float or currency field: its format when it has one, else the
// currency or general style with the field's scale.
void floatFieldText(const System::TFloatField &Field, int Scale, QString &Text, bool DisplayText)
{
    System::TValueBuffer buffer(8, '\0');
    if (!Field.GetData(buffer)) {
        Text.clear();
        return;
    }
    double value = 0;
    std::memcpy(&value, buffer.constData(), sizeof value);
    const System::TFormatSettings &settings = System::TFormatSettings::User();
    const QString format =
        DisplayText || Field.EditFormat().isEmpty() ? Field.DisplayFormat() : Field.EditFormat();
    if (!format.isEmpty())
        Text = System::FormatFloat(format, value, settings);
    else if (Field.Currency())
        Text = System::FloatToStrF(value, DisplayText ? System::ffCurrency : System::ffFixed,
                                   Field.Precision(),
                                   Scale < 0 ? settings.CurrencyDecimals : Scale, settings);
    else
        Text = System::FloatToStrF(value, System::ffGeneral, Field.Precision(), qMax(Scale, 0),
                                   settings);
}

} // namespace

TDLFloatField::TDLFloatField(QObject *owner)
    : TFloatField(owner)
{}

void TDLFloatField::SetScale(int Value)
{
    Value = qBound(0, Value, Precision());
    if (Value == FScale)
        return;
    FScale = Value;
    PropertyChanged(false);
}

void TDLFloatField::GetText(QString &text, bool displayText) const
{
    floatFieldText(*this, FScale, text, displayText);
}

TDLCurrencyField::TDLCurrencyField(QObject *owner)
    : TCurrencyField(owner)
{}

void TDLCurrencyField::SetScale(int Value)
{
    // A negative scale stays: it stands for the locale's currency decimals.
    Value = qMin(Value, Precision());
    if (Value == FScale)
        return;
    FScale = Value;
    PropertyChanged(false);
}

void TDLCurrencyField::GetText(QString &text, bool displayText) const
{
    floatFieldText(*this, FScale, text, displayText);
}

} // namespace Jorv::Data
