/*
 * Shows a dataset in a table view whose model holds a span of its records, and keeps the dataset's
 * current record, the view's focus and the scroll position in step. Dataset events arrive through
 * TJorvtDataLink, which updates the controller and then has the view follow. Scrolling, focus
 * moves and resizing go the other way, through SyncWithDataSet. FFollowing, FMirroring and the
 * controller's Syncing keep each direction from answering the other. A model row and a dataset
 * record are different numbers, converted by RowOfRecord and RecordOfRow. The grid object owns the
 * columns, cell painters, options and hint timing that the view uses.
 */
#include "Controls/DBGridDX.h"

#include "Controls/DBGridDXFilterRow.h"
#include "Controls/DBGridDXFormatRules.h"
#include "Controls/DBGridDXPainting.h"
#include "Controls/MessageDlg.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "UI/SafeOpen.h"
#include "UI/ViewFormVcl.h"
#include "UI/SettingsHooks.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

// ---- the process-wide display limits

namespace {

// Handed out by reference, so the same function serves reading and setting. Grids whose own limit
// is -1 are laid out again when this default changes.
int &defaultMaxDisplayTextLength()
{
    static int value = 1024;
    return value;
}

int &defaultMaxCellLines()
{
    static int value = 16;
    return value;
}

// Made at the first call, so a handler can be set while other static objects are still being
// constructed. While it is empty, ShowDataError uses a message box.
TJorvDBGridDX::TDataErrorHandler &dataErrorHandler()
{
    static TJorvDBGridDX::TDataErrorHandler handler;
    return handler;
}

// Every grid among the controls of every window, depth first; a grid's own children
// are not searched.
void RelayoutGridsBelow(QWidget *Widget, bool ByLength)
{
    if (auto *grid = qobject_cast<TJorvDBGridDX *>(Widget)) {
        // A grid with a limit of its own does not depend on the default and is left as it is.
        if ((ByLength ? grid->MaxDisplayTextLength() : grid->MaxCellLines()) == -1)
            grid->RelayoutForDisplayLimits();
        return;
    }
    for (QObject *child : Widget->children())
        if (child->isWidgetType())
            RelayoutGridsBelow(static_cast<QWidget *>(child), ByLength);
}

void RelayoutAllGrids(bool ByLength)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        RelayoutGridsBelow(window, ByLength);
}

// The settings object sets the limits through its hooks.
const bool GridSettingsHooksRegistered = [] {
    UI::TSettingsHooks::SetGridMaxTextLengthHook(&TJorvDBGridDX::SetDefaultMaxDisplayTextLength);
    UI::TSettingsHooks::SetGridMaxCellLinesHook(&TJorvDBGridDX::SetDefaultMaxCellLines);
    // The value carries no information: initialising it is what runs the lambda, once, at program
    // start.
    return true;
}();

constexpr int IndicatorWidth = 14;

// An SQL dataset in the middle of reading a window reports its progress, and the
// progress panel lets events through meanwhile: a view that moved the dataset from one
// of those events would find its records half replaced.
bool GridViewDataSetReading(TDataSet *DataSet)
{
    // The cast gives null for a null dataset and for one of another class, so both count as not
    // reading.
    auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(DataSet);
    return sql && sql->IsReading();
}

} // namespace

int TJorvDBGridDX::DefaultMaxDisplayTextLength() { return defaultMaxDisplayTextLength(); }
int TJorvDBGridDX::DefaultMaxCellLines() { return defaultMaxCellLines(); }

void TJorvDBGridDX::SetDefaultMaxDisplayTextLength(int Value)
{
    if (Value == defaultMaxDisplayTextLength())
        return;
    // Stored before the grids are laid out again, as they read the default while doing so.
    defaultMaxDisplayTextLength() = Value;
    RelayoutAllGrids(true);
}

void TJorvDBGridDX::SetDefaultMaxCellLines(int Value)
{
    if (Value == defaultMaxCellLines())
        return;
    defaultMaxCellLines() = Value;
    RelayoutAllGrids(false);
}

void TJorvDBGridDX::SetDataErrorHandler(TDataErrorHandler Handler)
{
    dataErrorHandler() = std::move(Handler);
}

// ---- the link

void TJorvtDataLink::ActiveChanged()
{
    // While FFiltering is set, the grid leaves its rows, columns and focus alone on the dataset's
    // events. EditingChanged is the one handler of the link without this test.
    if (FGrid->FFiltering)
        return;
    // The controller is reset first, so the columns are built on a model that already matches the
    // opened or closed dataset.
    FGrid->FController->DataSetReset();
    FGrid->RebuildColumns();
}

void TJorvtDataLink::LayoutChanged()
{
    TDataLink::LayoutChanged();
    if (FGrid->FFiltering)
        return;
    FGrid->RebuildColumns();
}

void TJorvtDataLink::DataSetChanged()
{
    if (FGrid->FFiltering)
        return;
    if (FDisabledStateChanged) {
        // Cleared before the rebuild, so that events raised by the rebuild itself do not ask for
        // another one.
        FDisabledStateChanged = false;
        // The column build's own scan of the first rows disables the controls too.
        if (!FGrid->FAdjustingColumns && !FGrid->FReadingRows)
            FGrid->RebuildColumns();
    }
    // The controller goes first: FollowDataSet takes the current row and the number of known
    // records from it.
    FGrid->FController->DataSetChanged();
    FGrid->FView->FollowDataSet();
}

void TJorvtDataLink::DataSetScrolled(int)
{
    // While the controller is syncing a window, moves of the dataset are not followed; otherwise
    // the focus would run after the rows being read.
    if (FGrid->FFiltering || FGrid->FController->Syncing())
        return;
    FGrid->FController->DataSetChanged();
    FGrid->FView->FollowDataSet();
}

void TJorvtDataLink::RecordChanged(TField *)
{
    if (FGrid->FFiltering)
        return;
    FGrid->FController->RecordChanged();
}

void TJorvtDataLink::EditingChanged()
{
    FGrid->FController->RecordChanged();
    const int record = FGrid->FController->CurrentRow();
    // A record outside the span has no model row, so there is no header section to repaint for it.
    if (FGrid->FController->SpanHolds(record)) {
        const int row = FGrid->FController->RowOfRecord(record);
        emit FGrid->FController->headerDataChanged(Qt::Vertical, row, row);
    }
}

// ---- the view

TJorvGridDBTableView::TJorvGridDBTableView(TJorvDBGridDX *Grid)
    : QTableView(Grid)
    , FGrid(Grid)
{
    setHorizontalHeader(new TJorvGridHeader(this));
    setVerticalHeader(new TJorvGridIndicatorHeader(this));
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setMinimumWidth(IndicatorWidth);
    verticalHeader()->setMaximumWidth(IndicatorWidth + 4);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    // The view's own bar scrolls within the model's span; the user sees and drags the
    // record bar, which the grid lays out beside the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FRecordBar = new QScrollBar(Qt::Vertical, Grid);
    // As the view's own bar: the keys stay with the view.
    FRecordBar->setFocusPolicy(Qt::NoFocus);
    FRecordBar->hide();
    // Runs for the user's scrolling and for a top row set by code. The record bar is brought into
    // step first, then the rows now shown are read, and last the span is checked. The span is not
    // moved here but queued, as the view is still in the middle of its scroll.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        UpdateRecordBar();
        SyncWithDataSet();
        if (SpanNeedsMove(TopRow()))
            QueueSpanCheck();
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateRecordBar(); });
    connect(FRecordBar, &QScrollBar::valueChanged, this, [this](int Value) {
        // UpdateRecordBar sets the bar's value as well. FMirroring marks that case, so that only a
        // move by the user or by a forwarded wheel event scrolls the view.
        if (!FMirroring)
            ScrollToRecord(Value);
    });
    setMouseTracking(true);
}

