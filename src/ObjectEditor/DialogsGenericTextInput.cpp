/*
 * Builds a small modal prompt in code: a strip with a label and an input, and below it a strip
 * with the buttons. The strip, button and centring helpers are free functions, so other dialogs
 * can use them. CreateControls has to run before the prompt is set, because it makes the label,
 * and before centring, because it fixes the size. The answer is read from the form after it closes
 * with OK.
 */
#include "ObjectEditor/DialogsGenericTextInput.h"

#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/DockLayout.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace Jorv::Dialogs {

using namespace Controls;

// The form must already carry a TDockLayout, because its layout is cast to that type without a
// check. The strip gets one too, for the same cast by the code that fills it.
Controls::TJorvPanel *CreateInputDialogStrip(QWidget *form, int height)
{
    auto *const strip = new TJorvPanel(form);
    new TDockLayout(strip);
    strip->resize(strip->width(), height);
    static_cast<TDockLayout *>(form->layout())->AddControl(strip, alTop);
    return strip;
}

void CreateInputDialogButtons(QWidget *bar, TJorvButton *&ok, TJorvButton *&cancel)
{
    const auto guide = UI::UxGuide();
    auto *const layout = static_cast<TDockLayout *>(bar->layout());
    const auto makeButton = [&](const QString &caption, int left, int right) {
        auto *const button = new TJorvButton(bar);
        button->resize(guide->GetCommandButtonWidth(), guide->GetCommandButtonHeight());
        button->SetCaption(caption);
        button->SetAutoWidth(true);
        button->AdjustWidth();
        button->setProperty("AlignWithMargins", true);
        UI::SetAlignedMargins(button, left, guide->GetSpacingUnrelatedControlsVert(), right,
                              guide->GetSpacingDialogBoxMarginVert());
        layout->AddControl(button, alRight);
        return button;
    };
    // Cancel carries both the dialog's right margin and the gap between the buttons, so OK needs
    // no horizontal margins of its own.
    cancel = makeButton(QCoreApplication::translate("Stelvane", "Cancel"),
                        guide->GetSpacingBetweenButtonsHorz(), guide->GetSpacingDialogBoxMarginHorz());
    cancel->SetCancel(true);
    cancel->SetModalResult(UI::mrCancel);
    ok = makeButton(QCoreApplication::translate("Stelvane", "OK"), 0, 0);
    ok->SetDefault(true);
    ok->SetModalResult(UI::mrOk);
    // The tab order follows the bar from left to right.
    QWidget::setTabOrder(ok, cancel);
}

void CenterOnMainForm(QWidget *form)
{
    // Stays invalid when there is neither a visible main window nor a screen; the form is then not
    // moved.
    QRect over;
    if (QWidget *const main = UI::UxGuide()->GetMainForm(); main && main->isVisible())
        over = main->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    // A 400 by 200 form over a 1000 by 800 area at 0,0: the centre 499,399 less 200,100 puts its
    // corner at 299,299.
    if (over.isValid())
        form->move(over.center() - QPoint(form->width() / 2, form->height() / 2));
}

TfrmGenericTextInput::TfrmGenericTextInput(QWidget *owner) : UI::TViewForm(owner)
{
    setObjectName(QStringLiteral("frmGenericTextInput"));
    SetPersistPlacement(false);
}

void TfrmGenericTextInput::CreateControls(const QStringList &values, const QString &value)
{
    const auto guide = UI::UxGuide();
    setFont(guide->GetMainFont());
    setWindowTitle(QStringLiteral("Title"));
    new TDockLayout(this);

    // One margin is enough in the height: the label and the input have a top margin and a bottom
    // margin of 0.
    pnlTop = CreateInputDialogStrip(this, guide->GetTextBoxHeight() + guide->GetSpacingDialogBoxMarginVert());
    auto *const top = static_cast<TDockLayout *>(pnlTop->layout());
    lblPrompt = new TJorvLabel(pnlTop);
    lblPrompt->SetLayout(tlCenter);
    lblPrompt->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(lblPrompt, guide->GetSpacingDialogBoxMarginHorz(),
                          guide->GetSpacingDialogBoxMarginVert(), 0, 0);
    top->AddControl(lblPrompt, alLeft);

    QWidget *input = nullptr;
    if (!values.isEmpty()) {
        cbValues = new TJorvComboBox(pnlTop);
        cbValues->SetStyle(csDropDownList);
        cbValues->addItems(values);
        // The list's own comparison, which ignores letter case.
        int index = -1;
        // Stops at the first match: for Red, Blue and the value "blue" the index is 1. Without a
        // match it stays -1, which leaves the list with nothing selected.
        for (int i = 0; i < values.size() && index < 0; ++i)
            if (values.at(i).compare(value, Qt::CaseInsensitive) == 0)
                index = i;
        cbValues->setCurrentIndex(index);
        input = cbValues;
    } else {
        edValue = new TJorvEdit(pnlTop);
        edValue->setText(value);
        input = edValue;
    }
    input->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(input, guide->GetSpacingTextLabelHorz(), guide->GetSpacingDialogBoxMarginVert(),
                          guide->GetSpacingDialogBoxMarginHorz(), 0);
    top->AddControl(input, alClient);

    // The height is that of a button plus the top and bottom margins the buttons get, so the two
    // sums must change together.
    pnlBottom = CreateInputDialogStrip(this, guide->GetCommandButtonHeight()
                                                 + guide->GetSpacingUnrelatedControlsVert()
                                                 + guide->GetSpacingDialogBoxMarginVert());
    CreateInputDialogButtons(pnlBottom, btnOK, btnCancel);

    // With a base unit of 8 pixels the form is 400 pixels wide. The height is the sum of the two
    // strips, so both must exist by now.
    setFixedSize(50 * guide->GetHorzBaseUnits(), pnlTop->height() + pnlBottom->height());
    input->setFocus();
}

void TfrmGenericTextInput::SetPrompt(const QString &prompt)
{
    lblPrompt->setText(prompt);
}

QString TfrmGenericTextInput::Value() const
{
    // CreateControls makes either the list or the text box, and the one that exists decides where
    // the answer comes from. Before that call both are null and the result is empty.
    if (cbValues)
        return cbValues->currentIndex() >= 0 ? cbValues->currentText() : QString();
    return edValue ? edValue->text() : QString();
}

bool GenericTextInput(const QString &caption, const QString &prompt, const QStringList &values,
                      QString &value)
{
    const auto form = std::make_unique<TfrmGenericTextInput>();
    form->CreateControls(values, value);
    form->setWindowTitle(caption);
    form->SetPrompt(prompt);
    CenterOnMainForm(form.get());
    // On any other result the caller's value stays as it was.
    if (form->exec() != UI::mrOk)
        return false;
    value = form->Value();
    return true;
}

} // namespace Jorv::Dialogs
