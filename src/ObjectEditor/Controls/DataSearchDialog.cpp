/*
 * Extends the text search dialog with a row for the fields to search: an editable box with a
 * history and a button that opens a field chooser. The caller fills the name lists, history and
 * text before showing the dialog and reads the text and history back afterwards. The chooser and
 * the box meet in one comma-separated identifier list.
 */
#include "ObjectEditor/Controls/DataSearchDialog.h"

#include "Controls/Button.h"
#include "Controls/CheckBox.h"
#include "Controls/ComboBox.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Data/QuoteTools.h"
#include "ObjectEditor/VclSelectFields.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>

namespace Jorv::Controls {

TfrmDataSearchDialog::TfrmDataSearchDialog(QWidget *owner) : TfrmTextSearchDialog(owner)
{
    setObjectName(QStringLiteral("frmDataSearchDialog"));
    cbSelectedOnly->hide();
    pnlFields = new TJorvPanel(this);
    lblFields = new TJorvLabel(pnlFields);
    lblFields->setText(QCoreApplication::translate("Stelvane", "Search in fields:"));
    lblFields->SetLayout(tlCenter);
    cbFieldsText = new TJorvComboBox(pnlFields);
    cbFieldsText->SetStyle(csDropDown);
    btnSelectFields = new TJorvButton(pnlFields);
    btnSelectFields->SetCaption(QStringLiteral("..."));
    connect(btnSelectFields, &QAbstractButton::clicked, this, &TfrmDataSearchDialog::btnSelectFieldsClick);
    AddPanelBelowSearch(pnlFields);
    // The two calls chain the focus order: search text, then fields box, then button.
    setTabOrder(cbSearchText, cbFieldsText);
    setTabOrder(cbFieldsText, btnSelectFields);
}

QString TfrmDataSearchDialog::FieldsText() const { return cbFieldsText->currentText(); }
void TfrmDataSearchDialog::SetFieldsText(const QString &Value) { cbFieldsText->setEditText(Value); }
QString TfrmDataSearchDialog::FieldsTextHistory() const { return HistoryText(cbFieldsText); }
void TfrmDataSearchDialog::SetFieldsTextHistory(const QString &Value) { SetHistoryText(cbFieldsText, Value); }

void TfrmDataSearchDialog::btnSelectFieldsClick()
{
    // The chooser works on a copy, so cancelling it leaves SelectedFieldNames unchanged.
    QStringList selected = SelectedFieldNames;
    if (!ObjectEditor::SelectFields(AvailableFieldNames, DisplayNames, selected,
                                    QCoreApplication::translate("Stelvane", "Select fields")))
        return;
    SelectedFieldNames = selected;
    // The comma has to match the separator with which TDataSearch splits the list again.
    cbFieldsText->setEditText(Data::JoinIdentifierList(selected, true, u','));
}

void TfrmDataSearchDialog::LayoutExtraPanels(int ClientWidth)
{
    const auto guide = UI::UxGuide();
    const int unrelatedV = guide->GetSpacingUnrelatedControlsVert();
    const int textBoxH = guide->GetTextBoxHeight();
    const int marginH = guide->GetSpacingDialogBoxMarginHorz();
    // Settles the label's width, which the box position below depends on.
    AlignLabelWidths({lblFields});
    // The gap lies above the row and sets it off from the search panel.
    pnlFields->resize(ClientWidth, textBoxH + unrelatedV);
    lblFields->setGeometry(marginH, unrelatedV, lblFields->width(), textBoxH);
    // A square button at the right; the box lines up with the search box.
    btnSelectFields->setGeometry(ClientWidth - marginH - textBoxH, unrelatedV, textBoxH, textBoxH);
    const int boxLeft = marginH + lblFields->width() + guide->GetSpacingTextLabelHorz();
    // Fills the space between label and button, so the button must be placed first. With a client
    // width of 400, margin 10, box height 24, label 80 and gaps of 5 and 6, the button starts at
    // 366 and the box runs from 95 for 265 pixels, ending at 360.
    cbFieldsText->setGeometry(boxLeft, unrelatedV,
                              btnSelectFields->x() - guide->GetSpacingRelatedControlsHorz() - boxLeft, textBoxH);
}

void TfrmDataSearchDialog::OnAcceptHistory()
{
    // The inherited step still has to run for the search text; the fields box then gets its own
    // update.
    TfrmTextSearchDialog::OnAcceptHistory();
    MoveTextToTopOfHistory(cbFieldsText, Qt::CaseInsensitive);
}

} // namespace Jorv::Controls
