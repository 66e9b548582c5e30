/*
 * Ties a spin box with two decimals to a field link, showing a null or missing field as zero.
 */
#include "Controls/DBCurrencyEdit.h"

#include "System/Platform/DateTime.h"

#include <QAction>
#include <QIcon>
#include <QSignalBlocker>

namespace Jorv::Controls {

TJorvDBCurrencyEdit::TJorvDBCurrencyEdit(QWidget *parent) : QDoubleSpinBox(parent)
{
    setDecimals(2);
    setRange(-1e15, 1e15);
    FLink.OnShowValue = [this](System::TField *field) {
        // setValue also raises valueChanged; unblocked, merely showing a record would write to it.
        QSignalBlocker block(this);
        setValue(field && !field->IsNull() ? field->AsFloat() : 0.0);
    };
    FLink.OnReadOnlyChange = [this](bool readOnly) { setReadOnly(readOnly); };
    connect(this, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        FLink.WriteValue([value](System::TField &field) { field.SetAsFloat(value); });
    });
}

} // namespace Jorv::Controls