int TJorvGridDBTableView::TopViewRow() const
{
    const int row = rowAt(0);
    // rowAt gives -1 when no row lies at the top edge, as in an empty grid; callers then get row
    // 0.
    return row < 0 ? 0 : row;
}

int TJorvGridDBTableView::TopRow() const
{
    return FGrid->DataController()->RecordOfRow(TopViewRow());
}

int TJorvGridDBTableView::FocusedRecord() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? FGrid->DataController()->RecordOfRow(current.row()) : -1;
}

int TJorvGridDBTableView::RecordCount() const
{
    return FGrid->DataController()->KnownRecords();
}

QModelIndex TJorvGridDBTableView::IndexOfRecord(int Record, int Column) const
{
    const auto *controller = FGrid->DataController();
    // A record outside the span gives an invalid index. Callers that need a valid one call
    // PlaceSpan first.
    if (!model() || !controller->SpanHolds(Record))
        return {};
    return model()->index(controller->RowOfRecord(Record), Column);
}

bool TJorvGridDBTableView::SpanNeedsMove(int Top) const
{
    const auto *controller = FGrid->DataController();
    // The span moves before the view reaches its end, so that scrolling does not run dry. Were
    // RowSpan 1000, the margin would be 250: with 30 visible rows and more records below, a move
    // is due from top row 721 on, as 721 + 30 exceeds 750.
    constexpr int margin = TJorvGridDBDataController::RowSpan / 4;
    const int row = controller->RowOfRecord(Top);
    const bool moreAbove = controller->RowOffset() > 0;
    const bool moreBelow = controller->RowOffset() + controller->rowCount() < controller->KnownRecords();
    return (moreAbove && row < margin)
           || (moreBelow && row + VisibleRows() > controller->rowCount() - margin);
}

// Moves the model's span to the place the controller picks for Record, and keeps the same records
// at the top and in focus. Returns false when there is no model or the span already stands there.
bool TJorvGridDBTableView::PlaceSpan(int Record)
{
    auto *controller = FGrid->DataController();
    const int offset = controller->SpanOffsetFor(Record);
    if (!model() || offset == controller->RowOffset())
        return false;
    // Top and focus are kept as record numbers, because the move gives the same record another
    // row. Record 5200 at offset 5000 is row 200; at offset 4700 it is row 500.
    const int top = TopRow();
    const int focus = FocusedRecord();
    const int column = FocusColumn();
    // The old value is put back at the end instead of false, since callers such as FollowDataSet
    // already have the flag set and rely on it after this call.
    const bool following = FFollowing;
    // Keeps the scrolling and focus changes below from reading rows or moving the dataset; the
    // caller syncs afterwards.
    FFollowing = true;
    controller->MoveSpan(offset);
    // The layout is delayed; the scroll range must stand before the top is set.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(std::max(0, controller->RowOfRecord(top)));
    // The focus outlives the move unless the span changed its size (a reset).
    if (!currentIndex().isValid())
        if (const QModelIndex current = IndexOfRecord(focus, column); current.isValid())
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    FFollowing = following;
    UpdateRecordBar();
    return true;
}

void TJorvGridDBTableView::QueueSpanCheck()
{
    if (FSpanCheckQueued)
        return;
    // One check serves any number of scroll steps made before the timer fires.
    FSpanCheckQueued = true;
    // Not from within the view's own scrolling, which goes on with the rows it has.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that scrolling caused by the move can queue a check of its
        // own.
        FSpanCheckQueued = false;
        // Tested again, as the view may have scrolled back or the span may have moved since the
        // check was queued.
        if (!SpanNeedsMove(TopRow()))
            return;
        PlaceSpan(TopRow());
        // PlaceSpan holds syncing back while it works, so the rows at the new place are read here.
        SyncWithDataSet();
    });
}

// Sets the record bar from the view's own bar and the span's place among the known records. With
// Place false the value is not set, so the position the user has just asked for is not
// overwritten.
void TJorvGridDBTableView::UpdateRecordBar(bool Place)
{
    const auto *controller = FGrid->DataController();
    QScrollBar *own = verticalScrollBar();
    // The records beyond the span's end lengthen the range; those before it shift it.
    const int beyond = std::max(0, controller->KnownRecords() - controller->RowOffset() - controller->rowCount());
    // With 10000 known records, a span of 1000 rows at offset 4000 and an own maximum of 970, 5000
    // records lie beyond. The maximum is 4000 + 970 + 5000 = 9970, the top record that brings the
    // last 30 into view.
    const int maximum = controller->RowOffset() + own->maximum() + beyond;
    FMirroring = true;
    FRecordBar->setRange(0, maximum);
    FRecordBar->setPageStep(std::max(1, own->pageStep()));
    FRecordBar->setSingleStep(1);
    if (Place && FRecordBar->value() != controller->RowOffset() + own->value())
        FRecordBar->setValue(controller->RowOffset() + own->value());
    FMirroring = false;
    const bool shown = maximum > 0;
    // Asks for visibility relative to the grid, because isVisible would be false for as long as
    // the window itself is not shown.
    if (FRecordBar->isVisibleTo(FGrid) != shown)
        FRecordBar->setVisible(shown);
}

void TJorvGridDBTableView::ScrollToRecord(int Top)
{
    if (!model())
        return;
    auto *controller = FGrid->DataController();
    // The range must stand for the rows the model has now; the place is the one asked for.
    executeDelayedItemsLayout();
    UpdateRecordBar(false);
    // Clamped against the range just refreshed, so a Top past the end stops at the last full page.
    Top = std::clamp(Top, 0, std::max(0, FRecordBar->maximum()));
    // The span also moves when it holds Top but Top is close to its edge, which saves a second
    // move right after this one.
    if (!controller->SpanHolds(Top) || SpanNeedsMove(Top))
        PlaceSpan(Top);
    const int row = std::max(0, controller->RowOfRecord(Top));
    // Changing the value runs the handler that updates the record bar and reads the rows. When the
    // value is already right no signal comes, so the record bar is updated directly.
    if (verticalScrollBar()->value() != row)
        verticalScrollBar()->setValue(row);
    else
        UpdateRecordBar();
}

void TJorvGridDBTableView::wheelEvent(QWheelEvent *Event)
{
    // By record number: the wheel goes on past the span's ends.
    if (FRecordBar->isVisible() && !(Event->modifiers() & Qt::ControlModifier)
        && std::abs(Event->angleDelta().y()) >= std::abs(Event->angleDelta().x())) {
        // The bar turns the wheel into a new value, and its valueChanged leads to ScrollToRecord.
        // Wheel events with Ctrl, or mainly sideways, go to the table view instead.
        QCoreApplication::sendEvent(FRecordBar, Event);
        return;
    }
    QTableView::wheelEvent(Event);
}

int TJorvGridDBTableView::VisibleRows() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // The extra 1 stands for a row cut off at the bottom: a viewport 600 high with rows of 20
    // gives 31. The result stays between 1 and 256, which bounds how many rows one sync asks for.
    return std::clamp(viewport()->height() / rowHeight + 1, 1, 256);
}

