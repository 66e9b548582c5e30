#pragma once

// The program's data grid: a table view over a window of a dataset's records. Its parts
// are split by subject:
//   DBGridDX.cpp          the grid, its view and its link: construction, options,
//                         rebuild requests, keys, mouse, scroll positions, deletion;
//   DBGridDXColumns.cpp   the columns from the fields, their widths, the sorting;
//   DBGridDXFiltering.cpp the filter handler, the filter row's texts, the dialogs'
//                         entry points;
//   DBGridDXFilter.h      the filter conditions and the filter text they make;
//   DBGridDXFilterRow.h   the filter row and the filter bar;
//   DBGridDXFilterDialogs.h the custom filter and the filter builder;
//   DBGridDXFormatRules.h the rules that colour cells, and their dialog;
//   DBGridDXColumnWidths.h the stored widths by field name;
//   DBGridDXModel.cpp     the record window the view reads, the row count the dataset
//                         knows, the span of records the model's rows stand for,
//                         moving the dataset as the view scrolls;
//   DBGridDXCellRules.cpp display texts, editor choice, the cell tests;
//   DBGridDXPainting.cpp  the cell painters (text with highlight, labels, pictures,
//                         check boxes, links) and the focus rectangle;
//   DBGridDXCells.h       the rules that need no grid (limits, ranges, hints);
//   DBGridDXSelection.h   the selected records as ranges, whatever span the view shows.

#include "Controls/DBGridDXCells.h"
#include "Controls/DBGridDXColumnWidths.h"
#include "Controls/DBGridDXFilter.h"
#include "Controls/DBGridDXSelection.h"
#include "System/Async.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Method.h"
#include "System/Platform/Variant.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QScrollBar;
class QStyledItemDelegate;
class QWheelEvent;

namespace Jorv::Controls {

class TJorvDBGridDX;
class TJorvGridDBTableView;
class TJorvGridFilterRow;
class TJorvGridFilterBar;
class TJorvFormatRules;

// The kinds of cell editor the grid chooses among per cell.
enum TJorvCellEditorKind : quint8 {
    ekText,
    ekNumEdit,
    ekNumBtnEdit,
    ekCurrency,
    ekBlobText,     // read only: BLOB texts the owner supplies, suspicious Booleans
    ekLink,         // a text cell that holds a link
    ekNullLabel,    // fixed text "(null)" (empty while ShowNullValues is off)
    ekBlobLabel,    // fixed text "(blob)"
    ekCheck,
    ekNullableCheck,
    ekFilterEdit,
    ekFilterLabel,
    ekJPEGImage,
    ekGIFImage,
    ekPNGImage,
    ekBMPImage,
    ekICOImage,
    ekTIFFImage,
    ekComboBox,     // a column's own list of choices; never one of the grid's shared kinds
};

// A reusable cell editor description; the grid owns one per kind, and a derived grid
// may adjust the one chosen for a cell (AdjustCellProperties).
struct TJorvCellProperties
{
    TJorvCellEditorKind Kind = ekText;
    bool ReadOnly = false;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The fixed text of a label editor.
    QString Text;
    // Pictures: drawn to the cell's size, keeping their proportions.
    bool Stretch = false;
    bool Proportional = true;
    // Numeric editors: a derived grid adds its button.
    bool HasButton = false;
    // Currency cells: the decimals shown; -1 leaves the text as the field gives it.
    int DecimalPlaces = -1;
    // Combo editors: the entries, whether only they may be chosen, the rows the list
    // shows, and who refills the entries each time the list drops down.
    QStringList Items;
    bool ItemsOnly = false;
    int DropDownRows = 8;
    std::function<void(QStringList &)> OnGetItems;
};

bool IsPictureEditor(TJorvCellEditorKind Kind);
bool IsLabelEditor(TJorvCellEditorKind Kind);

// One column of the user's sorting, in sort order.
struct TJorvSortColumn
{
    QString FieldName;
    bool Descending = false;
    bool operator==(const TJorvSortColumn &) const = default;
};

// One column of the view: a field of the dataset and the editor it has of its own.
struct TJorvGridColumn
{
    QPointer<System::TField> Field;
    QString Caption;
    TJorvCellProperties *Properties = nullptr; // Not owned: one of the grid's.
    bool Filtering = false;
};

// (Sender, Field, Value, NeedText, Text, Handled): the owner shows a BLOB value as text.
using TJorvGetBlobDisplayTextEvent =
    System::TMethod<QObject *, System::TField *, const System::Variant &, bool, QString &, bool &>;
// (Sender, Key): a key of the view; a handler that accepts the event swallows it.
using TJorvKeyEvent = System::TMethod<QObject *, QKeyEvent *>;

// The grid's own link to its data source: turns dataset events into column rebuilds
// and keeps the view's window in step with the dataset.
class TJorvtDataLink : public System::TDataLink
{
    Q_OBJECT
public:
    explicit TJorvtDataLink(TJorvDBGridDX *Grid) : FGrid(Grid) {}
    bool DisabledStateChangedPending() const { return FDisabledStateChanged; }

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int Distance) override;
    void RecordChanged(System::TField *Field) override;
    void DisabledStateChanged() override { FDisabledStateChanged = true; }
    void EditingChanged() override;

private:
    TJorvDBGridDX *FGrid;
    bool FDisabledStateChanged = false;
};

