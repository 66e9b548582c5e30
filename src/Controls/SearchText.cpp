/*
 * Builds the search form, lays it out by hand from the UX guide's metrics and keeps the history of
 * its edit box. The option and text accessors work straight on the widgets, so no second copy of
 * their state exists. Showing the form runs LayoutControls and then centres it; closing it with OK
 * runs OnAcceptHistory before the base class finishes. A descendant joins in by registering panels
 * in its constructor and overriding the two hooks that these steps call.
 */
#include "Controls/SearchText.h"

#include "Controls/Button.h"
#include "Controls/CheckBox.h"
#include "Controls/ComboBox.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Controls/RadioButton.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace Jorv::Controls {

namespace {
// Applied only when a history is read out; the box itself may hold more items.
constexpr int MaxHistoryItems = 10;
const QString HistoryLineBreak = QStringLiteral("\r\n");

// The captions here share one translation context, which the replace dialog uses as well.
QString searchDialogText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

TJorvCheckBox *makeOptionBox(QWidget *parent, const char *caption)
{
    auto *box = new TJorvCheckBox(parent);
    box->setText(searchDialogText(caption));
    return box;
}
} // namespace

QString HistoryText(const TJorvComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count() && i < MaxHistoryItems; ++i)
        items << Box->itemText(i);
    return items.join(HistoryLineBreak);
}

void SetHistoryText(TJorvComboBox *Box, const QString &Text)
{
    // Clearing and refilling an editable combo box changes its edit text, so the user's text is
    // saved here and put back at the end.
    const QString current = Box->currentText();
    Box->clear();
    // Splitting an empty string would give one empty item, so an empty history adds nothing.
    if (!Text.isEmpty()) {
        QString lines = Text;
        // Accepts both kinds of line break: "a", CR LF, "b", LF, "c" becomes three items. A break
        // at the very end yields an empty last item.
        lines.replace(HistoryLineBreak, QStringLiteral("\n"));
        Box->addItems(lines.split(u'\n'));
    }
    // Deselects the first item, which Qt selects when a combo box is filled. This has to precede
    // setEditText, since changing the index also changes the edit text.
    Box->setCurrentIndex(-1);
    Box->setEditText(current);
}

// With items "foo" and "bar" and the text "Bar", ignoring case gives "Bar", "foo"; exact
// comparison gives "Bar", "foo", "bar".
void MoveTextToTopOfHistory(TJorvComboBox *Box, Qt::CaseSensitivity Sensitivity)
{
    // A copy taken before the list changes, because removing the current item can alter the edit
    // text.
    const QString text = Box->currentText();
    if (text.isEmpty())
        return;
    for (int i = 0; i < Box->count(); ++i) {
        if (Box->itemText(i).compare(text, Sensitivity) == 0) {
            Box->removeItem(i);
            // Only the first match is removed. Stopping here also matters because the removal
            // shifts the indexes of the items after it.
            break;
        }
    }
    Box->insertItem(0, text);
    Box->setCurrentIndex(0);
    Box->setEditText(text);
}

TfrmTextSearchDialog::TfrmTextSearchDialog(QWidget *owner) : UI::TViewForm(owner)
{
    setObjectName(QStringLiteral("frmTextSearchDialog"));
    SetPersistPlacement(false);
    setWindowTitle(searchDialogText("Search Text"));
    setFont(UI::UxGuide()->GetMainFont());
    setAutoFillBackground(true);

    pnlSearch = new TJorvPanel(this);
    lblSearch = new TJorvLabel(pnlSearch);
    lblSearch->setText(searchDialogText("Search for:"));
    lblSearch->SetLayout(tlCenter);
    cbSearchText = new TJorvComboBox(pnlSearch);
    cbSearchText->SetStyle(csDropDown);

    pnlOptions = new TJorvPanel(this);
    gbOptions = new TJorvGroupBox(pnlOptions);
    gbOptions->SetAutoSize(false);
    gbOptions->setTitle(searchDialogText("Options"));
    cbCaseSensitive = makeOptionBox(gbOptions, "Case sensitive");
    cbWholeWords = makeOptionBox(gbOptions, "Whole words only");
    cbFromCursor = makeOptionBox(gbOptions, "Search from cursor");
    cbSelectedOnly = makeOptionBox(gbOptions, "Selected text only");
    cbRegularExpression = makeOptionBox(gbOptions, "Regular expression");
    gbDirection = new TJorvGroupBox(pnlOptions);
    gbDirection->SetAutoSize(false);
    gbDirection->setTitle(searchDialogText("Direction"));
    rbForward = new TJorvRadioButton(gbDirection);
    rbForward->setText(searchDialogText("Forward"));
    // Both buttons have gbDirection as parent, so Qt's auto-exclusion keeps one of them checked at
    // a time; forward is the initial choice.
    rbForward->setChecked(true);
    rbBackward = new TJorvRadioButton(gbDirection);
    rbBackward->setText(searchDialogText("Backward"));
    btnOK = new TJorvButton(pnlOptions);
    btnOK->SetCaption(searchDialogText("OK"));
    btnOK->SetDefault(true);
    // This is the value done() tests before it records the history.
    btnOK->SetModalResult(UI::mrOk);
    btnCancel = new TJorvButton(pnlOptions);
    btnCancel->SetCaption(searchDialogText("Cancel"));
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(UI::mrCancel);
    // The form is not visible yet; Qt remembers the request and gives the box the focus once the
    // window is active.
    cbSearchText->setFocus();
}

