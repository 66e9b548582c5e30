// The grid's columns from the dataset's fields: when they are rebuilt, how wide they
// are, and the user's sorting as an ORDER BY clause.
#include "Controls/DBGridDX.h"

#include "Controls/DBGridDXFilterRow.h"

#include "Data/SQLite3/SQLDataSet.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <climits>

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

namespace {

constexpr int MinColumnWidth = 24;
constexpr int MaxColumnWidthInW = 50;
constexpr int MinBlobColumnWidthInW = 5;
constexpr int MaxOverhead = 64;
// Rows measured when the columns are built: the first 49.
constexpr int ScannedRowsEnd = 50;

bool IsBlobOrGraphic(TField *Field)
{
    return Field->DataType() == System::ftBlob || Field->DataType() == System::ftGraphic;
}

bool IsMemo(TField *Field)
{
    return Field->DataType() == System::ftMemo || Field->DataType() == System::ftWideMemo;
}

QString LongestLine(const QString &Text, const QFontMetrics &Metrics, int *Width)
{
    // A single line is its own longest line: measured only when its width is asked for.
    if (!Text.contains(u'\r') && !Text.contains(u'\n')) {
        if (Width)
            *Width = Metrics.horizontalAdvance(Text);
        return Text;
    }
    QString longest;
    int widest = 0;
    // Each CR and each LF ends a line.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= Text.size(); ++i) {
        if (i < Text.size() && Text[i] != u'\r' && Text[i] != u'\n')
            continue;
        const QString line = Text.mid(start, i - start);
        const int width = Metrics.horizontalAdvance(line);
        if (width > widest || longest.isEmpty())
            widest = width, longest = line;
        start = i + 1;
    }
    if (Width)
        *Width = widest;
    return longest;
}

} // namespace

// ---- building

QString TJorvDBGridDX::VisibleFieldsSignature(TDataSet *DataSet)
{
    QString signature;
    if (!DataSet || !DataSet->Active())
        return signature;
    const QChar nul(0);
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields()[i];
        if (!field->Visible())
            continue;
        signature += nul + field->FieldName() + nul + field->DisplayName() + nul
                     + QString::number(int(field->DataType())) + nul + QString::number(field->Size());
    }
    return signature;
}

void TJorvDBGridDX::BuildColumns()
{
    TDataSet *dataSet = ActiveDataSet();
    if (FDestroying || FAdjustingColumns
        || (dataSet && (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert)))
        return;
    FAdjustingColumns = true;
    ++FColumnBuilds;
    auto done = qScopeGuard([this] { FAdjustingColumns = false; });
    // The model's reset below and the scan of the first rows would leave the view and
    // the dataset on the top row: the place is kept by record number and top row.
    // A view without columns (the dataset was closed under it) has no top row to keep.
    const int keptRecNo = dataSet && dataSet->Active() && !dataSet->IsEmpty() ? dataSet->RecNo() : -1;
    const int keptTop = FColumns.empty() ? -1 : FView->TopRow();
    // The focused cell stays in its field's column, wherever the build puts that.
    const QString keptField = FSelectedField ? FSelectedField->FieldName() : FLastSelectedFieldName;
    FView->setUpdatesEnabled(false);
    auto updates = qScopeGuard([this] { FView->setUpdatesEnabled(true); });
    ClearSelection();
    FWidestCharWidth = FView->fontMetrics().horizontalAdvance(u'W');
    MeasureOverheads();

    for (size_t i = 0; i < FColumns.size(); ++i) {
        const QString name = FColumns[i].Field ? FColumns[i].Field->FieldName() : QString();
        FColWidths.SetWidthsByName(name, int(i) == FStretchColumn ? 0 : FView->columnWidth(int(i)));
    }
    FColWidths.Updated = true;

    std::vector<TField *> visible;
    if (dataSet)
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (dataSet->Fields()[i]->Visible())
                visible.push_back(dataSet->Fields()[i]);
    const QString signature = VisibleFieldsSignature(dataSet);
    // Columns dropped while the dataset was closed come back for the same fields.
    const bool changed = signature != FFieldsSignature
                         || (!FColumns.empty() && FColumns.size() != visible.size());
    FFieldsSignature = signature;
    if (changed)
        FColumns.clear();
    else
        for (size_t i = 0; i < FColumns.size(); ++i)
            FColumns[i].Field = visible[i]; // a reopen made new field objects

    const bool created = FDynamicColumns && FColumns.empty() && dataSet;
    if (created) {
        for (TField *field : visible) {
            TJorvGridColumn column;
            column.Field = field;
            column.Caption = field->DisplayLabel();
            FColumns.push_back(column);
        }
    }
    InitColumns();
    // The view reads its columns afresh; kept columns keep their widths, new ones start
    // narrow and grow to what they hold.
    FController->ColumnsChanged();
    for (int i = 0; i < int(FColumns.size()); ++i) {
        const int stored = created || !FColumns[size_t(i)].Field
                               ? 0 : FColWidths.GetWidthsByName(FColumns[size_t(i)].Field->FieldName());
        FView->setColumnWidth(i, stored > 0 ? stored : 8);
    }
    if (created || changed)
        FFilterRow->RebuildEditors();
    if (!changed)
        ForgetSortingTheDataSetDropped();
    else
        FSortedColumns.clear();
    ShowSortIndicators();

    if (dataSet && !FColumns.empty()) {
        if (changed)
            FColWidths.Clear();
        if (!ColumnAutoWidth()) {
            MeasureCurrentRecord();
            ScanFirstRows();
        }
        if (FStretchColumn >= 0 && FStretchColumn < int(FColumns.size()) && FColumns[size_t(FStretchColumn)].Field)
            FStretchNaturalWidth = FColWidths.GetWidthsByName(FColumns[size_t(FStretchColumn)].Field->FieldName());
        FColWidths.Updated = true;
        ApplyColumnWidths();
    }
    if (keptRecNo > 0 && dataSet->Active() && dataSet->State() == System::dsBrowse
        && dataSet->RecNo() != keptRecNo) {
        try {
            dataSet->MoveBy(keptRecNo - dataSet->RecNo());
        } catch (const std::exception &) {
            // The row cannot be read again: the grid stays where the scan left it.
        }
    }
    updates.dismiss();
    FView->setUpdatesEnabled(true);
    done.dismiss();
    FAdjustingColumns = false;
    // A reset view stands on its top row: synced as it stands it would move the dataset
    // there, so the view follows the dataset instead.
    int keptColumn = 0;
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Field && !keptField.isEmpty() && FColumns[i].Field->FieldName() == keptField)
            keptColumn = int(i);
    FView->KeepPlace(keptRecNo > 0 ? keptTop : -1, keptColumn);
}

