/*
 * Keeps one combo box per grid column in step with the grid's filter criteria, and a bar that
 * shows the criteria as text. A picked entry or typed text goes to the grid's ApplyFilterRowText,
 * which changes the criteria; the grid's FilterChanged then calls ShowCriteria on the row and the
 * bar to show the result. RebuildEditors has to follow a change of the columns, because an
 * editor's place in FEditors is its column number. While ShowCriteria writes into the editors,
 * FShowing makes the two slots ignore whatever reaches them.
 */
#include "Controls/DBGridDXFilterRow.h"

#include "Controls/DBGridDX.h"
#include "Controls/DBGridDXFilter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace Jorv::Controls {

using System::TField;

// ---- the filter row

TJorvGridFilterRow::TJorvGridFilterRow(TJorvDBGridDX *Grid, QWidget *Parent)
    : QWidget(Parent)
    , FGrid(Grid)
{
    setObjectName(QStringLiteral("FilterRow"));
    setAutoFillBackground(true);
}

// Measured once from a throwaway combo box and kept; 0 means not measured yet. The probe has no
// parent, so it is given the row's font by hand.
int TJorvGridFilterRow::RowHeight() const
{
    if (FRowHeight == 0) {
        QComboBox probe;
        probe.setFont(font());
        FRowHeight = probe.sizeHint().height();
    }
    return FRowHeight;
}

// Gives null for a column without an editor, as when the row is hidden or its editors are put
// aside, so callers test the result.
QComboBox *TJorvGridFilterRow::Editor(int Column) const
{
    return Column >= 0 && Column < int(FEditors.size()) ? FEditors[size_t(Column)] : nullptr;
}

bool TJorvGridFilterRow::HasFocusedEditor() const
{
    for (QComboBox *editor : FEditors)
        if (editor->hasFocus() || (editor->lineEdit() && editor->lineEdit()->hasFocus()))
            return true;
    return false;
}

// What makes one column's editor: whether it filters, and which entries it offers.
QVector<int> TJorvGridFilterRow::EditorShapes() const
{
    QVector<int> shapes;
    const auto &columns = FGrid->Columns();
    shapes.reserve(int(columns.size()));
    for (const auto &column : columns) {
        TField *field = column.Field;
        if (!field) {
            shapes << -1;
            continue;
        }
        const bool filtering = column.Filtering && field->FieldKind() == System::fkData;
        const System::TFieldType type = field->DataType();
        // One bit for each choice RebuildEditors makes: enabled, not editable, with the
        // empty-string entries. A filtering text column gives 1 | 4 = 5, and the same column with
        // filtering off gives 4. A column without a field gives -1, since its box has no entries.
        // A new choice in RebuildEditors that depends on the column needs a bit here, or editors
        // that no longer fit would be reused.
        shapes << ((filtering ? 1 : 0) | (IsBlobFilterType(type) ? 2 : 0) | (HoldsStrings(type) ? 4 : 0));
    }
    return shapes;
}

