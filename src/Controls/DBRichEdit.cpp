/*
 * Binds a plain-text editor to a dataset field through FLink: the field's string fills the box,
 * and each change of the text goes back to the field.
 */
#include "Controls/DBRichEdit.h"

#include "System/Platform/DateTime.h"

#include <QAction>
#include <QIcon>
#include <QSignalBlocker>

namespace Jorv::Controls {

TJorvDBRichEdit::TJorvDBRichEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    FLink.OnShowValue = [this](System::TField *field) {
        // Without the block, showing a value would fire textChanged and write that value back into
        // the field.
        QSignalBlocker block(this);
        setPlainText(field ? field->AsString() : QString());
    };
    FLink.OnReadOnlyChange = [this](bool readOnly) { setReadOnly(readOnly); };
    connect(this, &QTextEdit::textChanged, this, [this] {
        const QString text = toPlainText();
        FLink.WriteValue([&text](System::TField &field) { field.SetAsString(text); });
    });
}

} // namespace Jorv::Controls