// The rows the view shows, read from the grid link's window of records: the dataset is
// never read whole, and its record count is asked only once it is known. Scrolling the
// view moves the dataset (its reads are windows of its own); the dataset's current
// record is the focused row.
//
// The model holds a span of at most RowSpan records, from RowOffset on: a view over
// every record of a large result would keep a header section per record (8 bytes each,
// hidden or not). Records, windows and the current row are counted by record number
// (from 0) throughout; only the model's own interface speaks in rows of the span.
class TJorvGridDBDataController : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int RowSpan = 65536;

    // The cell's editor kind, as an int; the picture bytes of a picture cell.
    static constexpr int EditorKindRole = Qt::UserRole + 1;
    static constexpr int PictureRole = Qt::UserRole + 2;
    static constexpr int ReadOnlyRole = Qt::UserRole + 3;
    static constexpr int CheckStateRole = Qt::UserRole + 4;

    explicit TJorvGridDBDataController(TJorvDBGridDX *Grid);

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;

    // Records known to exist: the dataset's count once it is exact, else the rows it
    // has read so far.
    int KnownRecordCount() const;
    // The count as of the model's last update, which the rows and the scroll bar follow.
    int KnownRecords() const { return FKnownRecords; }
    // The record number of the span's first row, and the conversions; a record outside
    // the span has a row outside [0, rowCount()).
    int RowOffset() const { return FRowOffset; }
    int RecordOfRow(int Row) const { return Row + FRowOffset; }
    int RowOfRecord(int Record) const { return Record - FRowOffset; }
    bool SpanHolds(int Record) const { return Record >= FRowOffset && Record < FRowOffset + FRowCount; }
    // The span's place that has Record in its middle, as far as the records reach.
    int SpanOffsetFor(int Record) const;
    // Puts the span's first row on the record; the rows' records change as in a sort.
    void MoveSpan(int Offset);
    // The dataset's record number (from 0) of the link's first window record.
    int WindowFirstRow() const { return FWindowFirst; }
    // Moves the dataset so that the link's window holds the rows Top to Top + Visible
    // - 1 and its current record is FocusRow (clamped into them); the focused row.
    int SyncWindow(int Top, int Visible, int FocusRow);
    // Runs Read with the dataset's active record on the record; false when the record is
    // not in the window.
    template <class Read>
    bool WithRecord(int Record, Read &&ReadRecord) const;
    // The dataset's current record, from 0; -1 without one. A record being inserted
    // stands where Insert put it (before the record that was current) or, appended,
    // after the last.
    int CurrentRow() const;
    static bool EditingRecord(System::TDataSet *DataSet);
    bool Syncing() const { return FSyncing; }
    // The model is changing its rows (inserting, removing, moving or rebuilding them).
    bool Reshaping() const { return FReshaping > 0; }

    // From the link.
    void DataSetReset();
    void DataSetChanged();
    void RecordChanged();
    void ColumnsChanged();

