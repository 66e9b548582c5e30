/*
 * Builds the parts that value editor windows have in common: a column of buttons at the right, a
 * status bar at the bottom, a cursor timer and file drops. The button panel must be made before
 * the first button, and the status bar before its texts, its panel widths or the layout are asked
 * for. Spacing supplies the metrics, ButtonWidth the common width; LayOut divides the window by
 * them and PlaceButtons fills the button panel. The widgets belong to their Qt parents, and the
 * frame just keeps pointers to them.
 */
#include "View/ValueEditorFrame.h"

#include "Controls/Button.h"
#include "Controls/Panel.h"
#include "Controls/StatusBar.h"
#include "Controls/SynMemo.h"
#include "System/ThreadTimer.h"
#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"
#include "UI/ViewFormVcl.h"
#include "View/ValueEditorTools.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace Stelvane {

using Jorv::Controls::TJorvButton;

namespace {

QString ValueEditorFrameText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

} // namespace

TValueEditorFrame::TSpacing TValueEditorFrame::Spacing(const QWidget &Form)
{
    TSpacing spacing;
    std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    // The height of the form's font stands in until the guide gives a label height above 0. The
    // form's font should therefore be set before this is called.
    spacing.LabelH = Form.fontMetrics().height();
    // Without a guide the other metrics keep the defaults of TSpacing.
    if (!guide)
        return spacing;
    spacing.MarginH = guide->GetSpacingDialogBoxMarginHorz();
    spacing.MarginV = guide->GetSpacingDialogBoxMarginVert();
    spacing.ButtonH = guide->GetCommandButtonHeight();
    spacing.Between = guide->GetSpacingBetweenButtonsVert();
    spacing.ComboH = guide->GetComboBoxHeight();
    if (guide->GetTextLabelHeight() > 0)
        spacing.LabelH = guide->GetTextLabelHeight();
    spacing.Smallest = guide->GetSpacingSmallestSpaceBetweenControlsVert();
    return spacing;
}

void TValueEditorFrame::SetUpWindow(Jorv::UI::TViewForm &Form, const QString &Name, int Width, int Height)
{
    Form.setObjectName(Name);
    Form.setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                        | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    const QSize available = ValueEditorScreenSize();
    // The wanted size gives way to nine tenths of the screen: with 1000 by 800 available, the
    // window gets at most 900 by 720.
    Form.resize(std::min(Jorv::UI::ScaleByDpi(Width), available.width() * 9 / 10),
                std::min(Jorv::UI::ScaleByDpi(Height), available.height() * 9 / 10));
    // Name is both object name and placement key, so windows set up with the same name share the
    // key.
    Form.SetPlacementKey(Name);
}

QFont TValueEditorFrame::UseDialogLook(QWidget &Form)
{
    Form.setBackgroundRole(QPalette::Button);
    Form.setAutoFillBackground(true);
    // The font is also returned, for callers that need it beyond the form itself.
    const QFont font = ValueEditorApplicationFont();
    Form.setFont(font);
    return font;
}

// ---- the buttons

Jorv::Controls::TJorvPanel *TValueEditorFrame::MakeButtonPanel(QWidget *Parent)
{
    FButtonPanel = new Jorv::Controls::TJorvPanel(Parent);
    FButtonPanel->setObjectName(QStringLiteral("PanelRight"));
    return FButtonPanel;
}

TJorvButton *TValueEditorFrame::AddButton(const char *Name, const char *Caption, const char *Hint,
                                          Jorv::System::TNotifyEvent OnClick)
{
    auto *button = new TJorvButton(FButtonPanel);
    // The object name is used as it stands, while caption and hint are source texts that go
    // through the translation.
    button->setObjectName(QString::fromLatin1(Name));
    button->SetCaption(ValueEditorFrameText(Caption));
    button->setToolTip(ValueEditorFrameText(Hint));
    button->SetOnClick(OnClick);
    // The order of the calls becomes the order from top to bottom and the tab order.
    FButtons.append(button);
    return button;
}

TJorvButton *TValueEditorFrame::AddOKButton(Jorv::System::TNotifyEvent Confirm)
{
    TJorvButton *button = AddButton("OKButton", "OK", "Save changes and close", Confirm);
    // With a handler the button gets no modal result here, so closing the window is left to that
    // handler. Without one, the click itself confirms.
    if (!Confirm.IsAssigned())
        button->SetModalResult(Jorv::UI::mrOk);
    return button;
}

TJorvButton *TValueEditorFrame::AddCancelButton()
{
    TJorvButton *button = AddButton("CancelButton", "Cancel", "Close without saving");
    button->SetModalResult(Jorv::UI::mrCancel);
    return button;
}

