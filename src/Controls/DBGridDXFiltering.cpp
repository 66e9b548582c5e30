// The grid's filter: the row and the bar that show it, the handler that hands the
// criteria's text to the dataset, and the dialogs that edit the criteria.
#include "Controls/DBGridDX.h"

#include "Controls/DBGridDXFilterDialogs.h"
#include "Controls/DBGridDXFilterRow.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QApplication>
#include <QResizeEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QScopeGuard>

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

// ---- the view's room for the filter row

void TJorvGridDBTableView::SetFilterRowShown(bool Value)
{
    // The cast isn't checked: the view must have a TJorvGridHeader as its horizontal header.
    auto *header = static_cast<TJorvGridHeader *>(horizontalHeader());
    TJorvGridFilterRow *row = FGrid->FilterRow();
    row->setVisible(Value);
    // Must come before setGeometry, which reads the header's new height. With a caption part of 24
    // and a row of 22 the header becomes 46 high, and the row starts at 46 - 22 = 24.
    header->SetFilterRowHeight(Value ? row->RowHeight() : 0);
    row->setGeometry(0, header->height() - header->FilterRowHeight(), header->viewport()->width(),
                     header->FilterRowHeight());
    // Comes last because the editors take their height from the row.
    row->LayoutEditors();
}

void TJorvGridDBTableView::scrollContentsBy(int Dx, int Dy)
{
    // The base class moves the header first, so the editors then read the new section positions.
    // Vertical scrolling moves no section and needs no layout.
    QTableView::scrollContentsBy(Dx, Dy);
    if (Dx != 0 && FGrid->FilterRow()->isVisible())
        FGrid->FilterRow()->LayoutEditors();
}

// ---- the header, with the filter row in its lower part

TJorvGridHeader::TJorvGridHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent) {}

void TJorvGridHeader::SetFilterRowHeight(int Value)
{
    if (Value == FFilterRowHeight)
        return;
    FFilterRowHeight = Value;
    updateGeometry();
    if (auto *view = qobject_cast<QAbstractItemView *>(parentWidget()))
        view->updateGeometry();
    // The view lays its header and rows out again for the new height.
    QResizeEvent event(parentWidget()->size(), parentWidget()->size());
    // The size hasn't changed, so Qt would send no resize event by itself. This one is sent and
    // not posted, so the layout has run when the method returns, as SetFilterRowShown needs.
    QCoreApplication::sendEvent(parentWidget(), &event);
}

void TJorvGridHeader::SetWrapCaptions(bool Value)
{
    if (Value == FWrapCaptions)
        return;
    FWrapCaptions = Value;
    // The detour over another height gets past the equality test in SetFilterRowHeight: 22 becomes
    // 23 and then 22 again, and each step lays the view out with the new size hint.
    SetFilterRowHeight(FFilterRowHeight + 1); // lays the view out again
    SetFilterRowHeight(FFilterRowHeight - 1);
    viewport()->update();
}

namespace {

// Pixels on each side of a wrapped caption. Measuring in sizeHint and drawing in paintSection must
// use the same margin, or captions would wrap differently from what was measured.
constexpr int WrappedCaptionMargin = 4;

} // namespace

QSize TJorvGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (FWrapCaptions && model()) {
        int tallest = 0;
        for (int section = 0; section < count(); ++section) {
            const QString caption = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
            // A section 100 wide leaves 100 - 8 = 92 for the text. The lower bound of 1 keeps the
            // width positive in very narrow sections, and the great height leaves the wrapped text
            // room to grow.
            const QRect room(0, 0, std::max(1, sectionSize(section) - 2 * WrappedCaptionMargin), 10000);
            tallest = std::max(tallest, fontMetrics().boundingRect(room, Qt::TextWordWrap, caption).height());
        }
        size.setHeight(std::max(size.height(), tallest + 2 * WrappedCaptionMargin));
    }
    // Added last, so the row's strip comes below the caption whichever caption height won.
    // paintSection takes the same amount off again.
    size.setHeight(size.height() + FFilterRowHeight);
    return size;
}

void TJorvGridHeader::paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const
{
    const QRect captionRect = Rect.adjusted(0, 0, 0, -FFilterRowHeight);
    if (!FWrapCaptions) {
        QHeaderView::paintSection(Painter, captionRect, LogicalIndex);
        return;
    }
    // The style draws the section without its caption, which follows wrapped.
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, LogicalIndex);
    option.rect = captionRect;
    // The caption is kept before the option's text is cleared, since it is drawn by hand below.
    const QString caption = option.text;
    option.text.clear();
    // The common style's header drawing puts back the clip region it found, and a
    // painter without clipping gives an empty one: kept, it would clip away the caption.
    Painter->save();
    style()->drawControl(QStyle::CE_Header, &option, Painter, this);
    Painter->restore();
    Painter->save();
    Painter->setPen(palette().color(QPalette::ButtonText));
    Painter->drawText(captionRect.adjusted(WrappedCaptionMargin, WrappedCaptionMargin, -WrappedCaptionMargin,
                                           -WrappedCaptionMargin),
                      Qt::AlignCenter | Qt::TextWordWrap, caption);
    Painter->restore();
}

void TJorvGridHeader::resizeEvent(QResizeEvent *Event)
{
    QHeaderView::resizeEvent(Event);
    // The row sits at the header's lower edge, so a new header size moves its place. Without a row
    // there is nothing to tell.
    if (FFilterRowHeight > 0)
        emit FilterRowMoved();
}

// ---- options

