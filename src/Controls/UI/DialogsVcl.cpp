/*
 * Asks the user to choose one of several options or a folder. GetOption builds a TfrmOptionDialog,
 * runs it modally and turns its modal result and the recorded button index into the answer. The
 * form's constructor creates the controls and fixes the height; the width is settled in showEvent
 * from the button row. The option dialog is reached as a service, through a factory registered at
 * program start.
 */
#include "Controls/UI/DialogsVcl.h"

#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QFileDialog>
#include <QShowEvent>

#include <memory>

namespace Jorv::UI {

using namespace Controls;

namespace {

// Creates a control as a child of parent, which owns it, and docks it. A parent without a dock
// layout gets one on the first call; later calls reuse it, so controls stack in call order.
template <class T>
T *optionDialogAdd(QWidget *parent, TAlign align)
{
    auto *const layout = qobject_cast<TDockLayout *>(parent->layout());
    auto *const control = new T(parent);
    (layout ? layout : new TDockLayout(parent))->AddControl(control, align);
    return control;
}

} // namespace

TfrmOptionDialog::TfrmOptionDialog(const QString &caption, const QString &prompt,
                                   const QStringList &options, int defaultAction, int cancelAction)
    : TViewForm(nullptr)
    , FCancelAction(cancelAction)
    , FDefaultAction(defaultAction)
    , FPrompt(prompt)
    , FResult(cancelAction)
{
    setFont(UxGuide()->GetMainFont());
    setWindowTitle(caption);
    new TDockLayout(this);
    FPromptPanel = optionDialogAdd<TJorvPanel>(this, alTop);
    FPromptPanel->setAutoFillBackground(true);
    FPromptLabel = optionDialogAdd<TJorvLabel>(FPromptPanel, alTop);
    FPromptLabel->setText(prompt);
    FPromptLabel->SetAlignment(taCenter);
    FPromptLabel->SetLayout(tlCenter);
    FPromptLabel->setWordWrap(true);
    FButtonPanel = optionDialogAdd<TJorvPanel>(FPromptPanel, alTop);
    FButtonPanel->setAutoFillBackground(true);
    // Must be in place before the docking loop below, which fetches it back from the panel.
    new TDockLayout(FButtonPanel);
    for (int i = 0; i < options.size(); ++i) {
        auto *const button = new TJorvButton(FButtonPanel);
        button->setProperty("Tag", i);
        button->SetCaption(options.at(i));
        button->SetAutoWidth(true);
        button->SetCancel(i == cancelAction);
        // GetOption accepts the stored index just for mrOk, so each button but the cancelling one
        // gets it. If cancelAction matches no index, for example -1, all buttons give mrOk and
        // closing the window still returns -1.
        button->SetModalResult(i == cancelAction ? mrCancel : mrOk);
        button->SetDefault(i == defaultAction);
        connect(button, &QAbstractButton::clicked, this, [this, i] { FResult = i; });
        FButtons.append(button);
    }
    // Right-docked controls line up from the right edge in the order they are docked:
    // docking the last option first keeps the options in reading order.
    for (qsizetype i = FButtons.size() - 1; i >= 0; --i)
        qobject_cast<TDockLayout *>(FButtonPanel->layout())->AddControl(FButtons.at(i), alRight);
    LayoutControls();
}

void TfrmOptionDialog::LayoutControls()
{
    auto *const guide = UxGuide().get();
    FPromptLabel->setFixedHeight(5 * guide->GetTextLabelHeight());
    FButtonPanel->setProperty("AlignWithMargins", true);
    const int top = guide->GetSpacingSmallestSpaceBetweenControlsVert();
    const int bottom = guide->GetSpacingDialogBoxMarginVert();
    SetAlignedMargins(FButtonPanel, 0, top, 0, bottom);
    FButtonPanel->setFixedHeight(guide->GetCommandButtonHeight());
    // The margins lie outside the button panel's fixed height, so they are added here: a label of
    // 75, buttons of 25 and margins of 7 and 10 give 117.
    FPromptPanel->setFixedHeight(FPromptLabel->height() + FButtonPanel->height() + top + bottom);
    // The form takes the size of its contents: the prompt area's height here, the
    // button row's width when shown.
    setFixedHeight(FPromptPanel->height());
    const int margin = guide->GetSpacingDialogBoxMarginHorz();
    const int between = guide->GetSpacingBetweenButtonsHorz();
    for (qsizetype i = 0; i < FButtons.size(); ++i) {
        TJorvButton *const button = FButtons.at(i);
        button->setProperty("AlignWithMargins", true);
        // Each gap belongs to the button on its left, so none is counted twice. With margin 11 and
        // gap 7, three buttons get 11 + 7, 0 + 7 and 0 + 11; a single button gets the margin on
        // both sides.
        SetAlignedMargins(button, i == 0 ? margin : 0, 0, i == FButtons.size() - 1 ? margin : between, 0);
    }
}

int TfrmOptionDialog::ButtonRowWidth() const
{
    int width = 0;
    for (TJorvButton *button : FButtons) {
        // Reads back the margins set in LayoutControls: three buttons 75 wide with 36 of margins
        // make 261.
        const QMargins margins = AlignedMargins(button);
        width += button->width() + margins.left() + margins.right();
    }
    return width;
}

// The frame lies outside the client area here, so the client takes the row's width.
void TfrmOptionDialog::showEvent(QShowEvent *event)
{
    // Measured at show time, with the widths the buttons have by then. Equal minimum and maximum
    // keep the user from changing the width.
    const int width = ButtonRowWidth();
    setMinimumWidth(width);
    setMaximumWidth(width);
    resize(width, height());
    TViewForm::showEvent(event);
}

int TOptionDialogVcl::GetOption(const QString &caption, const QString &prompt,
                                const QStringList &options, int defaultAction, int cancelAction)
{
    const auto form = std::make_unique<TfrmOptionDialog>(caption, prompt, options, defaultAction,
                                                         cancelAction);
    if (QWidget *main = UxGuide()->GetMainForm(); main && main->isVisible())
        form->move(main->geometry().center() - form->rect().center());
    const int result = form->exec();
    // Closing the window without a button does not give mrOk, so it ends in cancelAction just like
    // the cancelling button.
    return result == mrOk ? form->Result() : cancelAction;
}

bool SelectFolder(const QString &title, QString &directory)
{
    // Empties directory while keeping its old value as the starting folder. A cancelled dialog
    // returns an empty string, so a caller that needs the old path must keep a copy.
    const QString start = std::exchange(directory, QString());
    directory = QFileDialog::getExistingDirectory(UxGuide()->GetMainForm(), title, start,
                                                  QFileDialog::ShowDirsOnly);
    return !directory.isEmpty();
}

void RegisterDialogsVcl()
{
    // The initialiser of a function-local static runs once, so repeated calls do not register a
    // second factory.
    static const bool registered = [] {
        System::RegisterServiceFactory<TOptionDialogVclFactory>();
        return true;
    }();
    (void)registered;
}

namespace {
// Initialising this constant makes the registration happen before the dialog service is first
// asked for in main.
const bool dialogsVclRegistered = [] {
    RegisterDialogsVcl();
    return true;
}();
} // namespace

} // namespace Jorv::UI