void TJorvDBGridDX::MeasureOverheads()
{
    // What the cell painter and the header draw around a text, from the style: the
    // painter keeps a focus frame margin on both sides, the header its margins and the
    // room of a sort arrow.
    QStyle *style = FView->style();
    const int focus = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FView) + 1;
    const int cell = 2 * focus;
    const int header = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, FView->horizontalHeader())
                       + style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, FView->horizontalHeader());
    if (cell >= 0 && cell <= MaxOverhead)
        FCellTextOverhead = std::max(FCellTextOverhead, cell);
    if (header >= 0 && header <= MaxOverhead)
        FHeaderTextOverhead = std::max(FHeaderTextOverhead, header);
}

int TJorvDBGridDX::CellAllowance() const
{
    const int text = std::max(FCellTextOverhead, 8) + 4;
    return std::max(text, FCellEditOverhead) + 8;
}

int TJorvDBGridDX::HeaderAllowance() const
{
    const int text = std::max(FCellTextOverhead, 8) + 4;
    return FHeaderTextOverhead > 0 ? std::max(text, FHeaderTextOverhead) : text + 16;
}

int TJorvDBGridDX::MaxColumnWidth() const
{
    return FWidestCharWidth > 0 ? MaxColumnWidthInW * FWidestCharWidth : INT_MAX;
}