void TJorvGridDBTableView::SyncWithDataSet()
{
    auto *controller = FGrid->DataController();
    // Syncing means a window is already being read further up the call stack, and FFollowing that
    // a caller is still placing the view and will sync when it is done.
    if (!model() || controller->Syncing() || FFollowing)
        return;
    // Reading now would move the dataset under its own read. The timer calls this method again on
    // each turn of the event loop until the read has ended; it is bound to the view and dies with
    // it.
    if (GridViewDataSetReading(FGrid->ActiveDataSet())) {
        // Once the read is over.
        QTimer::singleShot(0, this, [this] { SyncWithDataSet(); });
        return;
    }
    const int focus = FocusedRecord();
    int current = -1;
    try {
        // Gets the top record, the number of rows to show and the focused record, and returns the
        // record to focus. A negative result leaves the focus where it is.
        current = controller->SyncWindow(TopRow(), VisibleRows(), focus);
    } catch (const std::exception &error) {
        FGrid->ShowDataError(QString::fromUtf8(error.what()));
        return;
    }
    if (current >= 0 && current != focus && controller->SpanHolds(current)) {
        // Without the flag, the focus change below would enter currentChanged as a move by the
        // user, which posts a pending edit and syncs again.
        FFollowing = true;
        const int column = FocusColumn();
        // The focus comes along into the rows shown; what is selected stays, as the
        // user may scroll on to select more.
        selectionModel()->setCurrentIndex(IndexOfRecord(current, std::max(0, column)),
                                          FGrid->SelectedRecords().IsEmpty()
                                              ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                              : QItemSelectionModel::NoUpdate);
        FFollowing = false;
    }
    // Heights are measured after the window is read, as they depend on the cell contents.
    FGrid->UpdateRowHeights();
    // The rows just brought in were measured as their heights were: their widths go on
    // before the frame that shows them, not in a second frame after it.
    if (!viewport()->paintingActive())
        FGrid->ProcessMessageLoop();
}

void TJorvGridDBTableView::FollowDataSet()
{
    if (!model() || FFollowing || FGrid->DataController()->Syncing())
        return;
    const int current = FGrid->DataController()->CurrentRow();
    // The controller may have no current row, or one it does not count among its known records;
    // neither can be focused.
    if (current < 0 || current >= FGrid->DataController()->KnownRecords())
        return;
    FFollowing = true;
    // A record beyond the span (Last, First, a locate) takes the span along.
    if (!FGrid->DataController()->SpanHolds(current))
        PlaceSpan(current);
    const int column = FocusColumn();
    const QModelIndex target = IndexOfRecord(current, std::max(0, column));
    // Left alone when the focus is already right, because ClearAndSelect would reduce a selection
    // of several rows to this one.
    if (currentIndex() != target)
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect
                                                      | QItemSelectionModel::Rows);
    scrollTo(target);
    // Cleared before the sync, which returns at once while the flag is set.
    FFollowing = false;
    SyncWithDataSet();
}

// Restores the view after a model reset: the column to focus and the record that was at the top.
// The dataset decides which record gets the focus.
void TJorvGridDBTableView::KeepPlace(int Top, int Column)
{
    if (!model())
        return;
    const int current = FGrid->DataController()->CurrentRow();
    // The reset's layout is delayed; the scroll range must stand before the top is set.
    executeDelayedItemsLayout();
    FLastColumn = Column;
    // No top was saved. The current record gets the focus without being selected; FollowDataSet
    // then finds the focus in place, so it only scrolls there and syncs.
    if (Top < 0) {
        if (const QModelIndex focus = IndexOfRecord(current, Column); focus.isValid() && !currentIndex().isValid()) {
            const QScopedValueRollback<bool> following(FFollowing, true);
            selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
        }
        FollowDataSet();
        return;
    }
    // Held over the whole placement, so that scrolling and focusing cause one read at the end, not
    // one for each step.
    FFollowing = true;
    UpdateRecordBar();
    ScrollToRecord(std::max(0, Top));
    if (const QModelIndex focus = IndexOfRecord(current, Column); focus.isValid())
        selectionModel()->setCurrentIndex(focus, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FFollowing = false;
    SyncWithDataSet();
}

int TJorvGridDBTableView::FocusColumn() const
{
    if (currentIndex().isValid())
        return currentIndex().column();
    const int columns = model() ? model()->columnCount() : 0;
    // The last focused column outlives a reset that leaves no current index. If it was column 7
    // and the model now has 5 columns, column 0 is used.
    return FLastColumn < columns ? FLastColumn : 0;
}

void TJorvGridDBTableView::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTableView::currentChanged(Current, Previous);
    if (Current.isValid())
        FLastColumn = Current.column();
    // Only a move to another row that the view was not told to make concerns the dataset. Moving
    // between the columns of one row leaves its pending edit open.
    if (!FFollowing && Current.isValid() && Current.row() != Previous.row()) {
        TDataSet *dataSet = FGrid->ActiveDataSet();
        if (dataSet && !FGrid->DataController()->Syncing()) {
            try {
                // Leaving an edited row posts it, as the dataset's controls do.
                if (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert)
                    dataSet->Post();
            } catch (const std::exception &error) {
                // The rejected edit is given up, so the dataset can leave the row and the sync
                // that follows does not meet the same error.
                dataSet->Cancel();
                FGrid->ShowDataError(QString::fromUtf8(error.what()));
            }
            SyncWithDataSet();
        }
    }
    // Runs for focus changes made in code as well, so FSelectedField keeps up with the focus in
    // either case.
    FGrid->UpdateSelectedField();
}

QModelIndex TJorvGridDBTableView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    TDataSet *dataSet = FGrid->ActiveDataSet();
    // Returning the present index makes the key have no effect while the dataset is reading.
    if (GridViewDataSetReading(dataSet))
        return currentIndex();
    // The first and the last row are the dataset's, not the rows read so far.
    if (dataSet && (Modifiers & Qt::ControlModifier) && (Action == MoveEnd || Action == MoveHome)) {
        const int column = FocusColumn();
        try {
            // The view moves its focus itself, from the row it has now, as a Shift
            // selection needs.
            const QScopedValueRollback<bool> following(FFollowing, true);
            if (Action == MoveEnd)
                dataSet->Last();
            else
                dataSet->First();
        } catch (const std::exception &error) {
            FGrid->ShowDataError(QString::fromUtf8(error.what()));
        }
        // Brings the controller up to the dataset's new position, also when the jump failed part
        // of the way; the target is then wherever the dataset stands.
        FGrid->DataController()->DataSetChanged();
        const int current = FGrid->DataController()->CurrentRow();
        if (current < 0)
            return QModelIndex();
        // The target must lie in the span, or it would have no index for the view to move to.
        if (!FGrid->DataController()->SpanHolds(current))
            PlaceSpan(current);
        return IndexOfRecord(current, column);
    }
    return QTableView::moveCursor(Action, Modifiers);
}