signals:
    // The known record count changed, whether the span's rows did or not.
    void KnownRecordsChanged();

private:
    void UpdateRowCount();
    void NoteWindow();
    // The records' rows within the span, as far as it holds them.
    void EmitRecordsChanged(int First, int Last);

    TJorvDBGridDX *FGrid;
    int FRowCount = 0;
    int FRowOffset = 0;
    int FKnownRecords = 0;
    int FWindowFirst = 0;
    bool FSyncing = false;
    int FReshaping = 0;
};

// The column header; with the filter row shown it is taller by the row, which lies
// under the captions.
class TJorvGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TJorvGridHeader(QWidget *Parent);
    int FilterRowHeight() const { return FFilterRowHeight; }
    void SetFilterRowHeight(int Value);
    // Captions wrap at blanks and the header grows to the tallest.
    bool WrapCaptions() const { return FWrapCaptions; }
    void SetWrapCaptions(bool Value);
    QSize sizeHint() const override;

signals:
    void FilterRowMoved();

protected:
    void paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    int FFilterRowHeight = 0;
    bool FWrapCaptions = false;
};

// The grid's only view.
class TJorvGridDBTableView : public QTableView
{
    Q_OBJECT
public:
    explicit TJorvGridDBTableView(TJorvDBGridDX *Grid);

    // The rows the viewport shows (the last may be partly visible); at least 1.
    int VisibleRows() const;
    // The record number of the top row, and of the focused row (-1 without one).
    int TopRow() const;
    int FocusedRecord() const;
    // The scroll bar the user sees: by record number over every record known. The
    // view's own bar, hidden, scrolls within the model's span.
    QScrollBar *RecordScrollBar() const { return FRecordBar; }
    // Shows the record as the top row (as far as the records below fill the view); the
    // span moves along when the record is not well inside it.
    void ScrollToRecord(int Top);
    // The model index of a record's cell; invalid outside the span.
    QModelIndex IndexOfRecord(int Record, int Column) const;
    // The model row of the top row.
    int TopViewRow() const;
    // The records known, which the record bar spans.
    int RecordCount() const;
    // The record bar takes the view's own bar's range, page and (with Place) place.
    void UpdateRecordBar(bool Place = true);
    QAbstractItemDelegate *itemDelegateForIndex(const QModelIndex &Index) const override;
    // The option a cell is measured with. It holds only the view's font, palette and
    // state, so that one serves every cell of a measuring pass.
    QStyleOptionViewItem CellOption() const;
    // What sizeHintForIndex gives for the height, measured with Option.
    int CellHeightHint(const QModelIndex &Index, const QStyleOptionViewItem &Option) const;
    // Brings the window and the dataset in step with what the view shows.
    void SyncWithDataSet();
    // Puts the focus on the dataset's current record without moving the dataset.
    void FollowDataSet();
    // After the model was reset: shows Top as the top row again (or, below 0, wherever
    // the dataset's current record is seen) and focuses that record in the column,
    // then brings the window in step.
    void KeepPlace(int Top, int Column = 0);
    // The view hears the editors of a cell painter it did not get through
    // setItemDelegate.
    void AdoptCellPainter(QAbstractItemDelegate *Painter);
    // The width the shown rows of the column need.
    int ShownContentWidth(int Column) const { return sizeHintForColumn(Column); }
    // The filter row sits in the header's lower part.
    void SetFilterRowShown(bool Value);

protected:
    void scrollContentsBy(int Dx, int Dy) override;
    void wheelEvent(QWheelEvent *Event) override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
    void closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint) override;
    // A selection that grows from its anchor (Shift) reaches it by record number, also
    // when the span no longer holds the anchor's row.
    void setSelection(const QRect &Rect, QItemSelectionModel::SelectionFlags Command) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &Index,
                                                         const QEvent *Event = nullptr) const override;