int TJorvDBGridDX::HeaderWidth(const QString &Caption) const
{
    const QFontMetrics metrics = FView->horizontalHeader()->fontMetrics();
    if (!FWrapHeaders)
        return metrics.horizontalAdvance(Caption);
    int widest = 0;
    for (const QString &word : Caption.split(u' '))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

QString TJorvDBGridDX::MeasuringText(TField *Field)
{
    if (!Field)
        return {};
    QString text;
    if (OwnerShowsBlobAsText(Field, CellValue(Field), &text))
        return text;
    if (auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(Field->DataSet()))
        return sql->GetActualDisplayValue(Field);
    switch (Field->DataType()) {
    case System::ftDate:
    case System::ftTime:
    case System::ftDateTime:
    case System::ftMemo:
    case System::ftWideMemo: return Field->AsString();
    default: return Field->DisplayText();
    }
}

QString TJorvDBGridDX::ScanningText(TField *Field, bool &OwnerText)
{
    QString text;
    OwnerText = OwnerShowsBlobAsText(Field, CellValue(Field), &text);
    if (OwnerText)
        return text;
    const QString nullText = EditorProperties(ekNullLabel)->Text;
    if (!Field->IsBlob() && Field->IsNull() && !nullText.isEmpty())
        return nullText;
    if (auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(Field->DataSet()))
        return sql->GetActualDisplayValue(Field);
    return Field->AsString();
}

void TJorvDBGridDX::MeasureCurrentRecord()
{
    const QFontMetrics metrics = FView->fontMetrics();
    for (const TJorvGridColumn &column : FColumns) {
        TField *field = column.Field;
        if (!field)
            continue;
        int textWidth = 0;
        LongestLine(MeasuringText(field), metrics, &textWidth);
        int width = std::max(textWidth + CellAllowance(), HeaderWidth(field->DisplayName()) + HeaderAllowance());
        if (IsBlobOrGraphic(field))
            width = std::max(width, MinBlobColumnWidthInW * FWidestCharWidth);
        width = std::min(width, MaxColumnWidth());
        FColWidths.UpdateWidth(field->FieldName(), width);
    }
}

void TJorvDBGridDX::ScanFirstRows()
{
    TDataSet *dataSet = ActiveDataSet();
    if (!dataSet)
        return;
    dataSet->DisableControls();
    const System::TBookmark saved = dataSet->GetBookmark();
    auto restore = qScopeGuard([&] {
        if (!saved.isEmpty() && dataSet->BookmarkValid(saved))
            dataSet->GotoBookmark(saved);
        dataSet->EnableControls();
    });
    dataSet->First();
    // Counted here: a filtered dataset numbers its records by the unfiltered rows.
    for (int recNo = 1; !dataSet->Eof() && recNo < ScannedRowsEnd; ++recNo) {
        for (int i = 0; i < int(FColumns.size()); ++i) {
            TField *field = FColumns[size_t(i)].Field;
            if (!field)
                continue;
            bool ownerText = false;
            const QString text = ScanningText(field, ownerText);
            MeasureColumn(i, text, ownerText);
        }
        dataSet->Next();
    }
}

void TJorvDBGridDX::MeasureColumn(int Column, const QString &Text, bool FinalText)
{
    if (ColumnAutoWidth() || Column < 0 || Column >= int(FColumns.size()) || !FColumns[size_t(Column)].Field)
        return;
    TField *field = FColumns[size_t(Column)].Field;
    QString text = Text;
    if (!FinalText) {
        if ((field->IsBlob() && !IsMemo(field)) || field->DataType() == System::ftBoolean)
            return;
        if (field->DataType() == System::ftCurrency)
            text = u'$' + text;
    }
    const QFontMetrics metrics = FView->fontMetrics();
    int textWidth = -1;
    const QString longest = LongestLine(text, metrics, FWidestCharWidth > 0 ? nullptr : &textWidth);
    const bool stretch = Column == FStretchColumn;
    const int current = FView->columnWidth(Column);
    // Most columns are wide enough already; a guess from the length spares measuring.
    // The width the column has reached in this build counts as well: while the first
    // rows are scanned, the view's columns keep their old widths.
    if (FWidestCharWidth > 0) {
        const int estimate = int(std::max(longest.size(), field->DisplayName().size())) * FWidestCharWidth
                             + std::max(CellAllowance(), HeaderAllowance());
        const int reached = stretch ? current : std::max(current, FColWidths.GetWidthsByName(field->FieldName()));
        if (reached >= estimate) {
            if (!stretch)
                FColWidths.UpdateWidth(field->FieldName(), current);
            return;
        }
        textWidth = metrics.horizontalAdvance(longest);
    }
    int width = std::max(textWidth + CellAllowance(), HeaderWidth(field->DisplayName()) + HeaderAllowance());
    width = std::max(MinColumnWidth, std::min(width, MaxColumnWidth()));
    if (width < current && !stretch)
        width = current;
    FColWidths.UpdateWidth(field->FieldName(), width);
    if (FColWidths.Updated && !FWidthApplyPending && !FAdjustingColumns) {
        FWidthApplyPending = true;
        FWidthTimer.start();
    }
}

// ---- applying

void TJorvDBGridDX::QueueColumnWidths()
{
    FColWidths.Updated = true;
    if (!FWidthApplyPending) {
        FWidthApplyPending = true;
        FWidthTimer.start();
    }
}

void TJorvDBGridDX::ApplyColumnWidths()
{
    if (!FColWidths.Updated || FColumns.empty())
        return;
    ComputeStretchWidth();
    FView->setUpdatesEnabled(false);
    for (int i = 0; i < int(FColumns.size()); ++i) {
        const QString name = FColumns[size_t(i)].Field ? FColumns[size_t(i)].Field->FieldName() : QString();
        const int width = FColWidths.GetWidthsByName(name);
        if (width > 0)
            FView->setColumnWidth(i, width);
    }
    FView->setUpdatesEnabled(true);
    FColWidths.Updated = false;
}

void TJorvDBGridDX::ComputeStretchWidth()
{
    const int clientWidth = FView->width() - 2 * FView->frameWidth();
    if (FStretchColumn < 0 || FStretchColumn >= int(FColumns.size()) || clientWidth <= 0)
        return;
    int used = FView->verticalHeader()->isVisible() ? FView->verticalHeader()->width() : 0;
    for (int i = 0; i < int(FColumns.size()); ++i) {
        if (i == FStretchColumn || FView->isColumnHidden(i))
            continue;
        const int width = FColumns[size_t(i)].Field
                              ? FColWidths.GetWidthsByName(FColumns[size_t(i)].Field->FieldName()) : 0;
        if (width <= 0)
            return;
        used += width;
    }
    TField *field = FColumns[size_t(FStretchColumn)].Field;
    if (!field)
        return;
    const int natural = std::min(FStretchNaturalWidth, clientWidth / 3);
    if (clientWidth - used > natural)
        FColWidths.SetWidthsByName(field->FieldName(), clientWidth - used);
    else if (natural > 0)
        FColWidths.SetWidthsByName(field->FieldName(), natural);
}

void TJorvDBGridDX::ProcessMessageLoop()
{
    if (FWidthApplyPending) {
        FWidthTimer.stop();
        FWidthApplyPending = false;
        ApplyColumnWidths();
    }
}

void TJorvDBGridDX::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (FStretchColumn >= 0 && !FColumns.empty()) {
        FColWidths.Updated = true;
        ApplyColumnWidths();
    }
}