void TJorvGridDBTableView::setSelection(const QRect &Rect, QItemSelectionModel::SelectionFlags Command)
{
    const auto *controller = FGrid->DataController();
    // The rectangle runs from the anchor's point (first) to the point moved to.
    const int fromRow = rowAt(Rect.top());
    const int toRow = rowAt(Rect.bottom());
    // Without the Current flag a new selection starts, and its first point becomes the anchor. The
    // anchor is a record number, so it stays right when the span moves and its row is no longer in
    // the model.
    if (!(Command & QItemSelectionModel::Current)) {
        if (fromRow >= 0)
            FAnchorRecord = controller->RecordOfRow(fromRow);
        QTableView::setSelection(Rect, Command);
        return;
    }
    // Cell selections stay with Qt's rectangles. So does an extension without a usable anchor, one
    // not yet set or beyond the known records.
    if (FGrid->CellSelect() || FAnchorRecord < 0 || FAnchorRecord >= controller->KnownRecords()) {
        QTableView::setSelection(Rect, Command);
        return;
    }
    // The point may lie outside the rows, as below the last one; the focused record is then the
    // end of the selection.
    const int to = toRow >= 0 ? controller->RecordOfRow(toRow) : FocusedRecord();
    if (to < 0)
        return;
    // Selects by record and so reaches past the model's rows: with the anchor at record 50 and a
    // Shift click at record 3000, records 50 to 3000 are meant even if the span no longer holds
    // record 50.
    FGrid->Selection()->SelectRecords(FAnchorRecord, to, Command);
}

QItemSelectionModel::SelectionFlags TJorvGridDBTableView::selectionCommand(const QModelIndex &Index,
                                                                        const QEvent *Event) const
{
    // Shift+Ctrl+Home and Shift+Ctrl+End select up to the first and the last record,
    // where Qt's views only move the focus.
    if (Event && Event->type() == QEvent::KeyPress && selectionMode() == ExtendedSelection) {
        const auto *key = static_cast<const QKeyEvent *>(Event);
        // SelectCurrent carries the Current flag, which sends setSelection down its path of
        // extending from the anchor. NoUpdate is zero and adds nothing when cells are selected.
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
            && (key->modifiers() & Qt::ShiftModifier) && (key->modifiers() & Qt::ControlModifier))
            return QItemSelectionModel::SelectCurrent
                   | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    }
    return QTableView::selectionCommand(Index, Event);
}

void TJorvGridDBTableView::selectAll()
{
    if (FGrid->CellSelect() || selectionMode() != ExtendedSelection) {
        QTableView::selectAll();
        return;
    }
    // Qt's selectAll would stop at the rows of the model, which are the span; this takes in the
    // known records outside it too.
    const int records = FGrid->DataController()->KnownRecords();
    if (records > 0)
        FGrid->Selection()->SelectRecords(0, records - 1,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TJorvGridDBTableView::closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint)
{
    QTableView::closeEditor(Editor, Hint);
    // Escape in the editor of a record not yet posted gives the record up with the text.
    TDataSet *dataSet = FGrid->ActiveDataSet();
    // RevertModelCache is the hint Escape gives. A record in dsEdit stays in edit and loses just
    // the text typed; an inserted one is cancelled whole.
    if (Hint == QAbstractItemDelegate::RevertModelCache && dataSet && dataSet->State() == System::dsInsert) {
        try {
            dataSet->Cancel();
        } catch (const std::exception &error) {
            FGrid->ShowDataError(QString::fromUtf8(error.what()));
        }
    }
}

void TJorvGridDBTableView::AdoptCellPainter(QAbstractItemDelegate *Painter)
{
    // Qt makes these connections for delegates installed with setItemDelegate. The painters are
    // handed out by itemDelegateForIndex instead, so without them an editor could neither write
    // its text nor be closed.
    connect(Painter, &QAbstractItemDelegate::commitData, this, &TJorvGridDBTableView::commitData);
    connect(Painter, &QAbstractItemDelegate::closeEditor, this, &TJorvGridDBTableView::closeEditor);
}

void TJorvGridDBTableView::resizeEvent(QResizeEvent *Event)
{
    QTableView::resizeEvent(Event);
    // A taller view shows rows that may not have been read yet.
    SyncWithDataSet();
}

QAbstractItemDelegate *TJorvGridDBTableView::itemDelegateForIndex(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return QTableView::itemDelegateForIndex(Index);
    // The kind comes from the cell, not the column, so cells of one column can have different
    // painters. The painters lie in FDelegates in the order of their kinds, which makes the kind
    // the index.
    const QVariant kind = Index.data(TJorvGridDBDataController::EditorKindRole);
    if (!kind.isValid())
        return QTableView::itemDelegateForIndex(Index);
    return FGrid->FDelegates[size_t(CellPainterFor(TJorvCellEditorKind(kind.toInt())))].get();
}

QStyleOptionViewItem TJorvGridDBTableView::CellOption() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return option;
}

int TJorvGridDBTableView::CellHeightHint(const QModelIndex &Index, const QStyleOptionViewItem &Option) const
{
    if (!Index.isValid())
        return 0;
    // The full name is needed: a plain CellHeightHint would find this member and not the function
    // of the namespace.
    return Jorv::Controls::CellHeightHint(itemDelegateForIndex(Index), Option, Index);
}

void TJorvGridDBTableView::keyPressEvent(QKeyEvent *Event)
{
    TDataSet *dataSet = FGrid->ActiveDataSet();
    // dsSetKey counts as editing here, so Escape does not clear the highlight and Insert adds no
    // record in that state. The Cancel further down is for dsEdit and dsInsert alone.
    const bool editing = dataSet
                         && (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert
                             || dataSet->State() == System::dsSetKey);
    // Comes before the host's handler: the first Escape removes a highlight, and a later one goes
    // on to the host or the dataset.
    if (Event->key() == Qt::Key_Escape
        && !(Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        && !FGrid->HighlightText().isEmpty() && !editing) {
        FGrid->SetHighlight(QString(), false, false, false);
        Event->accept();
        return;
    }
    if (FGrid->FOnKeyDown.IsAssigned()) {
        // A key event arrives accepted. Ignoring it first makes acceptance afterwards a sign that
        // the host dealt with the key, and the grid then does nothing more with it.
        Event->ignore();
        FGrid->FOnKeyDown(FGrid, Event);
        if (Event->isAccepted())
            return;
    }
    if (Event->key() == Qt::Key_Escape && dataSet
        && (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert)) {
        dataSet->Cancel();
        Event->accept();
        return;
    }
    // Insert puts a new record before the current one, as the navigator's "+" does.
    if (Event->key() == Qt::Key_Insert && Event->modifiers() == Qt::NoModifier && !FGrid->ReadOnly()
        && dataSet && !editing && dataSet->CanModify()) {
        try {
            dataSet->Insert();
        } catch (const std::exception &error) {
            FGrid->ShowDataError(QString::fromUtf8(error.what()));
        }
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Delete && Event->modifiers() == Qt::NoModifier && !FGrid->ReadOnly()) {
        FGrid->DeleteSelected(true);
        Event->accept();
        return;
    }
    const int focusBefore = FocusedRecord();
    QTableView::keyPressEvent(Event);
    // A move without Shift starts the next Shift selection where it ends.
    if (!(Event->modifiers() & Qt::ShiftModifier) && FocusedRecord() != focusBefore && FocusedRecord() >= 0)
        FAnchorRecord = FocusedRecord();
    // Comes after the view has handled the key, and for keys that produce text only. Keys answered
    // further up with a return do not get here.
    if (FGrid->FOnKeyPress.IsAssigned() && !Event->text().isEmpty()) {
        Event->ignore();
        FGrid->FOnKeyPress(FGrid, Event);
    }
}

void TJorvGridDBTableView::keyReleaseEvent(QKeyEvent *Event)
{
    if (FGrid->FOnKeyUp.IsAssigned())
        FGrid->FOnKeyUp(FGrid, Event);
    QTableView::keyReleaseEvent(Event);
}

bool TJorvGridDBTableView::eventFilter(QObject *Watched, QEvent *Event)
{
    // Takes keys from widgets placed directly on the viewport, as cell editors are. Returning true
    // keeps a handled key from the editor itself.
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()
        && static_cast<QWidget *>(Watched)->parentWidget() == viewport()) {
        if (EditorKeyDown(static_cast<QWidget *>(Watched), static_cast<QKeyEvent *>(Event)))
            return true;
    }
    return QTableView::eventFilter(Watched, Event);
}