void TJorvDBGridDX::SetShowFilter(bool Value)
{
    if (Value == FShowFilter)
        return;
    // Set before the calls below, because RebuildEditors asks the grid whether the row is shown.
    // When the row is switched off, that same call drops the editors.
    FShowFilter = Value;
    FView->SetFilterRowShown(Value);
    FFilterBar->setVisible(Value);
    InitColumns();
    FFilterRow->RebuildEditors();
}

bool TJorvDBGridDX::IsFilterRowFocused() const
{
    return FFilterRow && FFilterRow->isVisible() && FFilterRow->HasFocusedEditor();
}

// ---- the handler

namespace {

// An empty-string test is labelled by what it tests; the NULL tests keep their own.
void LabelEmptyStringTests(TJorvFilterItem &Item)
{
    // Groups carry no label of their own; the walk goes down to the conditions at any depth.
    if (Item.IsGroup) {
        for (auto &inner : Item.Items)
            LabelEmptyStringTests(*inner);
        return;
    }
    // The type is tested as well as the text, since a QVariant without a value also turns into an
    // empty string.
    if (Item.Value.typeId() != QMetaType::QString || !Item.Value.toString().isEmpty() || IsNullTest(Item.Operator))
        return;
    const QString label = Item.Operator == foNotEqual ? QString(FilterNotEmptyEntry) : QString(FilterEmptyEntry);
    if (Item.DisplayText != label)
        Item.DisplayText = label;
}

} // namespace

void TJorvDBGridDX::FilterChanged()
{
    if (FLabellingFilterValues)
        return;
    {
        // Labelling writes into the criteria; a call of this method that comes from that returns
        // at once instead of filtering again.
        FLabellingFilterValues = true;
        auto labelled = qScopeGuard([this] { FLabellingFilterValues = false; });
        LabelEmptyStringTests(FFilterCriteria.Root());
    }
    TDataSet *dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    if (dataSet) {
        FFiltering = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Runs on an exception too, so a filter the dataset refuses leaves neither the wait cursor
        // nor FFiltering behind. The refreshes further down are then skipped.
        auto restore = qScopeGuard([this] {
            FFiltering = false;
            QApplication::restoreOverrideCursor();
        });
        auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(dataSet);
        // The dataset opens again to filter; the user's sorting stays.
        const auto keepOrder = [sql] {
            if (sql && !sql->OrderClause().isEmpty())
                sql->SetKeepOrderClause(true);
        };
        // Asked for before each of the two calls, since either may open the dataset again. For a
        // dataset of another class sql is null and this does nothing.
        keepOrder();
        dataSet->SetFilterText(FFilterCriteria.FilterText());
        keepOrder();
        // Active criteria without conditions switch filtering off.
        dataSet->SetFiltered(FFilterCriteria.Active() && !FFilterCriteria.Empty());
        if (sql)
            sql->SetKeepOrderClause(false);
    }
    FController->DataSetReset();
    if (ActiveDataSet())
        BuildColumns();
    // Comes after BuildColumns, because the row looks up each editor's field by its column number.
    FFilterRow->ShowCriteria();
    FFilterBar->ShowCriteria();
}

void TJorvDBGridDX::ApplyFilterRowText(int Column, const QString &Text, bool Entry)
{
    if (Column < 0 || Column >= int(FColumns.size()) || !FColumns[size_t(Column)].Field)
        return;
    TField *field = FColumns[size_t(Column)].Field;
    const QString name = field->FieldName();
    const System::TFieldType type = field->DataType();
    // Stays null when no branch fits, as for an empty text or typed text on a BLOB column;
    // SetColumnItem then gets no condition for this column.
    std::unique_ptr<TJorvFilterItem> item;
    // Entry tells a choice from the list from free text: without it, text that reads like a label
    // is an ordinary value to compare with. The last argument is the label the editor shows
    // afterwards; typed values pass none, so the value itself is shown.
    if (Entry && Text == FilterEmptyEntry)
        item = TJorvFilterItem::Condition(name, type, foEqual, QString(QLatin1String("")), FilterEmptyEntry);
    else if (Entry && Text == FilterNotEmptyEntry)
        item = TJorvFilterItem::Condition(name, type, foNotEqual, QString(QLatin1String("")), FilterNotEmptyEntry);
    else if (Entry && Text == FilterNullEntry)
        item = TJorvFilterItem::Condition(name, type, foBlanks, {}, FilterNullEntry);
    else if (Entry && Text == FilterNotNullEntry)
        item = TJorvFilterItem::Condition(name, type, foNonBlanks, {}, FilterNotNullEntry);
    else if (!Text.isEmpty() && !IsBlobFilterType(type))
        item = TJorvFilterItem::Condition(name, type, foEqual, FilterRowValue(type, Text));
    try {
        FFilterCriteria.SetColumnItem(name, std::move(item));
    } catch (const std::exception &error) {
        // The filter row runs from the event loop: what failed is shown there.
        ShowDataError(QString::fromUtf8(error.what()));
    }
}

void TJorvDBGridDX::ShowCustomFilterDialog(int Column)
{
    if (Column < 0 || Column >= int(FColumns.size()) || !FColumns[size_t(Column)].Field)
        return;
    TJorvFilterDialog dialog(this, Column);
    // Blocks until the dialog closes; EntryPicked counts on this when it refreshes the row right
    // after the call.
    dialog.exec();
}

void TJorvDBGridDX::ShowFilterBuilder()
{
    TJorvFilterBuilderDialog dialog(this);
    dialog.exec();
}

void TJorvDBGridDX::ClearFilter()
{
    // Changes the criteria and nothing else here: handing the text to the dataset and refreshing
    // the row and the bar is the work of FilterChanged.
    FFilterCriteria.Clear();
}

void TJorvDBGridDX::SetFilterActive(bool Value)
{
    FFilterCriteria.SetActive(Value);
}

} // namespace Jorv::Controls
