/*
 * Binds a one-line edit to a field through FLink, which both shows and writes the field's Text.
 */
#include "Controls/DBTextEdit.h"

#include "System/Platform/DateTime.h"

#include <QAction>
#include <QIcon>
#include <QSignalBlocker>

namespace Jorv::Controls {

TJorvDBTextEdit::TJorvDBTextEdit(QWidget *parent) : QLineEdit(parent)
{
    FLink.OnShowValue = [this](System::TField *field) { setText(field ? field->Text() : QString()); };
    FLink.OnReadOnlyChange = [this](bool readOnly) { setReadOnly(readOnly); };
    // textEdited, unlike textChanged, stays silent on setText, so showing a value does not write
    // it back.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        FLink.WriteValue([&text](System::TField &field) { field.SetText(text); });
    });
}

} // namespace Jorv::Controls