void TValueEditorFrame::ChainTabOrder(QWidget *Before, QWidget *After) const
{
    // first() and last() need a list that is not empty.
    if (FButtons.isEmpty())
        return;
    if (Before)
        QWidget::setTabOrder(Before, FButtons.first());
    // Each button is linked to the one before it, so A, B and C give Before, A, B, C, After. A
    // null Before or After just leaves out that link.
    for (qsizetype i = 1; i < FButtons.size(); ++i)
        QWidget::setTabOrder(FButtons.at(i - 1), FButtons.at(i));
    if (After)
        QWidget::setTabOrder(FButtons.last(), After);
}

int TValueEditorFrame::ButtonWidth(int AtLeast) const
{
    // All buttons share the widest optimal width, but at least AtLeast: with 75 as the minimum,
    // buttons of 60 and 90 give 90.
    int width = AtLeast;
    for (TJorvButton *button : FButtons)
        width = std::max(width, button->GetOptimalWidth());
    return width;
}

int TValueEditorFrame::PlaceButtons(const TSpacing &Spacing, int Width) const
{
    // Three buttons of 23 with a margin of 11 and gaps of 7 start at 11, 41 and 71. The result is
    // 101, where a further control can start, as the last gap is already included.
    int top = Spacing.MarginV;
    for (TJorvButton *button : FButtons) {
        button->setGeometry(Spacing.MarginH, top, Width, Spacing.ButtonH);
        top += Spacing.ButtonH + Spacing.Between;
    }
    return top;
}

// ---- the status bar

Jorv::Controls::TJorvStatusBar *TValueEditorFrame::MakeStatusBar(QWidget *Parent)
{
    FStatusBar = new Jorv::Controls::TJorvStatusBar(Parent);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->setSizeGripEnabled(false);
    return FStatusBar;
}

QString TValueEditorFrame::StatusText(int Panel) const
{
    return FStatusBar->Panel(Panel)->text();
}

void TValueEditorFrame::SizeStatusPanels(QLabel *Modified, QLabel *Cursor, QLabel *FieldName) const
{
    const QFontMetrics metrics(FStatusBar->font());
    // Fixed widths, measured in the bar's own font, keep the panels from shifting as their texts
    // change. The spaces leave room around the longest text expected here.
    Modified->setFixedWidth(metrics.horizontalAdvance(ValueEditorFrameText("Modified") + QString(11, u' ')));
    // Cursor may be null for a window without a cursor position; the other two labels are
    // required.
    if (Cursor)
        Cursor->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("10000000: 100")));
    FieldName->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("123456789012345678901234567890")));
}

Jorv::System::TThreadTimer *TValueEditorFrame::StartCursorTimer(QObject *Owner, Jorv::System::TNotifyEvent OnTimer)
{
    auto *timer = new Jorv::System::TThreadTimer();
    // From here on Owner deletes the timer, so callers must not.
    timer->setParent(Owner);
    timer->SetInterval(30);
    timer->SetOnTimer(OnTimer);
    // Switched on last, when interval and handler are in place.
    timer->SetEnabled(true);
    return timer;
}

// ---- dropped files

Jorv::UI::TDragDrop *TValueEditorFrame::MakeFileDrop(QWidget *Form, QWidget *Target, Jorv::UI::TDropEvent OnDrop)
{
    auto *drop = new Jorv::UI::TDragDrop(Form);
    drop->SetDropTarget(Target);
    drop->SetOnDrop(OnDrop);
    return drop;
}

Jorv::UI::TDragDrop *TValueEditorFrame::MakeTextFileDrop(QWidget *Form, Jorv::Controls::TJorvSynMemo *Memo,
                                                         Jorv::UI::TDropEvent OnDrop)
{
    // Files are taken on the editor itself, whose text area then passes drags on to it:
    // a hook on the text area would keep its painting from the editor.
    Jorv::UI::TDragDrop *drop = MakeFileDrop(Form, Memo, OnDrop);
    Memo->viewport()->setAcceptDrops(false);
    return drop;
}

// ---- layout

QRect TValueEditorFrame::LayOut(QWidget *MainPanel, const QRect &Client, const TSpacing &Spacing, int ButtonWidth) const
{
    // ButtonWidth must be the width later given to PlaceButtons, or the margins at the two sides
    // differ.
    const int rightWidth = ButtonWidth + 2 * Spacing.MarginH;
    const int statusH = Spacing.StatusBarHeight();
    MainPanel->setGeometry(Client);
    const QRect main = MainPanel->rect();
    FStatusBar->setGeometry(0, main.height() - statusH, main.width(), statusH);
    // In a window lower than the status bar the body shrinks to 0 instead of going negative.
    const int bodyH = std::max(0, main.height() - statusH);
    FButtonPanel->setGeometry(main.width() - rightWidth, 0, rightWidth, bodyH);
    // What is left for the editor, in MainPanel's coordinates and without margins taken off. A
    // client of 600 by 400 with buttons of 75, margins of 11 and a status bar of 20 gives 503 by
    // 380.
    return QRect(0, 0, std::max(0, main.width() - rightWidth), bodyH);
}

} // namespace Stelvane