// Ends in one of four ways: the editors are put aside, reused, dropped because the row is hidden,
// or made anew. In each case FEditorShapes describes what FEditors then holds.
void TJorvGridFilterRow::RebuildEditors()
{
    // A click on another table closes the dataset before it opens the next one: the
    // editors wait, hidden, for the columns that come next.
    if (FGrid->ShowFilter() && FGrid->Columns().empty() && !FEditors.empty()) {
        DropEditors(FSpareEditors);
        for (QComboBox *editor : FEditors)
            editor->hide();
        FSpareEditors = std::move(FEditors);
        FSpareShapes = std::move(FEditorShapes);
        // A moved-from container has no promised content; clearing makes it surely empty, which
        // the next call tests.
        FEditors.clear();
        FEditorShapes.clear();
        return;
    }
    // The waiting editors come back as the current ones; the shape check below keeps
    // them only if they fit the new columns.
    if (!FSpareEditors.empty()) {
        if (FGrid->ShowFilter() && FEditors.empty()) {
            FEditors = std::move(FSpareEditors);
            FEditorShapes = std::move(FSpareShapes);
        } else {
            DropEditors(FSpareEditors);
        }
        FSpareEditors.clear();
        FSpareShapes.clear();
    }
    // Opening another table of the same column kinds needs no new combo boxes, only
    // empty ones: making and laying out one per column is a good part of a click.
    if (FGrid->ShowFilter() && !FEditors.empty()) {
        // Equal shapes also mean an equal number of columns, so each editor keeps its column
        // number and its connections stay right.
        const QVector<int> shapes = EditorShapes();
        if (shapes == FEditorShapes) {
            for (QComboBox *editor : FEditors) {
                editor->setCurrentIndex(0);
                if (editor->isEditable())
                    editor->setEditText(QString());
            }
            ShowCriteria();
            LayoutEditors();
            return;
        }
    }
    DropEditors(FEditors);
    FEditors.clear();
    FEditorShapes.clear();
    // A hidden row needs no editors: the grid builds them again when it shows the row,
    // and a grid of many columns would otherwise make a combo box per column for
    // nothing at every column build.
    if (!FGrid->ShowFilter())
        return;
    const auto &columns = FGrid->Columns();
    for (int column = 0; column < int(columns.size()); ++column) {
        auto *editor = new QComboBox(this);
        editor->setObjectName(QStringLiteral("FilterEditor%1").arg(column));
        // Stored before the field is looked at: a column without a field still gets a disabled,
        // empty box, so that the index stays the column number.
        FEditors.push_back(editor);
        TField *field = columns[size_t(column)].Field;
        const bool filtering = columns[size_t(column)].Filtering && field
                               && field->FieldKind() == System::fkData;
        editor->setEnabled(filtering);
        if (!field)
            continue;
        const System::TFieldType type = field->DataType();
        // A BLOB column is tested only for blank values; a text column also for the
        // empty string, which is not NULL.
        editor->setEditable(!IsBlobFilterType(type));
        // The blank entry must stay at index 0: resetting an editor selects it, and TextEntered
        // takes only higher indexes for list entries.
        editor->addItem(QString());
        if (HoldsStrings(type)) {
            editor->addItem(FilterEmptyEntry);
            editor->addItem(FilterNotEmptyEntry);
        }
        editor->addItem(FilterNullEntry);
        editor->addItem(FilterNotNullEntry);
        if (!IsBlobFilterType(type))
            editor->addItem(FilterCustomEntry);
        editor->setCurrentIndex(0);
        // The activated signal comes from the user's picks, not from setCurrentIndex, so resetting
        // an editor applies no filter.
        connect(editor, &QComboBox::activated, this, [this, column](int Index) { EntryPicked(column, Index); });
        if (QLineEdit *line = editor->lineEdit()) {
            line->setPlaceholderText(QString());
            // Return sends both signals, so TextEntered can run twice for one key press; the
            // second run normally finds the text the criteria already show and returns.
            connect(line, &QLineEdit::returnPressed, this, [this, column] { TextEntered(column); });
            connect(line, &QLineEdit::editingFinished, this, [this, column] { TextEntered(column); });
        }
        editor->show();
    }
    FEditorShapes = EditorShapes();
    ShowCriteria();
    LayoutEditors();
}

// Leaves the list itself to the caller, who has to clear or replace it, because its pointers die
// in the event loop.
void TJorvGridFilterRow::DropEditors(const std::vector<QComboBox *> &Editors)
{
    // An editor may be the one whose signal is being handled.
    for (QComboBox *editor : Editors) {
        editor->hide();
        // Until the delayed deletion the editor still lives; cut off, it can't call the row with
        // an old column number.
        editor->disconnect(this);
        if (editor->lineEdit())
            editor->lineEdit()->disconnect(this);
        editor->deleteLater();
    }
}

