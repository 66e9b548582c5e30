/*
 * Ties a check box to a field link, showing a null or missing field as unchecked and writing back
 * on the user's clicks.
 */
#include "Controls/DBCheckBox.h"

#include "System/Platform/DateTime.h"

#include <QAction>
#include <QIcon>
#include <QSignalBlocker>

namespace Jorv::Controls {

TJorvDBCheckBox::TJorvDBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    FLink.OnShowValue = [this](System::TField *field) {
        QSignalBlocker block(this);
        setChecked(field && !field->IsNull() && field->AsBoolean());
    };
    // QCheckBox has no read-only state, so it is disabled instead.
    FLink.OnReadOnlyChange = [this](bool readOnly) { setEnabled(!readOnly); };
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        FLink.WriteValue([checked](System::TField &field) { field.SetAsBoolean(checked); });
    });
}

} // namespace Jorv::Controls
