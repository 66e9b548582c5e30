#pragma once

#include "Controls/ControlTypes.h"
#include "System/Platform/Method.h"

#include <QComboBox>

namespace Jorv::Controls {

// A combo box that knows whether its list is open. The flag goes down only after the
// close-up has been fully handled (a queued call), so an Escape that closed the list
// and then reaches the dialog still finds it open and leaves the dialog alone.
class TJorvComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)
    Q_PROPERTY(int DropDownCount READ maxVisibleItems WRITE setMaxVisibleItems)
    Q_PROPERTY(QString Text READ currentText WRITE setCurrentText)
    Q_PROPERTY(int ItemIndex READ currentIndex WRITE setCurrentIndex)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnDropDown READ OnDropDown WRITE SetOnDropDown)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    Q_INVOKABLE explicit TJorvComboBox(QWidget *parent = nullptr);

    // Dropping down, owner-drawn and simple styles are editable lists; csDropDownList a
    // fixed one; csOwnerDrawFixed an editable fixed one. Reads give csDropDownList for a
    // fixed list, csDropDown for anything else.
    TComboBoxStyle Style() const;
    void SetStyle(TComboBoxStyle style);
    bool AutoComplete() const;
    void SetAutoComplete(bool value);
    // Whether the list may be resized by the user: only in csOwnerDrawVariable.
    bool IsSizeable() const { return FSizeable; }
    bool IsDroppedDown() const { return FDroppedDown; }
    void CloseUp() { hidePopup(); }
    System::TNotifyEvent OnDropDown() const { return FOnDropDown; }
    void SetOnDropDown(const System::TNotifyEvent &event) { FOnDropDown = event; }
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

    void showPopup() override;
    void hidePopup() override;

private:
    System::TNotifyEvent FOnDropDown;
    System::TNotifyEvent FOnChange;
    bool FDroppedDown = false;
    bool FSizeable = false;
    bool FFixedList = false;
};

} // namespace Jorv::Controls
