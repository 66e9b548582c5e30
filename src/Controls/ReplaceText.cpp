/*
 * Adds a second row, label and edit box, to the search form. The constructor builds the row and
 * hands its panel to the base class, which calls back into LayoutExtraPanels when the form is
 * shown and into OnAcceptHistory when it closes with OK. Text and history go through the same
 * helpers as those of the search box.
 */
#include "Controls/ReplaceText.h"

#include "Controls/ComboBox.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>

namespace Jorv::Controls {

TfrmTextReplaceDialog::TfrmTextReplaceDialog(QWidget *owner) : TfrmTextSearchDialog(owner)
{
    setObjectName(QStringLiteral("frmTextReplaceDialog"));
    pnlReplace = new TJorvPanel(this);
    lblReplace = new TJorvLabel(pnlReplace);
    lblReplace->setText(QCoreApplication::translate("Stelvane", "Replace with:"));
    lblReplace->SetLayout(tlCenter);
    cbReplaceText = new TJorvComboBox(pnlReplace);
    cbReplaceText->SetStyle(csDropDown);
    AddPanelBelowSearch(pnlReplace);
    setTabOrder(cbSearchText, cbReplaceText);
}

QString TfrmTextReplaceDialog::ReplaceText() const { return cbReplaceText->currentText(); }
void TfrmTextReplaceDialog::SetReplaceText(const QString &Value) { cbReplaceText->setEditText(Value); }
QString TfrmTextReplaceDialog::ReplaceTextHistory() const { return HistoryText(cbReplaceText); }
void TfrmTextReplaceDialog::SetReplaceTextHistory(const QString &Value)
{
    SetHistoryText(cbReplaceText, Value);
}

void TfrmTextReplaceDialog::LayoutExtraPanels(int ClientWidth)
{
    const auto guide = UI::UxGuide();
    const int unrelatedV = guide->GetSpacingUnrelatedControlsVert();
    const int textBoxH = guide->GetTextBoxHeight();
    // Must come before lblReplace->width() is read below: it gives this label and the search label
    // one common width, which puts both boxes at the same left edge.
    AlignLabelWidths({lblReplace});
    // LayoutControls keeps this height when it stacks the panel and sets only its position and
    // width.
    pnlReplace->resize(ClientWidth, textBoxH + unrelatedV);
    const int marginH = guide->GetSpacingDialogBoxMarginHorz();
    lblReplace->setGeometry(marginH, unrelatedV, lblReplace->width(), textBoxH);
    // Both boxes line up under each other.
    const int boxLeft = marginH + lblReplace->width() + guide->GetSpacingTextLabelHorz();
    cbReplaceText->setGeometry(boxLeft, unrelatedV, ClientWidth - boxLeft - marginH, textBoxH);
}

void TfrmTextReplaceDialog::OnAcceptHistory()
{
    TfrmTextSearchDialog::OnAcceptHistory();
    // With "foo" in the list, accepting "Foo" leaves just "Foo", whereas the search box would keep
    // both.
    MoveTextToTopOfHistory(cbReplaceText, Qt::CaseInsensitive);
}

} // namespace Jorv::Controls
