#pragma once

// The frame every value editor builds around its editing control, held by value by the
// form: the window's first size and look, the column of command buttons down the
// right, the status bar along the bottom with its cursor timer, the file drop on the
// control, and the spacing all of it is laid out by. The form keeps its own pointers to
// the parts; the frame only makes them (owned by their parents) and lays them out.

#include "System/Platform/Method.h"
#include "UI/DragDrop.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QLabel;
class QObject;
class QWidget;

namespace Jorv::Controls {
class TJorvButton;
class TJorvPanel;
class TJorvStatusBar;
class TJorvSynMemo;
}
namespace Jorv::System {
class TThreadTimer;
}
namespace Jorv::UI {
class TViewForm;
}

namespace Stelvane {

class TValueEditorFrame
{
public:
    // The guide's spacing, or the long-standing defaults where there is no guide.
    struct TSpacing
    {
        int MarginH = 11;
        int MarginV = 11;
        int ButtonH = 23;
        int Between = 7;
        int ComboH = 23;
        int LabelH = 0;
        int Smallest = 3;

        int StatusBarHeight() const { return LabelH + 2 * Smallest; }
    };
    // The label height falls back on the form's own font.
    static TSpacing Spacing(const QWidget &Form);

    // Names the window (its placement key too), gives it the title bar of a sizeable
    // dialog and its first size: Width x Height at the screen's scale, at most nine
    // tenths of the screen.
    static void SetUpWindow(Jorv::UI::TViewForm &Form, const QString &Name, int Width, int Height);
    // The button face behind the whole window and the program's UI font; answers the font.
    static QFont UseDialogLook(QWidget &Form);

    // The panel down the right that the buttons go on, made on Parent.
    Jorv::Controls::TJorvPanel *MakeButtonPanel(QWidget *Parent);
    // A button below the ones before it, with its caption and hint translated.
    Jorv::Controls::TJorvButton *AddButton(const char *Name, const char *Caption, const char *Hint,
                                           Jorv::System::TNotifyEvent OnClick = {});
    // OK, which closes the window with OK; with Confirm, a click calls it to decide instead.
    Jorv::Controls::TJorvButton *AddOKButton(Jorv::System::TNotifyEvent Confirm = {});
    // Cancel, which closes the window with Cancel.
    Jorv::Controls::TJorvButton *AddCancelButton();
    // Tab order from Before through the buttons, top down, to After; either may be null.
    void ChainTabOrder(QWidget *Before, QWidget *After) const;
    // The width of the widest button, and at least AtLeast.
    int ButtonWidth(int AtLeast = 0) const;
    // The buttons top down inside the margins, each Width wide; answers the top of the
    // row below the last.
    int PlaceButtons(const TSpacing &Spacing, int Width) const;

    // The status bar along the bottom, without a size grip, made on Parent.
    Jorv::Controls::TJorvStatusBar *MakeStatusBar(QWidget *Parent);
    QString StatusText(int Panel) const;
    // The widths of the panels every editor has, in the status bar's font: room for
    // "Modified", for a caret at line 10000000, column 100 (none without Cursor) and for
    // a field name of 30 characters.
    void SizeStatusPanels(QLabel *Modified, QLabel *Cursor, QLabel *FieldName) const;
    // Calls OnTimer every 30 ms from now on, for the caret's panel; owned by Owner.
    static Jorv::System::TThreadTimer *StartCursorTimer(QObject *Owner, Jorv::System::TNotifyEvent OnTimer);

    // Takes the files dropped on Target; owned by Form.
    static Jorv::UI::TDragDrop *MakeFileDrop(QWidget *Form, QWidget *Target, Jorv::UI::TDropEvent OnDrop);
    // The same on a text editor, which passes the drags on its text area to itself.
    static Jorv::UI::TDragDrop *MakeTextFileDrop(QWidget *Form, Jorv::Controls::TJorvSynMemo *Memo,
                                                 Jorv::UI::TDropEvent OnDrop);

    // MainPanel over Client, the status bar along its bottom and the button panel down
    // its right, ButtonWidth plus the margins wide; answers the body, what is left of
    // both, for the editing control. The buttons are placed apart.
    QRect LayOut(QWidget *MainPanel, const QRect &Client, const TSpacing &Spacing, int ButtonWidth) const;

private:
    Jorv::Controls::TJorvPanel *FButtonPanel = nullptr;  // Owned by its parent.
    Jorv::Controls::TJorvStatusBar *FStatusBar = nullptr; // Owned by its parent.
    QList<Jorv::Controls::TJorvButton *> FButtons;        // Owned by the button panel.
};

} // namespace Stelvane
