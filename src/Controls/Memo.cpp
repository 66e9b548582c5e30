/*
 * Passes each text change in the box on to OnChange.
 */
#include "Controls/Memo.h"

namespace Jorv::Controls {

TJorvMemo::TJorvMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] { FOnChange(this); });
}

} // namespace Jorv::Controls