void TJorvGridFilterRow::LayoutEditors()
{
    QHeaderView *header = FGrid->View()->horizontalHeader();
    for (int column = 0; column < int(FEditors.size()); ++column) {
        QComboBox *editor = FEditors[size_t(column)];
        if (header->isSectionHidden(column)) {
            editor->hide();
            continue;
        }
        // The position is relative to the viewport and shifts with horizontal scrolling, so the
        // editors need placing again after each scroll. The section is asked for by its logical
        // index, which also holds when the user has moved columns.
        editor->setGeometry(header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        editor->show();
    }
}

void TJorvGridFilterRow::ShowCriteria()
{
    FShowing = true;
    const auto &columns = FGrid->Columns();
    for (int column = 0; column < int(FEditors.size()) && column < int(columns.size()); ++column) {
        QComboBox *editor = FEditors[size_t(column)];
        TField *field = columns[size_t(column)].Field;
        const TJorvFilterItem *item = field ? FGrid->FilterCriteria().ColumnItem(field->FieldName()) : nullptr;
        QString text;
        // A typed value has no DisplayText and comes back as the bare value; a list entry such as
        // FilterNullEntry comes back by its label; a group or another operator shows its caption.
        // TextEntered compares against these same three texts, so change both together.
        if (item && !item->IsGroup && item->Operator == foEqual && item->DisplayText.isEmpty())
            text = item->Value.toString();
        else if (item && !item->IsGroup && !item->DisplayText.isEmpty())
            text = item->DisplayText;
        else if (item)
            text = item->Caption();
        // A box without a line edit can show only its own entries. For another text findText gives
        // -1, which becomes the blank entry 0, and the tool tip still tells the filter.
        if (editor->isEditable())
            editor->setEditText(text);
        else
            editor->setCurrentIndex(std::max(0, editor->findText(text)));
        editor->setToolTip(item ? item->Caption() : QString());
    }
    FShowing = false;
}

void TJorvGridFilterRow::EntryPicked(int Column, int Index)
{
    QComboBox *editor = Editor(Column);
    if (FShowing || !editor)
        return;
    const QString entry = editor->itemText(Index);
    // This entry is a command and not a value. ShowCriteria puts the column's filter text back
    // after the dialog closes, else a cancelled dialog would leave the entry's label in the box.
    if (entry == FilterCustomEntry) {
        FGrid->ShowCustomFilterDialog(Column);
        ShowCriteria();
        return;
    }
    FGrid->ApplyFilterRowText(Column, entry, true);
}

void TJorvGridFilterRow::TextEntered(int Column)
{
    QComboBox *editor = Editor(Column);
    if (FShowing || !editor || !editor->isEditable())
        return;
    const QString text = editor->currentText();
    // Leaving an editor that shows the column's filter changes nothing.
    TField *field = FGrid->Columns()[size_t(Column)].Field;
    const TJorvFilterItem *item = field ? FGrid->FilterCriteria().ColumnItem(field->FieldName()) : nullptr;
    if ((item && (text == item->Caption() || text == item->DisplayText
                  || (item->DisplayText.isEmpty() && !item->IsGroup && text == item->Value.toString())))
        || (!item && text.isEmpty()))
        return;
    // Typed text that isn't in the list gives -1 and the blank entry 0; both count as plain text,
    // and an empty one ends up as no condition for the column.
    FGrid->ApplyFilterRowText(Column, text, editor->findText(text) > 0);
}

// ---- the filter bar

TJorvGridFilterBar::TJorvGridFilterBar(TJorvDBGridDX *Grid)
    : QWidget(Grid)
    , FGrid(Grid)
{
    setObjectName(QStringLiteral("FilterBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    FClear = new QToolButton(this);
    FClear->setObjectName(QStringLiteral("FilterClear"));
    FClear->setText(QStringLiteral("\u2715"));
    FClear->setToolTip(QStringLiteral("Clear the filter"));
    FClear->setAutoRaise(true);
    FActive = new QCheckBox(this);
    FActive->setObjectName(QStringLiteral("FilterActive"));
    FActive->setToolTip(QStringLiteral("Filter on or off"));
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("FilterText"));
    // Captions can hold values and signs such as <, which automatic format detection might take
    // for markup.
    FText->setTextFormat(Qt::PlainText);
    FCustomize = new QToolButton(this);
    FCustomize->setObjectName(QStringLiteral("FilterCustomize"));
    FCustomize->setText(QStringLiteral("Customize..."));
    FCustomize->setAutoRaise(true);
    layout->addWidget(FClear);
    layout->addWidget(FActive);
    layout->addWidget(FText, 1);
    layout->addWidget(FCustomize);
    connect(FClear, &QToolButton::clicked, this, [this] { FGrid->ClearFilter(); });
    // Uses clicked and not toggled, so the setChecked in ShowCriteria doesn't come back here as a
    // user's change.
    connect(FActive, &QCheckBox::clicked, this, [this](bool Checked) { FGrid->SetFilterActive(Checked); });
    connect(FCustomize, &QToolButton::clicked, this, [this] { FGrid->ShowFilterBuilder(); });
    ShowCriteria();
}

QString TJorvGridFilterBar::Text() const
{
    return FText->text();
}

void TJorvGridFilterBar::ShowCriteria()
{
    const TJorvFilterCriteria &criteria = FGrid->FilterCriteria();
    const bool empty = criteria.Empty();
    FText->setText(empty ? QString() : criteria.Caption());
    FText->setToolTip(criteria.FilterText());
    // A filter that is switched off stays readable but greyed, and its check box can switch it on
    // again.
    FText->setEnabled(criteria.Active());
    FClear->setEnabled(!empty);
    FActive->setEnabled(!empty);
    // Criteria without conditions show as unchecked even when they are marked active, as there is
    // nothing to filter by.
    FActive->setChecked(!empty && criteria.Active());
}

} // namespace Jorv::Controls