void TJorvDBGridDX::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) {
        FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 6);
        FWidestCharWidth = 0;
        RebuildColumns();
    }
}

void TJorvDBGridDX::SetWrapHeaders(bool Value)
{
    if (Value == FWrapHeaders)
        return;
    FWrapHeaders = Value;
    static_cast<TJorvGridHeader *>(FView->horizontalHeader())->SetWrapCaptions(Value);
    if (ActiveDataSet())
        BuildColumns();
}

// ---- sorting

namespace {

// Square brackets, or double quotes (doubled inside) for a name that holds a bracket:
// SQLite has no escape inside brackets.
QString SortColumnName(const QString &Name)
{
    if (Name.contains(u'[') || Name.contains(u']'))
        return u'"' + QString(Name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return u'[' + Name + u']';
}

} // namespace

QString TJorvDBGridDX::OrderClause() const
{
    QStringList items;
    for (const TJorvSortColumn &column : FSortedColumns)
        items << SortColumnName(column.FieldName) + (column.Descending ? QStringLiteral(" DESC") : QString());
    const QString clause = items.join(QStringLiteral(", ")).trimmed();
    return clause.isEmpty() ? QString() : QStringLiteral("order by ") + clause;
}

void TJorvDBGridDX::SortByColumn(int Column, bool Add)
{
    if (Column < 0 || Column >= int(FColumns.size()) || !FColumns[size_t(Column)].Field)
        return;
    const QString name = FColumns[size_t(Column)].Field->FieldName();
    std::vector<TJorvSortColumn> sorted = FSortedColumns;
    auto found = std::find_if(sorted.begin(), sorted.end(),
                              [&name](const TJorvSortColumn &item) { return item.FieldName == name; });
    if (found != sorted.end()) {
        const bool descending = !found->Descending;
        if (!Add)
            sorted.clear(), sorted.push_back({name, descending});
        else
            found->Descending = descending;
    } else {
        if (!Add)
            sorted.clear();
        sorted.push_back({name, false});
    }
    SetSortedColumns(sorted);
}

void TJorvDBGridDX::SetSortedColumns(const std::vector<TJorvSortColumn> &Value)
{
    FSortedColumns = Value;
    ShowSortIndicators();
    FOnSortingChanged(this);
}

void TJorvDBGridDX::ClearSorting()
{
    FSortedColumns.clear();
    ShowSortIndicators();
}

void TJorvDBGridDX::ShowSortIndicators()
{
    QHeaderView *header = FView->horizontalHeader();
    // The header draws one arrow: the first sorted column's; its hint names them all.
    int first = -1;
    if (!FSortedColumns.empty())
        for (size_t i = 0; i < FColumns.size(); ++i)
            if (FColumns[i].Field && FColumns[i].Field->FieldName() == FSortedColumns.front().FieldName)
                first = int(i);
    header->setSortIndicatorShown(first >= 0);
    if (first >= 0)
        header->setSortIndicator(first, FSortedColumns.front().Descending ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder);
    header->setToolTip(OrderClause());
    header->viewport()->update();
}

// The dataset opened again without the clause (a reopen, or a refresh without
// KeepOrderClause): the columns it kept show no sort the rows do not have.
void TJorvDBGridDX::ForgetSortingTheDataSetDropped()
{
    if (FSortedColumns.empty())
        return;
    auto *sql = qobject_cast<SQLite3::TDLSQLDataSet *>(ActiveDataSet());
    if (sql && sql->OrderClause().isEmpty())
        ClearSorting();
}

} // namespace Jorv::Controls
