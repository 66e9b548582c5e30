/*
 * Wires a line edit with a trailing button to a field link: the link shows the field's text, and
 * the user's edits go back through WriteValue.
 */
#include "Controls/DBButtonEdit.h"

#include "System/Platform/DateTime.h"

#include <QAction>
#include <QIcon>
#include <QSignalBlocker>

namespace Jorv::Controls {

TJorvDBButtonEdit::TJorvDBButtonEdit(QWidget *parent) : QLineEdit(parent)
{
    FButton = addAction(QIcon::fromTheme(QStringLiteral("document-edit")), QLineEdit::TrailingPosition);
    FButton->setText(QStringLiteral("..."));
    connect(FButton, &QAction::triggered, this, [this] {
        if (FOnButtonClick.IsAssigned())
            FOnButtonClick(this);
    });
    FLink.OnShowValue = [this](System::TField *field) { setText(field ? field->Text() : QString()); };
    FLink.OnReadOnlyChange = [this](bool readOnly) { setReadOnly(readOnly); };
    // textEdited is raised by the user's typing but not by setText, so showing a record writes
    // nothing back.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        FLink.WriteValue([&text](System::TField &field) { field.SetText(text); });
    });
}

} // namespace Jorv::Controls
