/*
 * Maps the combo box styles onto Qt's editable flag and insert policy, and raises its own events
 * around Qt's popup and text handling. SetStyle keeps what Qt can't hold in flags that Style and
 * IsSizeable read back. OnChange follows the current text, so typing and picking both raise it.
 */
#include "Controls/ComboBox.h"

#include <QCompleter>
#include <QLineEdit>

namespace Jorv::Controls {

TJorvComboBox::TJorvComboBox(QWidget *parent)
    : QComboBox(parent)
{
    SetStyle(csDropDown);
    connect(this, &QComboBox::currentTextChanged, this, [this] { FOnChange(this); });
}

TComboBoxStyle TJorvComboBox::Style() const
{
    return FFixedList && !isEditable() ? csDropDownList : csDropDown;
}

void TJorvComboBox::SetStyle(TComboBoxStyle style)
{
    FFixedList = style == csDropDownList || style == csOwnerDrawFixed;
    FSizeable = style == csOwnerDrawVariable;
    // An editable fixed list lets the user type, but only to pick one of the items.
    setEditable(style != csDropDownList);
    setInsertPolicy(FFixedList ? NoInsert : InsertAtBottom);
}

bool TJorvComboBox::AutoComplete() const
{
    return isEditable() ? completer() != nullptr : true;
}

void TJorvComboBox::SetAutoComplete(bool value)
{
    if (!isEditable())
        return;
    setCompleter(value ? new QCompleter(model(), this) : nullptr);
}

void TJorvComboBox::showPopup()
{
    // Raised before the list opens, so items the handler adds are already there when it shows.
    FOnDropDown(this);
    FDroppedDown = true;
    QComboBox::showPopup();
}

void TJorvComboBox::hidePopup()
{
    QComboBox::hidePopup();
    QMetaObject::invokeMethod(this, [this] { FDroppedDown = false; }, Qt::QueuedConnection);
}

} // namespace Jorv::Controls