public:
    // Every record known, not only the span's rows.
    void selectAll() override;
    // The record a Shift selection grows from; -1 for none yet.
    int AnchorRecord() const { return FAnchorRecord; }

private:
    // Keys of an open cell editor; true when swallowed.
    bool EditorKeyDown(QWidget *Editor, QKeyEvent *Event);
    // Whether a top row at the record lies too near an end of the span that more
    // records follow, so that keys and wheel could reach beyond it.
    bool SpanNeedsMove(int Top) const;
    // Moves the span onto the record, keeping the top row by record number; false when
    // the span stays.
    bool PlaceSpan(int Record);
    void QueueSpanCheck();

    TJorvDBGridDX *FGrid;
    QScrollBar *FRecordBar = nullptr;
    bool FFollowing = false;
    bool FMirroring = false;
    bool FSpanCheckQueued = false;
    int FAnchorRecord = -1;
    // The column focused last: a reset of the model, which loses the focus, puts it
    // back in that column.
    int FLastColumn = 0;
    int FocusColumn() const;
};

class TJorvDBGridDX : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool AlternateRowColor READ AlternateRowColor WRITE SetAlternateRowColor)
    Q_PROPERTY(QColor OddRowColor READ OddRowColor WRITE SetOddRowColor)
    Q_PROPERTY(QColor EvenRowColor READ EvenRowColor WRITE SetEvenRowColor)
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(bool DynamicColumns READ DynamicColumns WRITE SetDynamicColumns)
    Q_PROPERTY(bool AdjustColumnByText READ AdjustColumnByText WRITE SetAdjustColumnByText)
    Q_PROPERTY(QString OrderClause READ OrderClause)
    Q_PROPERTY(bool RecordEditorOnDblClick READ RecordEditorOnDblClick WRITE SetRecordEditorOnDblClick)
    Q_PROPERTY(Jorv::System::TField *SelectedField READ SelectedField WRITE SetSelectedField)
    Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
    Q_PROPERTY(bool CellAutoHeight READ CellAutoHeight WRITE SetCellAutoHeight)
    Q_PROPERTY(bool WrapHeaders READ WrapHeaders WRITE SetWrapHeaders)
    Q_PROPERTY(int MaxDisplayTextLength READ MaxDisplayTextLength WRITE SetMaxDisplayTextLength)
    Q_PROPERTY(int MaxCellLines READ MaxCellLines WRITE SetMaxCellLines)
    Q_PROPERTY(bool ShowCellHints READ ShowCellHints WRITE SetShowCellHints)
    Q_PROPERTY(bool Sorting READ Sorting WRITE SetSorting)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnDblClick READ OnDblClick WRITE SetOnDblClick)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int StretchColumn READ StretchColumn WRITE SetStretchColumn)
    Q_PROPERTY(bool ShowFilter READ ShowFilter WRITE SetShowFilter)
    Q_PROPERTY(bool HighlightSuspiciousValues READ HighlightSuspiciousValues WRITE SetHighlightSuspiciousValues)
    Q_PROPERTY(QString HighlightText READ HighlightText)
    Q_PROPERTY(Jorv::Controls::TJorvGetBlobDisplayTextEvent OnGetBlobDisplayText
                   READ OnGetBlobDisplayText WRITE SetOnGetBlobDisplayText)
    Q_PROPERTY(bool ShowNullValues READ ShowNullValues WRITE SetShowNullValues)
    Q_PROPERTY(bool ShowHyperlinks READ ShowHyperlinks WRITE SetShowHyperlinks)
    Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
    Q_PROPERTY(Jorv::Controls::TJorvKeyEvent OnKeyDown READ OnKeyDown WRITE SetOnKeyDown)
    Q_PROPERTY(Jorv::Controls::TJorvKeyEvent OnKeyPress READ OnKeyPress WRITE SetOnKeyPress)
    Q_PROPERTY(Jorv::Controls::TJorvKeyEvent OnKeyUp READ OnKeyUp WRITE SetOnKeyUp)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnSelectedFieldChange READ OnSelectedFieldChange
                   WRITE SetOnSelectedFieldChange)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)

