/*
 * Builds a modal password prompt with two masked boxes, a switch that shows the characters, and
 * the shared button bar. Both rows are created in either mode; the confirm flag decides whether
 * the second one is shown, adds to the height and is compared. A change in either box leads to
 * EnableControls, which alone decides whether OK can be pressed. The password is read from the
 * first box after the form closes with OK.
 */
#include "ObjectEditor/DialogsPasswordInput.h"

#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Controls/ToggleSwitch.h"
#include "ObjectEditor/DialogsGenericTextInput.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include <memory>

namespace Jorv::Dialogs {

using namespace Controls;

TfrmPasswordInput::TfrmPasswordInput(QWidget *owner) : UI::TViewForm(owner)
{
    setObjectName(QStringLiteral("frmPasswordInput"));
    SetPersistPlacement(false);
}

void TfrmPasswordInput::CreateControls(const QString &prompt, const QString &confirmPrompt, bool confirm)
{
    FConfirm = confirm;
    const auto guide = UI::UxGuide();
    setFont(guide->GetMainFont());
    setWindowTitle(QStringLiteral("Title"));
    new TDockLayout(this);

    // Both boxes start at the same x.
    const QFontMetrics metrics(font());
    // The added space keeps the text off the box, and the wider prompt sets both labels: widths of
    // 80 and 120 pixels give 120 for each. The second prompt counts even when its row is hidden.
    const int promptWidth = qMax(metrics.horizontalAdvance(prompt + u' '),
                                 metrics.horizontalAdvance(confirmPrompt + u' '));
    const int rowHeight = guide->GetTextBoxHeight() + guide->GetSpacingDialogBoxMarginVert();
    // The panel, label and edit are references to the form's fields, so a call fills these fields
    // as well as building the row.
    const auto makeRow = [&](TJorvPanel *&panel, TJorvLabel *&label, TJorvEdit *&edit, const QString &text) {
        panel = CreateInputDialogStrip(this, rowHeight);
        auto *const layout = static_cast<TDockLayout *>(panel->layout());
        label = new TJorvLabel(panel);
        label->setText(text);
        label->SetLayout(tlCenter);
        label->resize(promptWidth, label->height());
        label->setProperty("AlignWithMargins", true);
        UI::SetAlignedMargins(label, guide->GetSpacingDialogBoxMarginHorz(),
                              guide->GetSpacingDialogBoxMarginVert(), 0, 0);
        layout->AddControl(label, alLeft);
        edit = new TJorvEdit(panel);
        edit->setEchoMode(QLineEdit::Password);
        edit->setProperty("AlignWithMargins", true);
        UI::SetAlignedMargins(edit, guide->GetSpacingTextLabelHorz(), guide->GetSpacingDialogBoxMarginVert(),
                              guide->GetSpacingDialogBoxMarginHorz(), 0);
        // Connected before the buttons exist, which is why EnableControls checks for OK first.
        edit->SetOnChange(System::TNotifyEvent(this, &TfrmPasswordInput::EditChanged));
        layout->AddControl(edit, alClient);
    };
    makeRow(pnlValue, lblPrompt, edValue, prompt);
    makeRow(pnlConfirmValue, lblConfirmPrompt, edConfirmValue, confirmPrompt);
    pnlConfirmValue->setVisible(confirm);

    pnlBottom = CreateInputDialogStrip(this, guide->GetCommandButtonHeight()
                                                 + guide->GetSpacingUnrelatedControlsVert()
                                                 + guide->GetSpacingDialogBoxMarginVert());
    cbShowChars = new TJorvToggleSwitch(pnlBottom);
    cbShowChars->setText(QCoreApplication::translate("Stelvane", "Show characters"));
    cbShowChars->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(cbShowChars, guide->GetSpacingDialogBoxMarginHorz(),
                          guide->GetSpacingUnrelatedControlsVert(), 0, guide->GetSpacingDialogBoxMarginVert());
    static_cast<TDockLayout *>(pnlBottom->layout())->AddControl(cbShowChars, alLeft);
    connect(cbShowChars, &QCheckBox::toggled, this, [this] { cbShowCharsClick(); });
    // The toggled signal comes only with a change of state. Switching on and then off makes the
    // handler run and ends with both boxes masked. The handler uses both boxes, so the rows must
    // be made before this.
    cbShowChars->setChecked(true);
    cbShowChars->setChecked(false);
    CreateInputDialogButtons(pnlBottom, btnOK, btnCancel);

    // Asks the flag and not the panel, because Qt reports a child as not visible until its form is
    // shown.
    const int height = pnlValue->height() + (confirm ? pnlConfirmValue->height() : 0) + pnlBottom->height();
    setFixedSize(60 * guide->GetHorzBaseUnits(), height);
    setTabOrder(edValue, edConfirmValue);
    edValue->setFocus();
    // Sets the first state of OK, now that the button exists.
    EnableControls();
}

void TfrmPasswordInput::EditChanged(QObject *)
{
    EnableControls();
}

void TfrmPasswordInput::EnableControls()
{
    if (!btnOK)
        return;
    // Two empty boxes count as equal, so OK is enabled at the start in both modes. With
    // confirmation, "Abc" and "abc" differ and disable it.
    btnOK->setEnabled(!FConfirm || edValue->text() == edConfirmValue->text());
}

void TfrmPasswordInput::cbShowCharsClick()
{
    const QLineEdit::EchoMode mode = cbShowChars->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    edValue->setEchoMode(mode);
    edConfirmValue->setEchoMode(mode);
}

bool PasswordInput(const QString &caption, const QString &prompt, const QString &confirmPrompt,
                   QString &value, bool confirm)
{
    const auto form = std::make_unique<TfrmPasswordInput>();
    form->CreateControls(prompt, confirmPrompt, confirm);
    form->setWindowTitle(caption);
    CenterOnMainForm(form.get());
    if (form->exec() != UI::mrOk)
        return false;
    // Copied while the form still exists; after a cancel the caller's value is left untouched.
    value = form->edValue->text();
    // The boxes go with the form; nothing else keeps the text.
    return true;
}

} // namespace Jorv::Dialogs
