/*
 * Runs a modal dialog in which the user chooses fields and puts them in order. SelectFields pairs
 * field names with display names, gives the form the display names, and after OK turns the chosen
 * ones back into field names. FSelectedFieldNames holds the choice: adding and removing change it
 * and let FillLists rebuild both list boxes, while the move buttons reorder the list box and read
 * the names back from it. LayoutControls sizes the controls from the UX guide at construction, on
 * show and on resize.
 */
#include "ObjectEditor/VclSelectFields.h"

#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Labels.h"
#include "Controls/ListBox.h"
#include "Controls/Panel.h"
#include "ObjectEditor/DialogsGenericTextInput.h"
#include "System/Platform/Exception.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QStyle>

#include <memory>

namespace Jorv::ObjectEditor {

using namespace Controls;

namespace {

// Qt returns the text itself when there is no translation, so the literals are also the fallback
// captions.
QString SelectFieldsText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// The parent must already have a TDockLayout, as the cast is unchecked. The new panel gets its own
// at once, so it can be the parent of the next one.
TJorvPanel *SelectFieldsPanel(QWidget *parent, TAlign align)
{
    auto *const panel = new TJorvPanel(parent);
    new TDockLayout(panel);
    static_cast<TDockLayout *>(parent->layout())->AddControl(panel, align);
    return panel;
}

// Like SelectFieldsPanel, relies on the parent having a TDockLayout.
void SelectFieldsDock(QWidget *control, TAlign align)
{
    control->setProperty("AlignWithMargins", true);
    static_cast<TDockLayout *>(control->parentWidget()->layout())->AddControl(control, align);
}

// One pair per field name, in the caller's order.
class TSelectFieldsPairs
{
public:
    // Fields a, b, c with display names X, Y give the pairs a-X, b-Y and c-c. Display names beyond
    // the last field are ignored.
    TSelectFieldsPairs(const QStringList &fieldNames, const QStringList &displayNames)
    {
        for (qsizetype i = 0; i < fieldNames.size(); ++i)
            m_pairs.append({fieldNames.at(i), i < displayNames.size() ? displayNames.at(i) : fieldNames.at(i)});
    }

    // The comparison is exact, so a name that differs only in case counts as unknown.
    bool HasField(const QString &fieldName) const { return indexOfField(fieldName) >= 0; }

    QString DisplayName(const QString &fieldName) const
    {
        const qsizetype index = indexOfField(fieldName);
        // Callers with names from elsewhere ask HasField first; SelectFields does so for the
        // current choice.
        if (index < 0)
            throw System::EAssertionFailed(QStringLiteral("Field name not found: ") + fieldName);
        return m_pairs.at(index).second;
    }

    // The first field with that display name.
    QString FieldName(const QString &displayName) const
    {
        for (const auto &pair : m_pairs)
            if (pair.second == displayName)
                return pair.first;
        throw System::EAssertionFailed(QStringLiteral("Display name not found: ") + displayName);
    }

private:
    // Returns the first match, so a field name listed twice gets the display name of its first
    // pair both times.
    qsizetype indexOfField(const QString &fieldName) const
    {
        for (qsizetype i = 0; i < m_pairs.size(); ++i)
            if (m_pairs.at(i).first == fieldName)
                return i;
        return -1;
    }