public:
    Q_INVOKABLE explicit TJorvDBGridDX(QWidget *AOwner = nullptr);
    ~TJorvDBGridDX() override;

    // ---- published options
    bool AlternateRowColor() const { return FAlternateRowColor; }
    void SetAlternateRowColor(bool Value);
    QColor OddRowColor() const { return FOddRowColor; }
    void SetOddRowColor(const QColor &Value);
    QColor EvenRowColor() const { return FEvenRowColor; }
    void SetEvenRowColor(const QColor &Value);
    System::TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(System::TDataSource *Value);
    bool DynamicColumns() const { return FDynamicColumns; }
    void SetDynamicColumns(bool Value) { FDynamicColumns = Value; }
    bool AdjustColumnByText() const { return FAdjustColumnByText; }
    void SetAdjustColumnByText(bool Value) { FAdjustColumnByText = Value; }
    // "order by [A] DESC, [B]" from the sorted columns; empty without any.
    QString OrderClause() const;
    bool RecordEditorOnDblClick() const { return FRecordEditorOnDblClick; }
    void SetRecordEditorOnDblClick(bool Value) { FRecordEditorOnDblClick = Value; }
    // Reading first takes the field of the focused column.
    System::TField *SelectedField();
    void SetSelectedField(System::TField *Value);
    bool CellSelect() const { return FCellSelect; }
    void SetCellSelect(bool Value);
    bool CellAutoHeight() const { return FCellAutoHeight; }
    void SetCellAutoHeight(bool Value);
    bool WrapHeaders() const { return FWrapHeaders; }
    // Header widths then count words; the columns are built again.
    void SetWrapHeaders(bool Value);
    int MaxDisplayTextLength() const { return FMaxDisplayTextLength; }
    void SetMaxDisplayTextLength(int Value);
    int MaxCellLines() const { return FMaxCellLines; }
    void SetMaxCellLines(int Value);
    bool ShowCellHints() const { return FShowCellHints; }
    void SetShowCellHints(bool Value);
    bool Sorting() const { return FSorting; }
    void SetSorting(bool Value);
    System::TNotifyEvent OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(const System::TNotifyEvent &Value) { FOnDblClick = Value; }
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    int StretchColumn() const { return FStretchColumn; }
    void SetStretchColumn(int Value) { FStretchColumn = Value; }
    bool ShowFilter() const { return FShowFilter; }
    void SetShowFilter(bool Value);
    bool HighlightSuspiciousValues() const { return FHighlightSuspiciousValues; }
    void SetHighlightSuspiciousValues(bool Value);
    const QString &HighlightText() const { return FHighlightText; }
    TJorvGetBlobDisplayTextEvent OnGetBlobDisplayText() const { return FOnGetBlobDisplayText; }
    void SetOnGetBlobDisplayText(const TJorvGetBlobDisplayTextEvent &Value) { FOnGetBlobDisplayText = Value; }
    bool ShowNullValues() const { return FShowNullValues; }
    void SetShowNullValues(bool Value);
    bool ShowHyperlinks() const { return FShowHyperlinks; }
    void SetShowHyperlinks(bool Value);
    bool ImmediateEditor() const;
    void SetImmediateEditor(bool Value);
    TJorvKeyEvent OnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(const TJorvKeyEvent &Value) { FOnKeyDown = Value; }
    TJorvKeyEvent OnKeyPress() const { return FOnKeyPress; }
    void SetOnKeyPress(const TJorvKeyEvent &Value) { FOnKeyPress = Value; }
    TJorvKeyEvent OnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(const TJorvKeyEvent &Value) { FOnKeyUp = Value; }
    System::TNotifyEvent OnSelectedFieldChange() const { return FOnSelectedFieldChange; }
    void SetOnSelectedFieldChange(const System::TNotifyEvent &Value) { FOnSelectedFieldChange = Value; }
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool Value);
    // The view fits every column into its width.
    bool ColumnAutoWidth() const;
    void SetColumnAutoWidth(bool Value);

    // ---- column widths
    const TColumnWidths &ColWidths() const { return FColWidths; }
    // NUL, name, NUL, display name, NUL, type, NUL, size for every visible field.
    static QString VisibleFieldsSignature(System::TDataSet *DataSet);
    // Widens the column's stored width to the text (the cell's final text when
    // FinalText); a wider width is applied 100 ms later, once for many calls.
    void MeasureColumn(int Column, const QString &Text, bool FinalText);
    // The pixels a cell and a header need around their text.
    int CellAllowance() const;
    int HeaderAllowance() const;
    int MaxColumnWidth() const;
    int WidestCharWidth() const { return FWidestCharWidth; }
    int StretchNaturalWidth() const { return FStretchNaturalWidth; }

    // ---- filtering
    TJorvFilterCriteria &FilterCriteria() { return FFilterCriteria; }
    const TJorvFilterCriteria &FilterCriteria() const { return FFilterCriteria; }
    // The column's editor of the filter row took Text; Entry when it is one of the
    // list's entries ("(Empty)", "(Null)" and the others), else a value to equal.
    void ApplyFilterRowText(int Column, const QString &Text, bool Entry);
    void ShowCustomFilterDialog(int Column);
    void ShowFilterBuilder();
    void ClearFilter();
    void SetFilterActive(bool Value);
    TJorvGridFilterRow *FilterRow() const { return FFilterRow; }
    TJorvGridFilterBar *FilterBar() const { return FFilterBar; }
    // The criteria changed: the dataset filters by their text.
    void FilterChanged();

    // ---- sorting
    const std::vector<TJorvSortColumn> &SortedColumns() const { return FSortedColumns; }
    // A header click: without Add the column becomes the only sorted one; a column that
    // already sorts turns round (ascending, then descending). Raises OnSortingChanged.
    void SortByColumn(int Column, bool Add);
    // Sets the sorting and raises OnSortingChanged.
    void SetSortedColumns(const std::vector<TJorvSortColumn> &Value);
    // Forgets the sorting and its indicators, without raising OnSortingChanged.
    void ClearSorting();
    // The user changed the sorting; the owner hands it to the dataset (ApplyGridSortOrder).
    System::TNotifyEvent OnSortingChanged() const { return FOnSortingChanged; }
    void SetOnSortingChanged(const System::TNotifyEvent &Value) { FOnSortingChanged = Value; }

    // ---- public operations
    // Forgets every selected record, the ones outside the view's span too.
    void ClearSelection();
    int GetSelectedCount() const;
    int VisibleRowCount() const;
    // With Confirm as the Delete key does (asking first); without, at once.
    void DeleteSelected(bool Confirm);
    void EnableEditing(bool Value);
    bool IsFilterRowFocused() const;
    // The rules that colour the cells, in their dialog.
    void ShowCustomFormatDialog();
    TJorvFormatRules &FormatRules() { return *FFormatRules; }
    // The text a BLOB-type field's current value shows.
    QString BlobCellText(System::TField *Field);
    // A currency number as its cell's editor shows it (its decimals), else Text.
    QString CurrencyCellText(int Column, const System::Variant &Value, const QString &Text);
    int SaveScrollPosition() const;
    void RestoreScrollPosition(int ASaved);
    void RelayoutForDisplayLimits();
    void SetHighlight(const QString &Text, bool MatchCase, bool WholeWords, bool Regex);
    // Runs a width application that is still waiting for the event loop.
    void ProcessMessageLoop();
    virtual void EditRecord() {}

    // ---- the view and its cells
    TJorvGridDBTableView *View() const { return FView; }
    TJorvGridDBDataController *DataController() const { return FController; }
    TJorvGridSelectionModel *Selection() const { return FSelection; }
    // The selected records; with none selected, none (not the current one).
    TJorvRecordRanges SelectedRecords() const;
    TJorvtDataLink *DataLink() const { return FDataLink.get(); }
    const std::vector<TJorvGridColumn> &Columns() const { return FColumns; }
    int EffectiveMaxDisplayTextLength() const;
    int EffectiveMaxCellLines() const;
    // The cell's text and editor, with the dataset's active record on the cell's row.
    QString CellDisplayText(int Column, bool FilterRow = false);
    // The cell's value and text as the dataset holds them.
    System::Variant CellValue(System::TField *Field);
    QString CellText(System::TField *Field);
    TJorvCellProperties *CellProperties(int Column, bool FilterRow = false, bool NewItemRow = false);
    TJorvCellProperties *EditorProperties(TJorvCellEditorKind Kind) const;
    bool CellIsSuspicious(int Column);
    THighlightRanges CellHighlightRanges(const QString &Text) const;
    QColor HighlightColor() const;
    // The colours of a cell whose stored value does not fit its column.
    void SuspiciousColors(QColor &Text, QColor &Background) const;
    // The link a click on the cell's text opens, through the safe-open routine.
    void OpenCellLink(const QString &Text);
    // Whether the dataset behind the grid can be read now.
    System::TDataSet *ActiveDataSet() const;
    // An error of the dataset while the grid wrote to it: shown, and the row read again.
    void ShowDataError(const QString &Message);
    // Tests put their own in place of the message dialog; empty puts it back.
    using TDataErrorHandler = std::function<void(const QString &)>;
    static void SetDataErrorHandler(TDataErrorHandler Handler);

    // ---- the process-wide display limits
    static int DefaultMaxDisplayTextLength();
    static int DefaultMaxCellLines();
    static void SetDefaultMaxDisplayTextLength(int Value);
    static void SetDefaultMaxCellLines(int Value);

    // ---- the new virtual operations, in the order derived grids rely on
    virtual void DoDblClick();
    virtual void AdjustCellProperties(const TJorvGridColumn &Column, TJorvCellProperties *&Properties);
    virtual void RebuildColumns();
    virtual void InitColumns();
    virtual void InitColumn(TJorvGridColumn &Column);
    virtual bool ColumnHasButton(const TJorvGridColumn &Column);
    virtual void InitView();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    // Runs a pass that only reads the rows with the dataset's controls disabled (a
    // copy): enabling them again then rebuilds nothing, so the selection stays.
    void ReadRows(const std::function<void()> &Pass);