QString TfrmTextSearchDialog::SearchText() const { return cbSearchText->currentText(); }
void TfrmTextSearchDialog::SetSearchText(const QString &Value) { cbSearchText->setEditText(Value); }
QString TfrmTextSearchDialog::SearchTextHistory() const { return HistoryText(cbSearchText); }
void TfrmTextSearchDialog::SetSearchTextHistory(const QString &Value) { SetHistoryText(cbSearchText, Value); }
bool TfrmTextSearchDialog::SearchBackwards() const { return rbBackward->isChecked(); }
// Checks the wanted button instead of unchecking the other, because Qt refuses to uncheck the
// checked button of an exclusive group.
void TfrmTextSearchDialog::SetSearchBackwards(bool Value)
{
    (Value ? rbBackward : rbForward)->setChecked(true);
}
bool TfrmTextSearchDialog::SearchCaseSensitive() const { return cbCaseSensitive->isChecked(); }
void TfrmTextSearchDialog::SetSearchCaseSensitive(bool Value) { cbCaseSensitive->setChecked(Value); }
bool TfrmTextSearchDialog::SearchWholeWords() const { return cbWholeWords->isChecked(); }
void TfrmTextSearchDialog::SetSearchWholeWords(bool Value) { cbWholeWords->setChecked(Value); }
bool TfrmTextSearchDialog::SearchFromCursor() const { return cbFromCursor->isChecked(); }
void TfrmTextSearchDialog::SetSearchFromCursor(bool Value) { cbFromCursor->setChecked(Value); }
bool TfrmTextSearchDialog::SearchInSelectionOnly() const { return cbSelectedOnly->isChecked(); }
void TfrmTextSearchDialog::SetSearchInSelectionOnly(bool Value) { cbSelectedOnly->setChecked(Value); }
bool TfrmTextSearchDialog::SearchRegularExpression() const { return cbRegularExpression->isChecked(); }
void TfrmTextSearchDialog::SetSearchRegularExpression(bool Value) { cbRegularExpression->setChecked(Value); }

// The history is updated before the base class finishes the dialog, so code that reacts to the
// closing reads the new list. With any other result the items stay as they were.
void TfrmTextSearchDialog::done(int result)
{
    if (result == UI::mrOk)
        OnAcceptHistory();
    UI::TViewForm::done(result);
}

void TfrmTextSearchDialog::OnAcceptHistory()
{
    // Texts that differ only in case are different searches.
    MoveTextToTopOfHistory(cbSearchText, Qt::CaseSensitive);
}

// Records the panel only. Its height must be set in LayoutExtraPanels, because LayoutControls
// stacks the panels by the height they have at that moment. The pointer must not be null.
void TfrmTextSearchDialog::AddPanelBelowSearch(TJorvPanel *Panel)
{
    FExtraPanels << Panel;
}

// Gives the search label and the passed labels the width of the widest: hints of 60 and 75 make
// both 75.
void TfrmTextSearchDialog::AlignLabelWidths(const QList<TJorvLabel *> &Labels)
{
    int width = lblSearch->sizeHint().width();
    for (const TJorvLabel *label : Labels)
        width = std::max(width, label->sizeHint().width());
    // A fixed width is also a minimum width, and by that non-zero minimum LayoutControls knows not
    // to set the search label back to its own hint.
    lblSearch->setFixedWidth(width);
    for (TJorvLabel *label : Labels)
        label->setFixedWidth(width);
}

void TfrmTextSearchDialog::showEvent(QShowEvent *event)
{
    // Comes first because the centring below needs the final width and height.
    LayoutControls();
    // Made without an owner, the dialog centres on the window the user works in.
    QWidget *over = QApplication::activeWindow();
    if (!over || over == this)
        over = UI::UxGuide()->GetMainForm();
    // An invalid rectangle stands for "no window to centre on" and leads to the primary screen's
    // available area.
    QRect area = over && over != this ? over->frameGeometry() : QRect();
    if (!area.isValid())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    // An area centred on (500, 400) and a form of 300 by 200 give the top left corner (350, 300).
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    UI::TViewForm::showEvent(event);
}