    QList<std::pair<QString, QString>> m_pairs;
};

} // namespace

TfrmSelectFields::TfrmSelectFields(QWidget *owner) : UI::TViewForm(owner)
{
    const auto guide = UI::UxGuide();
    setFont(guide->GetMainFont());
    resize(480, 320);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    new TDockLayout(this);

    pnlBottom = SelectFieldsPanel(this, alBottom);
    pnlTop = SelectFieldsPanel(this, alClient);
    // The left list and the button column have set widths, given in LayoutControls; pnlRight takes
    // the rest of pnlTop.
    pnlLeft = SelectFieldsPanel(pnlTop, alLeft);
    pnlCenter = SelectFieldsPanel(pnlTop, alLeft);
    pnlRight = SelectFieldsPanel(pnlTop, alClient);

    lblAvailableFields = new TJorvLabel(pnlLeft);
    lblAvailableFields->setText(SelectFieldsText("Available columns") + u':');
    SelectFieldsDock(lblAvailableFields, alTop);
    lbAvailableFields = new TJorvListBox(pnlLeft);
    SelectFieldsDock(lbAvailableFields, alClient);

    // Creates one button of the middle column, wired to its handler. The calls below run in the
    // column's order, starting with btnAdd, which LayoutControls gives the larger top margin.
    const auto button = [this](QWidget *parent, const QString &caption, void (TfrmSelectFields::*click)(),
                               TAlign align) {
        auto *const result = new TJorvButton(parent);
        result->SetCaption(caption);
        connect(result, &QPushButton::clicked, this, click);
        SelectFieldsDock(result, align);
        return result;
    };
    btnAdd = button(pnlCenter, SelectFieldsText("Add") + QStringLiteral("->"), &TfrmSelectFields::btnAddClick, alTop);
    btnAddAll = button(pnlCenter, SelectFieldsText("Add All") + QStringLiteral(" ->"),
                       &TfrmSelectFields::btnAddAllClick, alTop);
    btnRemove = button(pnlCenter, QStringLiteral("<- ") + SelectFieldsText("Remove"),
                       &TfrmSelectFields::btnRemoveClick, alTop);
    btnRemoveAll = button(pnlCenter, QStringLiteral("<- ") + SelectFieldsText("Remove All"),
                          &TfrmSelectFields::btnRemoveAllClick, alTop);
    btnMoveUp = button(pnlCenter, SelectFieldsText("Move Up"), &TfrmSelectFields::btnMoveUpClick, alTop);
    btnMoveDown = button(pnlCenter, SelectFieldsText("Move Down"), &TfrmSelectFields::btnMoveDownClick, alTop);

    lblSelectedFields = new TJorvLabel(pnlRight);
    lblSelectedFields->setText(SelectFieldsText("Selected columns") + u':');
    SelectFieldsDock(lblSelectedFields, alTop);
    lbSelectedFields = new TJorvListBox(pnlRight);
    SelectFieldsDock(lbSelectedFields, alClient);

    // Right-docked controls line up from the right edge: Cancel first.
    btnCancel = new TJorvButton(pnlBottom);
    btnCancel->SetCaption(SelectFieldsText("Cancel"));
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(UI::mrCancel);
    SelectFieldsDock(btnCancel, alRight);
    btnOK = new TJorvButton(pnlBottom);
    btnOK->SetCaption(SelectFieldsText("OK"));
    btnOK->SetDefault(true);
    btnOK->SetModalResult(UI::mrOk);
    SelectFieldsDock(btnOK, alRight);
    // Cancel was created first for the docking, so without this it would also come first in the
    // tab order.
    setTabOrder(btnOK, btnCancel);

    // The handlers work on the current row, so the item passed by the signal is not needed.
    connect(lbAvailableFields, &QListWidget::itemDoubleClicked, this, [this] { btnAddClick(); });
    connect(lbSelectedFields, &QListWidget::itemDoubleClicked, this, [this] { btnRemoveClick(); });
    connect(lbAvailableFields, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(lbSelectedFields, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

    LayoutControls();
    // Set only once the controls exist, because resizeEvent must not run LayoutControls on null
    // pointers.
    FInitialized = true;
}

// Only stores the names. The list boxes are filled in showEvent, so this has to be called before
// the form is shown.
void TfrmSelectFields::SetFieldNames(const QStringList &available, const QStringList &selected)
{
    FAvailableFieldNames = available;
    FSelectedFieldNames = selected;
}

QSize TfrmSelectFields::GetMinimumClientSize() const
{
    const auto guide = UI::UxGuide();
    // Adds up the window from top to bottom: margin, label and its gap, six column buttons with
    // five gaps, then the OK row with the space above and the margin below. Margins of 10, a label
    // of 15 with a gap of 5, buttons of 25 with gaps of 5 and 10 above OK give 250.
    const int clientHeight = guide->GetSpacingDialogBoxMarginVert() + guide->GetTextLabelHeight()
                             + guide->GetSpacingTextLabelVert() + 6 * guide->GetCommandButtonHeight()
                             + 5 * guide->GetSpacingBetweenButtonsVert() + guide->GetCommandButtonHeight()
                             + guide->GetSpacingUnrelatedControlsVert() + guide->GetSpacingDialogBoxMarginVert();
    // The width keeps the proportion of the whole window, caption and frame included.
    const int fullHeight = clientHeight + style()->pixelMetric(QStyle::PM_TitleBarHeight)
                           + 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    // Multiplying first keeps the precision of the integer division: a client height of 250 with a
    // title bar of 24 and a frame of 3 makes 280, and so a width of 373.
    return {fullHeight * 4 / 3, clientHeight};
}

void TfrmSelectFields::LayoutControls()
{
    const auto guide = UI::UxGuide();
    const int buttonHeight = guide->GetCommandButtonHeight();
    const int buttonWidth = guide->GetCommandButtonWidth();
    const int marginHorz = guide->GetSpacingDialogBoxMarginHorz();
    const int marginVert = guide->GetSpacingDialogBoxMarginVert();
    const int labelHeight = guide->GetTextLabelHeight();
    const int labelSpacing = guide->GetSpacingTextLabelVert();
    const int sideMargin = guide->GetSpacingRelatedControlsHorz();

    // Measured at run time because translated captions can outgrow the standard button width.
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const char *caption : {"Add", "Remove", "Move Up", "Move Down"})
        widest = qMax(widest, metrics.horizontalAdvance(SelectFieldsText(caption)));
    // With a standard width of 75, a widest caption of 90 and a spacing of 10, the buttons become
    // 110 wide.
    const int columnButtonWidth = qMax(buttonWidth, widest + 2 * guide->GetSpacingUnrelatedControlsHorz());
    bool first = true;
    for (TJorvButton *b : {btnAdd, btnAddAll, btnRemove, btnRemoveAll, btnMoveUp, btnMoveDown}) {
        b->resize(columnButtonWidth, buttonHeight);
        // The first button starts below the height of the label and its gap, so its top lines up
        // with the top of the lists; the others only keep the gap between buttons.
        UI::SetAlignedMargins(b, sideMargin, first ? marginVert + labelHeight + labelSpacing
                                                   : guide->GetSpacingBetweenButtonsVert(),
                              sideMargin, 0);
        first = false;
    }
    const int centerWidth = columnButtonWidth + 2 * sideMargin;
    pnlCenter->resize(centerWidth, pnlCenter->height());
    // Clamped to 0 for a window narrower than the button column. From a width of 481 and a column
    // of 100, 381 remain: the left list gets 190 and the right one the other 191.
    const int listsWidth = qMax(0, pnlTop->width() - centerWidth);
    pnlLeft->resize(listsWidth / 2, pnlLeft->height());

    for (TJorvLabel *label : {lblAvailableFields, lblSelectedFields})
        label->resize(label->width(), labelHeight);
    // Labels and lists have a side margin only towards the window's edge; towards the middle, the
    // side margins of the buttons give the distance.
    UI::SetAlignedMargins(lblAvailableFields, marginHorz, marginVert, 0, labelSpacing);
    UI::SetAlignedMargins(lbAvailableFields, marginHorz, 0, 0, 0);
    UI::SetAlignedMargins(lblSelectedFields, 0, marginVert, marginHorz, labelSpacing);
    UI::SetAlignedMargins(lbSelectedFields, 0, 0, marginHorz, 0);

    btnOK->resize(buttonWidth, buttonHeight);
    btnCancel->resize(buttonWidth, buttonHeight);
    const int above = guide->GetSpacingUnrelatedControlsVert();
    UI::SetAlignedMargins(btnOK, 0, above, guide->GetSpacingBetweenButtonsHorz(), marginVert);
    UI::SetAlignedMargins(btnCancel, 0, above, marginHorz, marginVert);
    // Exactly one button with its upper and lower margins, matching the last part of
    // GetMinimumClientSize.
    pnlBottom->resize(pnlBottom->width(), buttonHeight + above + marginVert);

    for (QWidget *panel : {pnlTop, pnlLeft, pnlCenter, pnlRight, pnlBottom})
        static_cast<TDockLayout *>(panel->layout())->Relayout();
    static_cast<TDockLayout *>(layout())->Relayout();
}

void TfrmSelectFields::showEvent(QShowEvent *event)
{
    UI::TViewForm::showEvent(event);
    // The lists are refilled on each show, from the stored names. The buttons come after them
    // because their state depends on the rows.
    FillLists();
    UpdateButtons();
    LayoutControls();
}

void TfrmSelectFields::resizeEvent(QResizeEvent *event)
{
    UI::TViewForm::resizeEvent(event);
    // A resize that arrives during construction is skipped; the constructor lays the controls out
    // itself.
    if (FInitialized)
        LayoutControls();
}

// Rebuilds both lists from the stored names. FAvailableFieldNames is not changed by adding, so a
// removed field reappears at its original place. Both lists end on row 0 when they have one, and
// callers that want another row set it afterwards.
void TfrmSelectFields::FillLists()
{
    lbAvailableFields->clear();
    for (const QString &name : std::as_const(FAvailableFieldNames))
        if (!FSelectedFieldNames.contains(name, Qt::CaseInsensitive))
            lbAvailableFields->addItem(name);
    lbSelectedFields->clear();
    lbSelectedFields->addItems(FSelectedFieldNames);
    for (TJorvListBox *list : {lbAvailableFields, lbSelectedFields})
        if (list->count() > 0)
            list->setCurrentRow(0);
}

void TfrmSelectFields::btnAddClick()
{
    const int index = lbAvailableFields->currentRow();
    if (index >= 0) {
        // The text has to be read before FillLists, which deletes the item.
        FSelectedFieldNames.append(lbAvailableFields->item(index)->text());
        FillLists();
        // Keeps the position so that repeated adding walks down the list. Adding B from A, B, C
        // makes C current at row 1; adding C at row 2 leaves two rows, and row 1 is taken.
        if (lbAvailableFields->count() > 0)
            lbAvailableFields->setCurrentRow(qMin(index, lbAvailableFields->count() - 1));
        lbSelectedFields->setCurrentRow(lbSelectedFields->count() - 1);
    }
    // Called explicitly because Move Down depends on the number of rows too, not only on the
    // current one.
    UpdateButtons();
}

void TfrmSelectFields::btnAddAllClick()
{
    // The box holds only fields not chosen yet, so none is added twice. It must stay untouched
    // during the loop, hence the refill afterwards.
    for (int i = 0; i < lbAvailableFields->count(); ++i)
        FSelectedFieldNames.append(lbAvailableFields->item(i)->text());
    FillLists();
    UpdateButtons();
}

void TfrmSelectFields::btnRemoveClick()
{
    const int index = lbSelectedFields->currentRow();
    if (index >= 0) {
        // Relies on each row of the right list having the same index in FSelectedFieldNames;
        // FillLists and the move handlers keep it so.
        const QString name = FSelectedFieldNames.takeAt(index);
        FillLists();
        // The row that moves up into the gap becomes current, or the last one: removing row 2 of
        // three selects row 1.
        if (lbSelectedFields->count() > 0)
            lbSelectedFields->setCurrentRow(qMin(index, lbSelectedFields->count() - 1));
        // Makes the removed field current on the left, so that Add would bring it back. If it is
        // not among the available names, row 0 stays current.
        const auto found = lbAvailableFields->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            lbAvailableFields->setCurrentItem(found.first());
    }
    UpdateButtons();
}

void TfrmSelectFields::btnRemoveAllClick()
{
    FSelectedFieldNames.clear();
    FillLists();
    UpdateButtons();
}

void TfrmSelectFields::btnMoveUpClick()
{
    const int index = lbSelectedFields->currentRow();
    // Row 0 has nothing above it, and -1 means no current row.
    if (index > 0) {
        // takeItem passes ownership to the caller and insertItem gives it back to the list, so the
        // two belong together.
        QListWidgetItem *const item = lbSelectedFields->takeItem(index);
        lbSelectedFields->insertItem(index - 1, item);
        lbSelectedFields->setCurrentRow(index - 1);
    }
    // Reads the order back from the box, which keeps rows and stored indexes equal for
    // btnRemoveClick. When nothing moved, this yields the same names.
    FSelectedFieldNames.clear();
    for (int i = 0; i < lbSelectedFields->count(); ++i)
        FSelectedFieldNames.append(lbSelectedFields->item(i)->text());
    UpdateButtons();
}

void TfrmSelectFields::btnMoveDownClick()
{
    const int index = lbSelectedFields->currentRow();
    // The last row cannot move: with three rows, only 0 and 1 pass.
    if (index >= 0 && index < lbSelectedFields->count() - 1) {
        QListWidgetItem *const item = lbSelectedFields->takeItem(index);
        lbSelectedFields->insertItem(index + 1, item);
        lbSelectedFields->setCurrentRow(index + 1);
    }
    // The same read-back as in btnMoveUpClick; OK returns this list, not the contents of the box.
    FSelectedFieldNames.clear();
    for (int i = 0; i < lbSelectedFields->count(); ++i)
        FSelectedFieldNames.append(lbSelectedFields->item(i)->text());
    UpdateButtons();
}

void TfrmSelectFields::UpdateButtons()
{
    // FillLists selects a row whenever there is one, so a current row also tells that the list is
    // not empty. That is why Add All and Remove All use the same test as the single buttons.
    const bool available = lbAvailableFields->currentRow() >= 0;
    const int selected = lbSelectedFields->currentRow();
    btnAdd->setEnabled(available);
    btnAddAll->setEnabled(available);
    btnRemove->setEnabled(selected >= 0);
    btnRemoveAll->setEnabled(selected >= 0);
    btnMoveUp->setEnabled(selected > 0);
    // With three rows and row 2 current, Move Up is enabled and Move Down is not.
    btnMoveDown->setEnabled(selected >= 0 && selected < lbSelectedFields->count() - 1);
}

bool SelectFields(const QStringList &fieldNames, const QStringList &displayNames,
                  QStringList &selectedFieldNames, const QString &caption)
{
    const TSelectFieldsPairs pairs(fieldNames, displayNames);
    const auto form = std::make_unique<TfrmSelectFields>();
    form->setObjectName(QStringLiteral("TfrmSelectFields"));
    form->SetPersistPlacement(true);
    form->setWindowTitle(caption);
    QStringList available;
    // These names come from the list the pairs were built from, so DisplayName finds each of them.
    for (const QString &name : fieldNames)
        available.append(pairs.DisplayName(name));
    QStringList selected;
    // Unknown names are dropped before the dialog opens, so OK removes them from the result even
    // if the user changes nothing.
    for (const QString &name : std::as_const(selectedFieldNames))
        if (pairs.HasField(name))
            selected.append(pairs.DisplayName(name));
    form->SetFieldNames(available, selected);
    Dialogs::CenterOnMainForm(form.get());
    // Any other way of closing returns before the caller's list is touched.
    if (form->exec() != UI::mrOk)
        return false;
    selectedFieldNames.clear();
    // The form handed out only display names taken from the pairs, so each has a field to map back
    // to.
    for (const QString &displayName : form->SelectedFieldNames())
        selectedFieldNames.append(pairs.FieldName(displayName));
    return true;
}

} // namespace Jorv::ObjectEditor