bool TJorvGridDBTableView::EditorKeyDown(QWidget *Editor, QKeyEvent *Event)
{
    TDataSet *dataSet = FGrid->ActiveDataSet();
    if (!dataSet)
        return false;
    // Negative steps go up, positive ones down. With 12 rows fully visible, Page Down gives 12 and
    // Page Up -12; keys other than these four stay with the editor.
    int steps = 0;
    switch (Event->key()) {
    case Qt::Key_PageUp: steps = -FGrid->VisibleRowCount(); break;
    case Qt::Key_PageDown: steps = FGrid->VisibleRowCount(); break;
    case Qt::Key_Up: steps = -1; break;
    case Qt::Key_Down: steps = 1; break;
    default: return false;
    }
    const QModelIndex editing = currentIndex();
    // The edited value is written first, as leaving the cell would.
    commitData(Editor);
    try {
        // Posted before the move, so a rejected value is reported while the dataset is still on
        // its row and the steps below are skipped.
        if (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert)
            dataSet->Post();
        // One record at a time, stopping at either end, so a page step near the end lands on the
        // last record. The view's focus follows through the data link.
        for (int i = 0; i < std::abs(steps); ++i) {
            if (steps < 0) {
                if (dataSet->Bof())
                    break;
                dataSet->Prior();
            } else {
                if (dataSet->Eof())
                    break;
                dataSet->Next();
            }
        }
    } catch (const std::exception &error) {
        FGrid->ShowDataError(QString::fromUtf8(error.what()));
    }
    // The editor follows to the record the keys moved to.
    if (currentIndex().isValid() && currentIndex() != editing)
        edit(currentIndex());
    // The key is used up even when the post failed or there was no further record, so the editor
    // does not act on it as well.
    return true;
}

void TJorvGridDBTableView::mousePressEvent(QMouseEvent *Event)
{
    const QModelIndex hit = indexAt(Event->position().toPoint());
    const auto *controller = FGrid->DataController();
    // Only the span that ends with the last record has empty space below its last row.
    if (Event->button() == Qt::LeftButton && !hit.isValid() && model() && model()->rowCount() > 0
        && controller->RowOffset() + controller->rowCount() >= controller->KnownRecords()) {
        // A click into the empty space below the last row selects the last row.
        const int last = model()->rowCount() - 1;
        // With the last row at 180 and 20 high, its bottom is 200: a click at 250 selects that
        // row. A click at 100, to the right of the last column, also hits no cell but goes on to
        // the table view.
        const int lastBottom = rowViewportPosition(last) + rowHeight(last);
        if (rowViewportPosition(last) >= 0 && Event->position().y() >= lastBottom) {
            const int column = FocusColumn();
            setCurrentIndex(model()->index(last, column));
            selectionModel()->select(model()->index(last, column),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            FGrid->UpdateSelectedField();
            return;
        }
    }
    QTableView::mousePressEvent(Event);
    // Called after the click was handled, when the current index is the cell clicked.
    FGrid->UpdateSelectedField();
    if (Event->button() == Qt::RightButton)
        FGrid->setFocus(Qt::MouseFocusReason), setFocus(Qt::MouseFocusReason);
}

void TJorvGridDBTableView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    const QModelIndex hit = indexAt(Event->position().toPoint());
    if (!hit.isValid()) {
        QTableView::mouseDoubleClickEvent(Event);
        return;
    }
    if (FGrid->IsFilterRowFocused())
        return;
    // A double click on a cell is not passed to QTableView, so it does not open the in-place
    // editor there; the record editor or the host's event answers it.
    if (FGrid->FRecordEditorOnDblClick)
        FGrid->EditRecord();
    else
        FGrid->DoDblClick();
}