// Works from top to bottom: search panel, registered panels, then the options panel with the
// option boxes on the left and the direction and buttons on the right. Positions inside a panel
// are relative to that panel, while top runs in form coordinates. It can run again at each show,
// since it recomputes the geometry from the current metrics and hidden boxes.
void TfrmTextSearchDialog::LayoutControls()
{
    const auto guide = UI::UxGuide();
    const int marginH = guide->GetSpacingDialogBoxMarginHorz();
    const int marginV = guide->GetSpacingDialogBoxMarginVert();
    const int unrelatedH = guide->GetSpacingUnrelatedControlsHorz();
    const int unrelatedV = guide->GetSpacingUnrelatedControlsVert();
    const int buttonW = guide->GetCommandButtonWidth();
    const int buttonH = guide->GetCommandButtonHeight();
    const int betweenButtons = guide->GetSpacingBetweenButtonsHorz();
    const int textBoxH = guide->GetTextBoxHeight();
    const int checkH = guide->GetCheckBoxHeight();

    // Each of the two columns is as wide as the button pair. With buttons of 80, a gap of 6, and
    // margins and column gap of 10, a column is 166 and the form 2 * 166 + 20 + 10 = 362.
    const int optionsWidth = 2 * buttonW + betweenButtons;
    const int clientWidth = 2 * optionsWidth + 2 * marginH + unrelatedH;

    // A descendant's panels first: their labels may widen the search label.
    LayoutExtraPanels(clientWidth);

    // Search panel.
    if (lblSearch->minimumWidth() == 0)
        lblSearch->setFixedWidth(lblSearch->sizeHint().width());
    // The margin is added only once, above the box; the panel that follows brings its own space at
    // the top.
    pnlSearch->setGeometry(0, 0, clientWidth, textBoxH + marginV);
    lblSearch->setGeometry(marginH, marginV, lblSearch->width(), textBoxH);
    const int boxLeft = marginH + lblSearch->width() + guide->GetSpacingTextLabelHorz();
    cbSearchText->setGeometry(boxLeft, marginV, clientWidth - boxLeft - marginH, textBoxH);
    int top = pnlSearch->height();
    for (TJorvPanel *panel : std::as_const(FExtraPanels)) {
        // A search panel of 33 and one extra panel of 32 put the extra panel at 33 and the options
        // panel at 65.
        panel->setGeometry(0, top, clientWidth, panel->height());
        top += panel->height();
    }

    // Options and direction. The group's own caption takes the room above its first box.
    const int groupIndent = guide->GetSpacingFromLeftEdgeOfGroupBoxHorz();
    const int between = guide->GetSpacingBetweenControlsInGroupBoxVert();
    const int captionH = gbOptions->fontMetrics().height();
    int boxTop = captionH;
    for (TJorvCheckBox *box : {cbCaseSensitive, cbWholeWords, cbFromCursor, cbSelectedOnly,
                               cbRegularExpression}) {
        // A hidden box takes no room, so the later ones move up. isVisible() would not do here, as
        // it is also false while a parent is not shown.
        if (box->isHidden())
            continue;
        // With a caption of 15, a gap of 6 and boxes of 17, the first box starts at 21 and the
        // second at 44.
        boxTop += between;
        box->setGeometry(groupIndent, boxTop, optionsWidth - 2 * groupIndent, checkH);
        boxTop += checkH;
    }
    const int optionsHeight = boxTop + 2 * guide->GetSpacingLastControlInGroupBoxVert();
    gbOptions->setGeometry(marginH, unrelatedV, optionsWidth, optionsHeight);

    const int rightLeft = marginH + optionsWidth + unrelatedH;
    const int rightWidth = clientWidth - rightLeft - marginH;
    // Has to hold the caption and both radio buttons: with the same numbers the second button ends
    // at 15 + 2 * 6 + 2 * 17 = 61, within 4 * 17 = 68.
    const int directionHeight = 4 * checkH;
    gbDirection->setGeometry(rightLeft, unrelatedV, rightWidth, directionHeight);
    rbForward->setGeometry(groupIndent, captionH + between, rightWidth - 2 * groupIndent, checkH);
    rbBackward->setGeometry(groupIndent, captionH + 2 * between + checkH,
                            rightWidth - 2 * groupIndent, checkH);
    const int buttonTop = unrelatedV + directionHeight + unrelatedV;
    // Placed from the right edge inwards. As the column is exactly as wide as the pair, OK starts
    // at the column's left edge: 186 + 166 - 80 = 272 for Cancel and 272 - 6 - 80 = 186 for OK.
    btnCancel->setGeometry(rightLeft + rightWidth - buttonW, buttonTop, buttonW, buttonH);
    btnOK->setGeometry(btnCancel->x() - betweenButtons - buttonW, buttonTop, buttonW, buttonH);

    // The taller of the two columns decides, with the margin added below it.
    const int middleHeight = marginV + std::max(unrelatedV + optionsHeight,
                                                buttonTop + buttonH);
    pnlOptions->setGeometry(0, top, clientWidth, middleHeight);
    // The size is fixed, so the user cannot stretch a form whose controls are placed by hand.
    setFixedSize(clientWidth, top + middleHeight);
}

} // namespace Jorv::Controls
