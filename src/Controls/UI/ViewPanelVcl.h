#pragma once

#include "Controls/Panel.h"
#include "System/Platform/Method.h"

class QScreen;

namespace Jorv::UI {

// The base of the document views that live in a page of the main window. It knows
// whether it is the selected view; selecting it activates the pages that hold it and
// focuses its first input control.
class TViewPanel : public Controls::TJorvPanel
{
    Q_OBJECT
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnSelectedChange READ OnSelectedChange WRITE
                   SetOnSelectedChange)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnShow READ OnShow WRITE SetOnShow)

public:
    Q_INVOKABLE explicit TViewPanel(QWidget *owner = nullptr);
    ~TViewPanel() override;

    bool Selected() const { return m_selected; }
    virtual void SetSelected(bool value);

    // Whether the panel itself is set visible (its parents may still hide it).
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool value);

    System::TNotifyEvent OnSelectedChange() const { return m_onSelectedChange; }
    void SetOnSelectedChange(const System::TNotifyEvent &event) { m_onSelectedChange = event; }
    System::TNotifyEvent OnShow() const { return m_onShow; }
    void SetOnShow(const System::TNotifyEvent &event) { m_onShow = event; }

    // The control that gets the focus when the view is selected: the top-most, then
    // left-most input control that can take it (only the active page of a page control
    // counts); null when there is none.
    virtual QWidget *GetFocusControl();
    // Called after the display's resolution or scaling changed; views that lay
    // themselves out by it override it.
    virtual void DisplayChanged() {}

    // The controls a user types into or operates: edits, editors, combo boxes, check
    // boxes, toggle switches, checked radio buttons, memos, spin edits, buttons and
    // grids.
    static bool IsFocusableEditor(const QWidget *control);

protected:
    virtual void DoOnShow();
    void showEvent(QShowEvent *event) override;

private:
    void FocusChanged(QWidget *old, QWidget *now);
    bool holdsFocusInAnInputControl() const;
    void activateEnclosingPages();
    void watchScreen();

    bool m_selected = false;
    System::TNotifyEvent m_onSelectedChange;
    System::TNotifyEvent m_onShow;
    QWindow *m_watchedWindow = nullptr; // Not owned: the window whose screen is followed.
    QMetaObject::Connection m_screenGeometry;
    QMetaObject::Connection m_screenDpi;
};

} // namespace Jorv::UI