bool TJorvGridDBTableView::viewportEvent(QEvent *Event)
{
    if (Event->type() == QEvent::ToolTip) {
        if (!FGrid->FShowCellHints)
            return true;
        auto *help = static_cast<QHelpEvent *>(Event);
        const QModelIndex index = indexAt(help->pos());
        QString hint;
        // Kept for HintTimerFired, which shows the hint later without a mouse event to take the
        // position from.
        FGrid->FHintPos = help->globalPos();
        if (index.isValid() && FGrid->CellHint(index, hint) && !hint.isEmpty())
            QToolTip::showText(help->globalPos(), hint, viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(Event);
}

// ---- the grid

TJorvDBGridDX::TJorvDBGridDX(QWidget *AOwner)
    : QWidget(AOwner)
    , FAsync(System::NewAsync())
{
    (void)GridSettingsHooksRegistered;
    FShowImages = true;
    FRecordEditorOnDblClick = false;
    FHintTimer.setSingleShot(true);
    // Widths measured while a frame paints are applied right after it, in the same
    // turn of the event loop, so that the refitted columns show one frame later rather
    // than a tenth of a second after the rows; the measurements of one frame still
    // come in as one change.
    FWidthTimer.setSingleShot(true);
    FWidthTimer.setInterval(0);
    connect(&FWidthTimer, &QTimer::timeout, this, [this] {
        // Cleared before the widths are applied, so that measurements made during that work can be
        // scheduled again.
        FWidthApplyPending = false;
        if (!FDestroying)
            ApplyColumnWidths();
    });
    connect(&FHintTimer, &QTimer::timeout, this, [this] { HintTimerFired(); });
    FFiltering = false;
    FDynamicColumns = true;
    FAdjustColumnByText = false;
    FDataLink = std::make_unique<TJorvtDataLink>(this);
    FOddRowColor = palette().color(QPalette::Button);
    FEvenRowColor = palette().color(QPalette::Base);
    FAlternateRowColor = false;

    // The editor descriptions, one per kind.
    FEditors.resize(size_t(ekComboBox) + 1);
    // The index equals the kind, which holds only while ekComboBox has the highest value. The
    // descriptions are shared: columns of one kind point to the same object.
    for (size_t kind = 0; kind < FEditors.size(); ++kind) {
        FEditors[kind] = std::make_unique<TJorvCellProperties>();
        FEditors[kind]->Kind = TJorvCellEditorKind(kind);
    }
    for (TJorvCellEditorKind kind : {ekJPEGImage, ekGIFImage, ekPNGImage, ekTIFFImage})
        EditorProperties(kind)->Stretch = true;
    EditorProperties(ekICOImage)->Proportional = false;
    EditorProperties(ekNullLabel)->Text = NullCellText;
    EditorProperties(ekNullLabel)->Alignment = Qt::AlignCenter;
    EditorProperties(ekBlobLabel)->Text = BlobCellLabel;
    EditorProperties(ekBlobLabel)->Alignment = Qt::AlignCenter;
    EditorProperties(ekBlobText)->ReadOnly = true;
    EditorProperties(ekNumEdit)->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The order must be that of TJorvCellPainterKind, as itemDelegateForIndex uses the kind as the
    // index. cpCombo must stay the last kind for the list to be complete.
    for (int painter = 0; painter <= int(cpCombo); ++painter)
        FDelegates.push_back(NewCellPainter(TJorvCellPainterKind(painter), this));

    FSorting = false;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FView = new TJorvGridDBTableView(this);
    FController = new TJorvGridDBDataController(this);
    FView->setModel(FController);
    {
        // setModel has just given the view a selection model of its own. A view does not delete
        // the one that is replaced, so it is deleted here, after the new one is in place.
        QItemSelectionModel *own = FView->selectionModel();
        FSelection = new TJorvGridSelectionModel(this);
        FView->setSelectionModel(FSelection);
        delete own;
    }
    connect(FController, &TJorvGridDBDataController::KnownRecordsChanged, FView,
            [this] { FView->UpdateRecordBar(); });
    auto *viewRow = new QHBoxLayout;
    viewRow->setContentsMargins(0, 0, 0, 0);
    viewRow->setSpacing(0);
    viewRow->addWidget(FView);
    viewRow->addWidget(FView->RecordScrollBar());
    layout->addLayout(viewRow);
    auto *header = static_cast<TJorvGridHeader *>(FView->horizontalHeader());
    // A child of the header's viewport, so the filter row lies over the lower part of the header
    // and not in the grid's layout.
    FFilterRow = new TJorvGridFilterRow(this, header->viewport());
    connect(header, &TJorvGridHeader::FilterRowMoved, this, [this, header] {
        // Placed against the header's bottom edge: a header 50 high with a filter row of 22 puts
        // it at 28.
        FFilterRow->setGeometry(0, header->height() - header->FilterRowHeight(), header->viewport()->width(),
                                header->FilterRowHeight());
        FFilterRow->LayoutEditors();
    });
    FFilterRow->hide();
    FFilterBar = new TJorvGridFilterBar(this);
    FFilterBar->hide();
    layout->addWidget(FFilterBar);
    FFilterCriteria.OnChanged = [this] { FilterChanged(); };
    FFormatRules = std::make_unique<TJorvFormatRules>();
    connect(FView->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FFilterRow->LayoutEditors(); });
    connect(FView->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { FFilterRow->LayoutEditors(); });
    connect(FView->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int Section) {
        if (FSorting)
            SortByColumn(Section, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    // Giving the focus to the grid gives it to the view, where the keys are handled.
    setFocusProxy(FView);
    for (const auto &painter : FDelegates)
        FView->AdoptCellPainter(painter.get());

    SetAlternateRowColor(false);
    FStretchColumn = -1;
    FSelectedField = nullptr;
    SetCellSelect(false);
    SetShowCellHints(false);
    SetCellAutoHeight(false);
    // -1 stands for no limit of its own: the process-wide default applies and its changes reach
    // this grid.
    FMaxDisplayTextLength = -1;
    FMaxCellLines = -1;
    FShowFilter = true;
    SetShowFilter(false);
    FHighlightSuspiciousValues = true;
    FShowHyperlinks = false;
    SetImmediateEditor(true);
    InitView();
}

TJorvDBGridDX::~TJorvDBGridDX()
{
    // Nothing queued may run on a grid that is going.
    FDestroying = true;
    FAsync.reset();
    FHintTimer.stop();
    FWidthTimer.stop();
    // Detached before the view is deleted, as the link's handlers use the view and the controller.
    FDataLink->SetDataSource(nullptr);
    // The view goes before the painters it uses.
    delete FView;
    FView = nullptr;
}

System::TDataSet *TJorvDBGridDX::ActiveDataSet() const
{
    // A closed dataset gives null as well, so callers have one pointer to test for both cases.
    TDataSet *dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

void TJorvDBGridDX::SetDataSource(System::TDataSource *Value)
{
    // Stored before the link gets it: the link's events lead to ActiveDataSet, which reads this
    // member and must see the new source.
    FDataSource = Value;
    InitView();
    FDataLink->SetDataSource(Value);
    FController->DataSetReset();
    RebuildColumns();
}

void TJorvDBGridDX::InitView()
{
    FView->setSelectionBehavior(FCellSelect ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setTabKeyNavigation(true);
    // The view's own sorting stays off. Header clicks reach SortByColumn through the connection
    // made in the constructor, and only while FSorting is set.
    FView->setSortingEnabled(false);
    FView->horizontalHeader()->setSectionsClickable(FSorting);
    FView->horizontalHeader()->setStretchLastSection(false);
    FView->verticalHeader()->setVisible(true);
    // A font 16 high gives rows of 22. The same height serves as the minimum in UpdateRowHeights
    // and as the measure for counting visible rows.
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 6);
    ApplyEditTriggers();
}

void TJorvDBGridDX::RebuildColumns()
{
    TDataSet *dataSet = ActiveDataSet();
    // The first build, with no columns yet, is done at once, so an opened dataset does not appear
    // without columns. Later requests are put off to the queue below.
    if (dataSet && FDynamicColumns && !FAdjustingColumns && FColumns.empty()) {
        BuildColumns();
        return;
    }
    if (!dataSet && !FColumns.empty()) {
        // The widths stay by field name for the fields that come back.
        for (size_t i = 0; i < FColumns.size(); ++i)
            if (FColumns[i].Field && int(i) != FStretchColumn)
                FColWidths.SetWidthsByName(FColumns[i].Field->FieldName(), FView->columnWidth(int(i)));
        FColumns.clear();
        FController->ColumnsChanged();
        FFilterRow->RebuildEditors();
    }
    // Remembers how many builds there had been. If the count is 3 now and 4 when the queued call
    // runs, the columns were built meanwhile and the request is dropped.
    FColumnBuildsAtRequest = FColumnBuilds;
    if (FAsync)
        FAsync->DoLater(System::TThreadProcedure([this] {
                            if (ActiveDataSet() && FColumnBuilds == FColumnBuildsAtRequest)
                                BuildColumns();
                        }),
                        System::toIfNotQueued, nullptr);
}

void TJorvDBGridDX::InitColumns()
{
    if (!ActiveDataSet())
        return;
    // Calculated and lookup fields are not in the rows the dataset filters.
    for (TJorvGridColumn &column : FColumns) {
        // A column without a field is not excluded by its kind. With the filter not shown, no
        // column takes part.
        column.Filtering = FShowFilter && (!column.Field || column.Field->FieldKind() == System::fkData);
        InitColumn(column);
    }
}

void TJorvDBGridDX::InitColumn(TJorvGridColumn &Column)
{
    if (!Column.Field)
        return;
    // The description is shared with the other columns of its kind, so a change to it shows in all
    // of them. Types not named here get the plain text editor.
    switch (Column.Field->DataType()) {
    case System::ftBoolean: Column.Properties = EditorProperties(ekCheck); break;
    case System::ftFloat:
    case System::ftLargeint: Column.Properties = EditorProperties(ekNumEdit); break;
    case System::ftCurrency: Column.Properties = EditorProperties(ekCurrency); break;
    case System::ftBytes:
    case System::ftVarBytes:
    case System::ftBlob:
    case System::ftGraphic: Column.Properties = EditorProperties(ekBlobLabel); break;
    default: Column.Properties = EditorProperties(ekText); break;
    }
}

bool TJorvDBGridDX::ColumnHasButton(const TJorvGridColumn &)
{
    return false;
}

void TJorvDBGridDX::ReadRows(const std::function<void()> &Pass)
{
    // Calls may be nested: only the outermost one clears the flag, so an inner pass that ends does
    // not let the link rebuild the columns under the outer one.
    const bool outer = !FReadingRows;
    FReadingRows = true;
    // The guard also runs when Pass throws, so the flag cannot stay set.
    auto done = qScopeGuard([this, outer] {
        if (outer)
            FReadingRows = false;
    });
    Pass();
}

void TJorvDBGridDX::AdjustCellProperties(const TJorvGridColumn &, TJorvCellProperties *&)
{
}

void TJorvDBGridDX::DoDblClick()
{
    FOnDblClick(this);
}

// ---- options

void TJorvDBGridDX::SetAlternateRowColor(bool Value)
{
    FAlternateRowColor = Value;
    ApplyRowStyles();
}

void TJorvDBGridDX::SetOddRowColor(const QColor &Value)
{
    FOddRowColor = Value;
    ApplyRowStyles();
}

void TJorvDBGridDX::SetEvenRowColor(const QColor &Value)
{
    FEvenRowColor = Value;
    ApplyRowStyles();
}

void TJorvDBGridDX::ApplyRowStyles()
{
    // The destructor sets FView to null once the view is deleted.
    if (!FView)
        return;
    FView->setAlternatingRowColors(FAlternateRowColor);
    if (!FAlternateRowColor) {
        // Without row styles the rows take the skin's colours, now and after every
        // change of skin: a colour copied into the view would stay behind.
        FView->setPalette(QPalette());
        return;
    }
    QPalette palette = FView->palette();
    // Rows count from 1: the first row is odd.
    palette.setColor(QPalette::Base, FOddRowColor);
    palette.setColor(QPalette::AlternateBase, FEvenRowColor);
    FView->setPalette(palette);
}

System::TField *TJorvDBGridDX::SelectedField()
{
    // Brings the field up to date first, so reading this property can itself raise the
    // selected-field event.
    UpdateSelectedField();
    return FSelectedField;
}

void TJorvDBGridDX::UpdateSelectedField()
{
    const QModelIndex current = FView->currentIndex();
    TField *field = nullptr;
    if (current.isValid() && current.column() < int(FColumns.size()))
        field = FColumns[size_t(current.column())].Field;
    // The name stays when the focus is lost or the columns are gone, so the last field is still
    // known after FSelectedField has become null.
    if (field)
        FLastSelectedFieldName = field->FieldName();
    // Stored before the event is raised, so a handler that asks for SelectedField gets the new
    // field and causes no second event.
    if (field != FSelectedField) {
        FSelectedField = field;
        FOnSelectedFieldChange(this);
    }
}

void TJorvDBGridDX::SetSelectedField(System::TField *Value)
{
    if (Value == FSelectedField)
        return;
    // Set before the focus moves. UpdateSelectedField, which the move calls, then finds nothing
    // changed, and the event is raised once, at the end.
    FSelectedField = Value;
    for (int column = 0; column < int(FColumns.size()); ++column) {
        if (FColumns[size_t(column)].Field == Value) {
            // Keeps the focused row, or without one takes the row of the dataset's current record.
            // If that row is outside the span, the check below leaves the focus alone.
            const int row = FView->currentIndex().isValid()
                                ? FView->currentIndex().row()
                                : FController->RowOfRecord(std::max(0, FController->CurrentRow()));
            if (row >= 0 && row < FController->rowCount())
                FView->setCurrentIndex(FController->index(row, column));
            break;
        }
    }
    FOnSelectedFieldChange(this);
}

void TJorvDBGridDX::SetCellSelect(bool Value)
{
    if (Value == FCellSelect)
        return;
    FCellSelect = Value;
    FView->setSelectionBehavior(Value ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void TJorvDBGridDX::SetCellAutoHeight(bool Value)
{
    if (Value == FCellAutoHeight)
        return;
    FCellAutoHeight = Value;
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 6);
    FView->verticalHeader()->reset();
    UpdateRowHeights();
}

void TJorvDBGridDX::UpdateRowHeights()
{
    if (!FCellAutoHeight || FColumns.empty())
        return;
    // Only the rows shown are measured: the others are not read.
    const int top = FView->TopViewRow();
    // Cut at the end of the span, which may hold fewer rows than fit into the view.
    const int end = std::min(FController->rowCount(), top + FView->VisibleRows());
    const QStyleOptionViewItem option = FView->CellOption();
    const int defaultHeight = FView->verticalHeader()->defaultSectionSize();
    for (int row = top; row < end; ++row) {
        // The tallest cell decides, with the default as the minimum: a default of 22 and cells of
        // 18, 40 and 25 give 40.
        int height = defaultHeight;
        for (int column = 0; column < int(FColumns.size()); ++column)
            height = std::max(height, FView->CellHeightHint(FController->index(row, column), option));
        // A height is set only where it differs, as setting one makes the view lay out its rows
        // again.
        if (FView->rowHeight(row) != height)
            FView->setRowHeight(row, height);
    }
}

void TJorvDBGridDX::SetMaxDisplayTextLength(int Value)
{
    if (Value == FMaxDisplayTextLength)
        return;
    FMaxDisplayTextLength = Value;
    RelayoutForDisplayLimits();
}

void TJorvDBGridDX::SetMaxCellLines(int Value)
{
    if (Value == FMaxCellLines)
        return;
    FMaxCellLines = Value;
    RelayoutForDisplayLimits();
}

void TJorvDBGridDX::RelayoutForDisplayLimits()
{
    // Reports every cell of the span as changed, because the limits alter the text shown and not
    // the data. An empty model has no last index to report.
    if (FController->rowCount() > 0 && FController->columnCount() > 0)
        emit FController->dataChanged(FController->index(0, 0),
                                      FController->index(FController->rowCount() - 1,
                                                         FController->columnCount() - 1));
    UpdateRowHeights();
    FView->viewport()->update();
}

void TJorvDBGridDX::SetShowCellHints(bool Value)
{
    FShowCellHints = Value;
}

void TJorvDBGridDX::SetSorting(bool Value)
{
    FSorting = Value;
    FView->horizontalHeader()->setSectionsClickable(Value);
}

bool TJorvDBGridDX::ReadOnly() const
{
    return FReadOnly;
}

void TJorvDBGridDX::ApplyEditTriggers()
{
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::DoubleClicked
                                               | QAbstractItemView::EditKeyPressed
                                               | QAbstractItemView::AnyKeyPressed;
    if (FImmediateEditor)
        triggers |= QAbstractItemView::SelectedClicked;
    // Read-only wins over the immediate editor. Both setters end here, so the order in which they
    // are called does not matter.
    FView->setEditTriggers(FReadOnly ? QAbstractItemView::NoEditTriggers : triggers);
}

void TJorvDBGridDX::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    ApplyEditTriggers();
}

void TJorvDBGridDX::EnableEditing(bool Value)
{
    SetReadOnly(!Value);
}

bool TJorvDBGridDX::ImmediateEditor() const
{
    return FImmediateEditor;
}

void TJorvDBGridDX::SetImmediateEditor(bool Value)
{
    FImmediateEditor = Value;
    ApplyEditTriggers();
}

bool TJorvDBGridDX::ColumnAutoWidth() const
{
    return FView->horizontalHeader()->sectionResizeMode(0) == QHeaderView::Stretch
           && FView->horizontalHeader()->count() > 0;
}

void TJorvDBGridDX::SetColumnAutoWidth(bool Value)
{
    FView->horizontalHeader()->setSectionResizeMode(Value ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void TJorvDBGridDX::SetHighlightSuspiciousValues(bool Value)
{
    FHighlightSuspiciousValues = Value;
    FView->viewport()->update();
}

void TJorvDBGridDX::SetShowNullValues(bool Value)
{
    if (Value == FShowNullValues)
        return;
    FShowNullValues = Value;
    // The text lies in the one description that NULL cells share, so it is changed before the
    // rebuild that may measure the cells.
    EditorProperties(ekNullLabel)->Text = Value ? QString(NullCellText) : QString();
    RebuildColumns();
    FView->viewport()->update();
}

void TJorvDBGridDX::SetShowHyperlinks(bool Value)
{
    if (Value == FShowHyperlinks)
        return;
    FShowHyperlinks = Value;
    RebuildColumns();
    FView->viewport()->update();
}

void TJorvDBGridDX::SetShowImages(bool Value)
{
    FShowImages = Value;
    FView->viewport()->update();
}

void TJorvDBGridDX::SetHighlight(const QString &Text, bool MatchCase, bool WholeWords, bool Regex)
{
    if (Text == FHighlightText && MatchCase == FHighlightMatchCase
        && WholeWords == FHighlightWholeWords && Regex == FHighlightRegex)
        return;
    FHighlightText = Text;
    FHighlightMatchCase = MatchCase;
    FHighlightWholeWords = WholeWords;
    FHighlightRegex = Regex;
    FView->viewport()->update();
}

// ---- operations

void TJorvDBGridDX::ClearSelection()
{
    FSelection->ClearRecords();
}

TJorvRecordRanges TJorvDBGridDX::SelectedRecords() const
{
    return FSelection->SelectedRecords();
}

int TJorvDBGridDX::GetSelectedCount() const
{
    // The ranges count in 64 bits; a count too large for int is cut to INT_MAX and does not wrap
    // to a negative number.
    return int(std::min<qint64>(FSelection->SelectedRecords().Count(), INT_MAX));
}

int TJorvDBGridDX::VisibleRowCount() const
{
    const int top = FView->TopRow();
    const int rowHeight = std::max(1, FView->verticalHeader()->defaultSectionSize());
    // Counts whole rows, unlike the view's VisibleRows, which adds the one cut off: a viewport 605
    // high with rows of 20 gives 30.
    const int fully = std::max(1, FView->viewport()->height() / rowHeight);
    // Near the end fewer rows are left than fit: with 1000 known records and record 990 at the
    // top, the result is 10.
    return std::max(0, std::min(fully, FController->KnownRecords() - top));
}

void TJorvDBGridDX::DeleteSelected(bool Confirm)
{
    TDataSet *dataSet = ActiveDataSet();
    if (!dataSet)
        return;
    TJorvRecordRanges records = SelectedRecords();
    // Nothing selected means the current record. The question and the deletion below then work on
    // ranges in both cases.
    if (records.IsEmpty() && FController->CurrentRow() >= 0)
        records.Add(FController->CurrentRow(), FController->CurrentRow());
    if (records.IsEmpty())
        return;
    if (Confirm
        && JorvMessageDlg(records.Count() == 1 ? QStringLiteral("Delete record?")
                                               : QStringLiteral("Delete all selected records?"),
                          mtConfirmation, {mbYes, mbNo}, 0)
               != UI::mrYes)
        return;
    // Override cursors form a stack, so this one is taken off both after success and before the
    // exception is passed on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DeleteRecordRanges(dataSet, records);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        // Records deleted before the failure may be gone, so the controller is brought up to date
        // before the caller sees the exception.
        FController->DataSetChanged();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The selection is kept as record numbers, which after the deletion would mean other records.
    ClearSelection();
    FController->DataSetChanged();
    FView->FollowDataSet();
}

int TJorvDBGridDX::SaveScrollPosition() const
{
    const int focus = FView->FocusedRecord();
    if (focus < 0)
        return -1;
    // The distance is saved and not the top record, so it still fits when the focused record has
    // another number later. Focus 120 with top 100 gives 20; without a focus, or with it above the
    // view, the result is -1.
    const int distance = focus - FView->TopRow();
    return distance < 0 ? -1 : distance;
}

void TJorvDBGridDX::RestoreScrollPosition(int ASaved)
{
    const int focus = FView->FocusedRecord();
    if (ASaved < 0 || focus < 0)
        return;
    // Puts the focus as far below the top as it was: with a saved 20 and the focus now on record
    // 300, record 280 comes to the top. Near the start the top stops at 0.
    FView->ScrollToRecord(std::max(0, focus - ASaved));
}

void TJorvDBGridDX::OpenCellLink(const QString &Text)
{
    UI::SafeOpenUrl(UI::FindLinkUrl(Text));
}

void TJorvDBGridDX::ShowDataError(const QString &Message)
{
    if (const TDataErrorHandler &handler = dataErrorHandler())
        handler(Message);
    else
        JorvMessageDlg(Message, mtError, {mbOK}, 0);
    // The row is read again: what it shows may be gone or changed.
    if (TDataSet *dataSet = ActiveDataSet()) {
        try {
            if (auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(dataSet))
                sql->RefreshCurrentRow();
        } catch (const std::exception &) {
            // The row is gone: the next window read shows what is left.
        }
        // Runs whether or not the row could be read again, so the view does not keep showing what
        // it held before the error.
        FController->DataSetChanged();
    }
}

// ---- hints

bool TJorvDBGridDX::CellHint(const QModelIndex &Index, QString &Hint)
{
    // The hint of this cell has run its full time, so it is not shown again until the hint of
    // another cell has done so.
    if (Index == FLastHintCell) {
        Hint.clear();
        return false;
    }
    const QString wrapped = WrapHintText(Index.data(Qt::DisplayRole).toString());
    // Another text than last time starts the wait anew, even if the previous hint was due to be
    // shown.
    if (wrapped != FLastHintText)
        FIsHintDataReady = false;
    FLastHintText = wrapped;
    const int hidePause = 2500;
    if (FIsHintDataReady) {
        FCurrentHintCell = Index;
        Hint = wrapped;
        // The hint is due: the same timer now measures how long it stays. When it fires,
        // HintTimerFired hides the hint and marks this cell as done.
        FHintTimer.start(HintShowingTime(wrapped, hidePause));
    } else {
        FCurrentHintCell = Index;
        Hint.clear();
        // First call for a cell: no hint yet, just a wait of 500 ms. When it ends, HintTimerFired
        // sets the ready flag and calls this method again, which then returns the text.
        FHintTimer.start(500);
    }
    return !Hint.isEmpty();
}

void TJorvDBGridDX::HintTimerFired()
{
    FHintTimer.stop();
    // The flag tells which of the two periods has ended: if set, the showing time, so the hint
    // goes; if not, the wait before it.
    if (FIsHintDataReady) {
        FLastHintCell = FCurrentHintCell;
        QToolTip::hideText();
    }
    // Turning the flag over leads from waiting to showing and back, so one single-shot timer
    // serves both.
    FIsHintDataReady = !FIsHintDataReady;
    if (FIsHintDataReady && FCurrentHintCell.isValid()) {
        // Asks for the hint again, as a pause of the mouse over the cell would.
        QString hint;
        if (CellHint(FCurrentHintCell, hint) && !hint.isEmpty())
            QToolTip::showText(FHintPos, hint, FView->viewport(), FView->visualRect(FCurrentHintCell));
    }
}

} // namespace Jorv::Controls