private:
    friend class TJorvtDataLink;
    friend class TJorvGridDBTableView;

    // The columns from the dataset's visible fields.
    void BuildColumns();
    void ShowSortIndicators();
    void ForgetSortingTheDataSetDropped();
    void ApplyRowStyles();
    void ApplyEditTriggers();
    void ApplyColumnWidths();
    void QueueColumnWidths();
    void ComputeStretchWidth();
    void MeasureOverheads();
    void MeasureCurrentRecord();
    void ScanFirstRows();
    QString MeasuringText(System::TField *Field);
    QString ScanningText(System::TField *Field, bool &OwnerText);
    int HeaderWidth(const QString &Caption) const;
    void UpdateSelectedField();
    void UpdateRowHeights();
    // The dataset's active record is on the cell's row.
    bool HoldsBinaryValue(System::TField *Field);
    bool CellIsSuspiciousUnconditionally(System::TField *Field);
    bool CellHoldsLink(System::TField *Field);
    bool NoDataForField(System::TField *Field);
    bool OwnerShowsBlobAsText(System::TField *Field, const System::Variant &Value, QString *Text);
    TJorvCellProperties *PictureProperties(System::TField *Field, const System::Variant &Value);
    void HintTimerFired();
    bool CellHint(const QModelIndex &Index, QString &Hint);

    std::shared_ptr<System::IAsync> FAsync;
    std::unique_ptr<TJorvtDataLink> FDataLink;
    QPointer<System::TDataSource> FDataSource;
    TJorvGridDBTableView *FView = nullptr;
    TJorvGridDBDataController *FController = nullptr;
    TJorvGridSelectionModel *FSelection = nullptr; // Owned, as a child.
    std::vector<TJorvGridColumn> FColumns;
    std::vector<std::unique_ptr<TJorvCellProperties>> FEditors;
    std::vector<std::unique_ptr<QStyledItemDelegate>> FDelegates;
    QPointer<System::TField> FSelectedField;
    // The field of the column focused last: a rebuild of the fields and columns puts
    // the focus back in its column.
    QString FLastSelectedFieldName;
    bool FFiltering = false;
    bool FAdjustingColumns = false;
    // Column builds so far, and their number when a rebuild was last asked for: a queued
    // rebuild that a build has overtaken would only scan the same rows again.
    quint64 FColumnBuilds = 0;
    quint64 FColumnBuildsAtRequest = 0;
    bool FReadingRows = false;
    TColumnWidths FColWidths;
    QString FFieldsSignature;
    bool FWidthApplyPending = false;
    QTimer FWidthTimer;
    int FWidestCharWidth = 0;
    int FCellTextOverhead = 0;
    int FCellEditOverhead = 0;
    int FHeaderTextOverhead = 0;
    int FStretchNaturalWidth = 0;
    bool FDestroying = false;
    bool FAlternateRowColor = false;
    QColor FOddRowColor;
    QColor FEvenRowColor;
    bool FDynamicColumns = true;
    bool FAdjustColumnByText = false;
    TJorvFilterCriteria FFilterCriteria;
    TJorvGridFilterRow *FFilterRow = nullptr; // Owned by the view.
    TJorvGridFilterBar *FFilterBar = nullptr; // Owned, as a child.
    bool FLabellingFilterValues = false;
    std::unique_ptr<TJorvFormatRules> FFormatRules;
    std::vector<TJorvSortColumn> FSortedColumns;
    System::TNotifyEvent FOnSortingChanged;
    bool FRecordEditorOnDblClick = false;
    bool FCellSelect = false;
    bool FCellAutoHeight = false;
    bool FWrapHeaders = false;
    int FMaxDisplayTextLength = -1;
    int FMaxCellLines = -1;
    bool FShowCellHints = false;
    bool FSorting = false;
    System::TNotifyEvent FOnDblClick;
    int FStretchColumn = -1;
    bool FShowFilter = false;
    bool FHighlightSuspiciousValues = true;
    QString FHighlightText;
    bool FHighlightMatchCase = false;
    bool FHighlightWholeWords = false;
    bool FHighlightRegex = false;
    TJorvGetBlobDisplayTextEvent FOnGetBlobDisplayText;
    bool FShowNullValues = true;
    bool FShowHyperlinks = false;
    bool FShowImages = true;
    bool FReadOnly = false;
    bool FImmediateEditor = true;
    TJorvKeyEvent FOnKeyDown;
    TJorvKeyEvent FOnKeyPress;
    TJorvKeyEvent FOnKeyUp;
    System::TNotifyEvent FOnSelectedFieldChange;
    // Hints.
    QTimer FHintTimer;
    bool FIsHintDataReady = false;
    QString FLastHintText;
    QPersistentModelIndex FCurrentHintCell;
    QPersistentModelIndex FLastHintCell;
    QPoint FHintPos;
};

template <class Read>
bool TJorvGridDBDataController::WithRecord(int Record, Read &&ReadRecord) const
{
    System::TDataLink *link = FGrid->DataLink();
    const int index = Record - FWindowFirst;
    if (!link->Active() || index < 0 || index >= link->RecordCount())
        return false;
    const int saved = link->ActiveRecord();
    link->SetActiveRecord(index);
    try {
        ReadRecord();
    } catch (...) {
        link->SetActiveRecord(saved);
        throw;
    }
    link->SetActiveRecord(saved);
    return true;
}

} // namespace Jorv::Controls
