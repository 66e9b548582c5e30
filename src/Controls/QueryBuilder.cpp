/*
 * Edits a database query visually: a schema tree feeds a diagram of tables and joins, a grid edits
 * the chosen columns, and a read-only box shows the SQL. These views work on one query object,
 * FQuery; an edit changes that object first and then, except for moving a table, goes through
 * QueryChanged, which refreshes the views and reports new SQL. Guards keep the refilling of the
 * grid from being taken for user input. Column widths are restored in the constructor, splitters
 * at the first show, and both are saved in the destructor.
 */
#include "Controls/QueryBuilder.h"

#include "Controls/QueryBuilderDiagram.h"
#include "Controls/QueryBuilderProviders.h"
#include "Controls/ToggleSwitch.h"
#include "System/Platform/Exception.h"
#include "UI/Graphics.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/SkinFixerDX.h"
#include "UI/ToolsVcl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Jorv::Controls {

// Widths and pane sizes live in the key-value settings; nothing is written while the
// control is smaller than 200 x 200, which is what a page being built or torn down
// measures, so a closing window cannot overwrite the user's sizes with its own.

namespace {

const QString queryBuilderPrefixKey = QStringLiteral("QueryBuilder.ShowDatabasePrefix");
const QString queryBuilderTreeWidthKey = QStringLiteral("QueryBuilder.MetadataTreeWidth");
const QString queryBuilderPaneHeightKey = QStringLiteral("QueryBuilder.ColumnsPaneHeight");
const QString queryBuilderFlooredKey = QStringLiteral("QueryBuilder.ExpressionColumnFloored");

enum TQueryBuilderGridColumn { gcOutput, gcExpression, gcAlias, gcSortType, gcSortOrder, gcCriteria, gcCount };

// Indexed by TQueryBuilderGridColumn, so the keys must keep the order of that enum.
const char *const queryBuilderWidthKeys[gcCount] = {
    "QueryBuilder.SelectColumnWidth",    "QueryBuilder.ExpressionColumnWidth", "QueryBuilder.AliasColumnWidth",
    "QueryBuilder.SortTypeColumnWidth",  "QueryBuilder.SortOrderColumnWidth",  "QueryBuilder.ConditionsColumnWidth",
};

constexpr int queryBuilderObjectRole = Qt::UserRole;
constexpr int queryBuilderSchemaRole = Qt::UserRole + 1;

QString readQueryBuilderSetting(const QString &key)
{
    try {
        return UI::KeyValueSettings()->GetValues(key).trimmed();
    } catch (const std::exception &) {
        return {};
    }
}

void writeQueryBuilderSetting(const QString &key, const QString &value)
{
    try {
        UI::KeyValueSettings()->SetValues(key, value);
    } catch (const std::exception &) {
        // Without settings the sizes are simply not kept.
    }
}

int readQueryBuilderNumber(const QString &key, int fallback)
{
    bool ok = false;
    const int value = readQueryBuilderSetting(key).toInt(&ok);
    // Empty or non-numeric text gives the fallback. A stored "0" is a number and comes back as 0,
    // which is why the tree and pane sizes are checked for more than 0 before use.
    return ok ? value : fallback;
}

// The schema tree hands its objects to the diagram by drag.
class TQueryBuilderSchemaTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override { return {QueryBuilderObjectMimeType()}; }
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        // Only the first dragged item counts. The Tables and Views headings hold no object name; a
        // null result starts no drag for them.
        if (items.isEmpty() || items.first()->data(0, queryBuilderObjectRole).toString().isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        // The payload is schema, line break, name in UTF-8, so main and orders travel as two
        // lines. The drop side has to split it the same way.
        data->setData(QueryBuilderObjectMimeType(), (items.first()->data(0, queryBuilderSchemaRole).toString() + u'\n'
                                                     + items.first()->data(0, queryBuilderObjectRole).toString())
                                                        .toUtf8());
        return data;
    }
};

} // namespace

TJorvQueryBuilder::TJorvQueryBuilder(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("QueryBuilder"));
    FDatabasePrefixCaption = tr("Show \"main.\" prefix");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    FTreeSplitter = new QSplitter(Qt::Horizontal, this);
    FTreeSplitter->setHandleWidth(6);
    FTreeSplitter->setChildrenCollapsible(false);
    layout->addWidget(FTreeSplitter);

    // A splitter takes its children in the order they are created, so the tree panel must come
    // before the panes to lie on the left.
    FTreePanel = new QWidget(FTreeSplitter);
    auto *treeLayout = new QVBoxLayout(FTreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    FSchemaTree = new TQueryBuilderSchemaTree(FTreePanel);
    FSchemaTree->setObjectName(QStringLiteral("QueryBuilderSchemaTree"));
    FSchemaTree->setHeaderHidden(true);
    FSchemaTree->setDragEnabled(true);
    FSchemaTree->setDragDropMode(QAbstractItemView::DragOnly);
    treeLayout->addWidget(FSchemaTree);
    connect(FSchemaTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString name = item->data(0, queryBuilderObjectRole).toString();
        if (!name.isEmpty())
            AddTable(item->data(0, queryBuilderSchemaRole).toString(), name);
    });
    FDatabasePrefixSwitch = new TJorvToggleSwitch(FTreePanel);
    FDatabasePrefixSwitch->setObjectName(QStringLiteral("QueryBuilderDatabasePrefix"));
    FDatabasePrefixSwitch->setText(FDatabasePrefixCaption);
    FDatabasePrefixSwitch->setAttribute(Qt::WA_TranslucentBackground);
    treeLayout->addWidget(FDatabasePrefixSwitch);
    // setChecked does not send clicked, so SetShowDatabasePrefix can set the switch without being
    // called again.
    connect(FDatabasePrefixSwitch, &QAbstractButton::clicked, this,
            [this](bool checked) { SetShowDatabasePrefix(checked); });

    FPaneSplitter = new QSplitter(Qt::Vertical, FTreeSplitter);
    FPaneSplitter->setObjectName(QStringLiteral("QueryBuilderPanes"));
    FPaneSplitter->setHandleWidth(6);
    FPaneSplitter->setChildrenCollapsible(false);
    auto *scroll = new QScrollArea(FPaneSplitter);
    scroll->setWidgetResizable(true);
    FDiagram = new TJorvQueryBuilderDiagram(this, scroll);
    scroll->setWidget(FDiagram);

    FColumnsPane = new QSplitter(Qt::Horizontal, FPaneSplitter);
    FColumnsPane->setHandleWidth(6);
    FColumnsGrid = new QTableWidget(0, gcCount, FColumnsPane);
    FColumnsGrid->setObjectName(QStringLiteral("QueryBuilderColumns"));
    FColumnsGrid->setHorizontalHeaderLabels(ColumnCaptions());
    FColumnsGrid->verticalHeader()->hide();
    connect(FColumnsGrid, &QTableWidget::cellChanged, this, &TJorvQueryBuilder::ColumnsGridItemChanged);
    FSQLText = new QPlainTextEdit(FColumnsPane);
    FSQLText->setObjectName(QStringLiteral("QueryBuilderSQL"));
    FSQLText->setReadOnly(true);
    FPaneSplitter->setStretchFactor(0, 1);
    FTreeSplitter->setStretchFactor(1, 1);

    connect(&UI::SkinChangeNotifier(), &UI::TSkinChangeNotifier::SkinChanged, this, &TJorvQueryBuilder::ApplyColors);
    // splitterMoved comes from dragging the handle, not from setSizes, so the program's own
    // resizing does not clear the forced height here.
    connect(FPaneSplitter, &QSplitter::splitterMoved, this, [this] { FForcedPaneHeight = 0; });
    ApplyColors();

    // Restoring comes first because ResizeColumns only widens: in the other order a stored narrow
    // width would undo its minimum.
    RestoreColumnWidths();
    ResizeColumns();
    // The field is set directly: the setter would write the setting back and refresh the query
    // display while the control is still loading.
    FShowDatabasePrefix = readQueryBuilderSetting(queryBuilderPrefixKey) == QLatin1String("1");
    FDatabasePrefixSwitch->setChecked(FShowDatabasePrefix);
}

TJorvQueryBuilder::~TJorvQueryBuilder()
{
    SaveColumnWidths();
    SaveSplitterPositions();
}

void TJorvQueryBuilder::SetUpperCaseKeywords(bool value)
{
    if (FUpperCaseKeywords == value)
        return;
    FUpperCaseKeywords = value;
    QueryChanged(false);
}

void TJorvQueryBuilder::SyntaxChanged()
{
    QueryChanged(false);
}

void TJorvQueryBuilder::SetShowDatabasePrefix(bool value)
{
    if (FShowDatabasePrefix == value)
        return;
    FShowDatabasePrefix = value;
    writeQueryBuilderSetting(queryBuilderPrefixKey, value ? QStringLiteral("1") : QStringLiteral("0"));
    FDatabasePrefixSwitch->setChecked(value);
    QueryChanged(false);
    if (FOnShowDatabasePrefixChanged.IsAssigned())
        FOnShowDatabasePrefixChanged(this);
}

void TJorvQueryBuilder::SetDatabasePrefixCaption(const QString &value)
{
    FDatabasePrefixCaption = value;
    FDatabasePrefixSwitch->setText(value);
}

void TJorvQueryBuilder::SetDatabasePrefixHint(const QString &value)
{
    FDatabasePrefixHint = value;
    UI::SetHintParts(FDatabasePrefixSwitch, value, QString());
}

void TJorvQueryBuilder::SetGridFont(UI::TFont *font)
{
    if (font)
        FColumnsGrid->setFont(font->ToQFont());
    ResizeColumns();
}

void TJorvQueryBuilder::SetTreeFont(UI::TFont *font)
{
    if (font)
        FSchemaTree->setFont(font->ToQFont());
}

void TJorvQueryBuilder::SetTableFont(UI::TFont *font)
{
    if (font)
        FDiagram->SetTableFont(font->ToQFont());
}

// --- The query ----------------------------------------------------------------------

TQueryBuilderSQLOptions TJorvQueryBuilder::SQLOptions() const
{
    TQueryBuilderSQLOptions options;
    if (FSyntaxProvider) {
        options.QuoteBegin = FSyntaxProvider->QuoteBegin();
        options.QuoteEnd = FSyntaxProvider->QuoteEnd();
    }
    options.UpperCaseKeywords = FUpperCaseKeywords;
    options.DatabasePrefix = FShowDatabasePrefix;
    return options;
}

// The common end of an edit. With diagramToo the table boxes are rebuilt; without it the diagram
// is only repainted, which an edit coming from a box's own signal needs, as the box must outlive
// the call. The grid is refilled even when the SQL stays the same, so that a sort order typed as
// "abc", read as 0, goes back to blank. FOnSQLUpdated is called only for a different text, after
// FSQL and the SQL box hold it.
void TJorvQueryBuilder::QueryChanged(bool diagramToo)
{
    if (diagramToo)
        FDiagram->Rebuild();
    else
        FDiagram->update();
    FillColumnsGrid();
    const QString sql = FQuery.BuildSQL(SQLOptions());
    if (sql == FSQL)
        return;
    FSQL = sql;
    FSQLText->setPlainText(sql);
    if (FOnSQLUpdated.IsAssigned())
        FOnSQLUpdated(this);
}

void TJorvQueryBuilder::Clear()
{
    FQuery.Clear();
    QueryChanged(true);
}

bool TJorvQueryBuilder::SetLayoutText(const QString &text, QString &error)
{
    // Blank text is a valid empty query, not an error. If FromLayout fails, the display is not
    // refreshed and the caller finds the reason in error.
    if (text.trimmed().isEmpty()) {
        Clear();
        return true;
    }
    if (!FQuery.FromLayout(text, error))
        return false;
    QueryChanged(true);
    return true;
}

void TJorvQueryBuilder::RearrangeLayout()
{
    int x = 20;
    // The loop runs over a copy of the list, as MoveTable changes the query's own tables. Three
    // tables land at x = 20, 220 and 420, all at y = 20.
    const QList<TQueryBuilderTable> tables = FQuery.Tables();
    for (const TQueryBuilderTable &table : tables) {
        FQuery.MoveTable(table.Alias, QPoint(x, 20));
        x += 200;
    }
    QueryChanged(true);
}

// Answers the alias the query gave the table, by which the other methods name it. Without a
// metadata provider the table is added with no columns.
QString TJorvQueryBuilder::AddTable(const QString &schema, const QString &name, const QPoint &position)
{
    const QStringList columns = FMetadataProvider ? FMetadataProvider->ColumnNames(schema, name) : QStringList();
    QPoint at = position;
    // A null point, (0, 0), asks for an automatic place in a row: with two tables present the
    // third goes to x = 20 + 200 * 2 = 420. A table therefore cannot be put at exactly (0, 0) this
    // way.
    if (at.isNull())
        at = QPoint(20 + 200 * static_cast<int>(FQuery.Tables().size()), 20);
    const QString alias = FQuery.AddTable(schema, name, columns, at);
    QueryChanged(true);
    return alias;
}

void TJorvQueryBuilder::RemoveTable(const QString &alias)
{
    FQuery.RemoveTable(alias);
    QueryChanged(true);
}

void TJorvQueryBuilder::SetColumnChecked(const QString &alias, const QString &column, bool checked)
{
    FQuery.SetColumnChecked(alias, column, checked);
    // The box that reported the click stays: only its check mark changed.
    if (TJorvQueryBuilderTableBox *box = FDiagram->Box(alias)) {
        for (int i = 0; i < box->Columns()->count(); ++i) {
            QListWidgetItem *row = box->Columns()->item(i);
            if (row->data(Qt::UserRole).toString() == column) {
                // Setting the check mark would be heard as another click and lead back here, hence
                // the blocker. The state is read back from the query, so the box shows what was
                // accepted rather than what was asked.
                const QSignalBlocker blocker(box->Columns());
                row->setCheckState(FQuery.IsColumnChecked(alias, column) ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    QueryChanged(false);
}

bool TJorvQueryBuilder::AddJoin(const TQueryBuilderJoin &join)
{
    if (!FQuery.AddJoin(join))
        return false;
    QueryChanged(false);
    return true;
}

void TJorvQueryBuilder::RemoveJoin(qsizetype index)
{
    FQuery.RemoveJoin(index);
    QueryChanged(false);
}

void TJorvQueryBuilder::SetJoinKind(qsizetype index, TQueryBuilderJoinKind kind)
{
    FQuery.SetJoinKind(index, kind);
    QueryChanged(false);
}

void TJorvQueryBuilder::MoveTable(const QString &alias, const QPoint &position)
{
    // Only repaints: the grid and the SQL are left alone, and no table box is moved here.
    FQuery.MoveTable(alias, position);
    FDiagram->update();
}

// --- The columns pane -----------------------------------------------------------------

QStringList TJorvQueryBuilder::ColumnCaptions()
{
    return {tr("Output"), tr("Expression"), tr("Alias"), tr("Sort Type"), tr("Sort Order"), tr("Criteria")};
}

void TJorvQueryBuilder::FillColumnsGrid()
{
    // A refill can run from inside a signal of the grid itself. The blocker silences the grid's
    // cellChanged, and FUpdatingGrid also stops ColumnsGridItemChanged when it is reached by
    // another way.
    const QSignalBlocker blocker(FColumnsGrid);
    FUpdatingGrid = true;
    const QList<TQueryBuilderColumn> &rows = FQuery.Columns();
    FColumnsGrid->setRowCount(static_cast<int>(rows.size()));
    const TQueryBuilderSQLOptions options = SQLOptions();
    for (int i = 0; i < rows.size(); ++i) {
        const TQueryBuilderColumn &row = rows[i];
        auto *output = new QTableWidgetItem;
        output->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        output->setCheckState(row.Output ? Qt::Checked : Qt::Unchecked);
        FColumnsGrid->setItem(i, gcOutput, output);
        auto *expression = new QTableWidgetItem(
            QueryBuilderQuoteName(row.TableAlias, options) + u'.'
            + (row.Column == QLatin1String("*") ? row.Column : QueryBuilderQuoteName(row.Column, options)));
        expression->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        FColumnsGrid->setItem(i, gcExpression, expression);
        FColumnsGrid->setItem(i, gcAlias, new QTableWidgetItem(row.Alias));
        auto *sort = qobject_cast<QComboBox *>(FColumnsGrid->cellWidget(i, gcSortType));
        // The combo box is kept from one refill to the next: this code can run inside the box's
        // own activated signal, and replacing the cell widget would delete the sender.
        if (!sort) {
            sort = new QComboBox;
            sort->addItems({QString(), tr("Ascending"), tr("Descending")});
            FColumnsGrid->setCellWidget(i, gcSortType, sort);
            connect(sort, &QComboBox::activated, this, [this, sort] {
                for (int r = 0; r < FColumnsGrid->rowCount(); ++r) {
                    if (FColumnsGrid->cellWidget(r, gcSortType) == sort)
                        ColumnsGridItemChanged(r, gcSortType);
                }
            });
        }
        // The combo entries follow the numeric values of TQueryBuilderSort; ColumnsGridItemChanged
        // casts the index back, so the two must keep the same order.
        sort->setCurrentIndex(static_cast<int>(row.Sort));
        FColumnsGrid->setItem(i, gcSortOrder, new QTableWidgetItem(row.SortOrder ? QString::number(row.SortOrder) : QString()));
        FColumnsGrid->setItem(i, gcCriteria, new QTableWidgetItem(row.Criteria));
    }
    FUpdatingGrid = false;
}

// Takes the whole row, not just the changed cell, over into the query. The copy of the existing
// column keeps what the grid does not let the user edit, such as the table alias and column. Calls
// during a refill and rows outside the query are ignored.
void TJorvQueryBuilder::ColumnsGridItemChanged(int row, int)
{
    if (FUpdatingGrid || row < 0 || row >= FQuery.Columns().size())
        return;
    TQueryBuilderColumn edited = FQuery.Columns()[row];
    auto text = [this, row](int column) {
        const QTableWidgetItem *item = FColumnsGrid->item(row, column);
        return item ? item->text() : QString();
    };
    edited.Output = FColumnsGrid->item(row, gcOutput) && FColumnsGrid->item(row, gcOutput)->checkState() == Qt::Checked;
    edited.Alias = text(gcAlias).trimmed();
    if (const auto *sort = qobject_cast<QComboBox *>(FColumnsGrid->cellWidget(row, gcSortType)))
        edited.Sort = static_cast<TQueryBuilderSort>(sort->currentIndex());
    edited.SortOrder = text(gcSortOrder).toInt();
    edited.Criteria = text(gcCriteria);
    FQuery.SetColumn(row, edited);
    QueryChanged(false);
}

// --- Metadata -------------------------------------------------------------------------

void TJorvQueryBuilder::ClearMetadata()
{
    FSchemaTree->clear();
}

// Both providers are checked before the tree is touched, so a missing one leaves the old tree as
// it was.
void TJorvQueryBuilder::RefreshMetadata()
{
    if (!FSyntaxProvider)
        throw System::Exception(tr("Syntax provider is not specified"));
    if (!FMetadataProvider)
        throw System::Exception(tr("Metadata provider is not specified"));
    // Repainting is off while the tree fills. The catch turns it back on before passing the error
    // along; otherwise the tree would stay frozen after a failed load.
    FSchemaTree->setUpdatesEnabled(false);
    try {
        FSchemaTree->clear();
        auto *tables = new QTreeWidgetItem(FSchemaTree, {tr("Tables")});
        auto *views = new QTreeWidgetItem(FSchemaTree, {tr("Views")});
        for (const TQueryBuilderObject &object : FMetadataProvider->LoadMetadataObjects(QStringLiteral("main"))) {
            auto *item = new QTreeWidgetItem(object.Kind == TQueryBuilderObjectKind::View ? views : tables,
                                             {object.Name});
            item->setData(0, queryBuilderObjectRole, object.Name);
            item->setData(0, queryBuilderSchemaRole, object.Schema);
            item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
            if (FOnMetadataObjectAdded.IsAssigned())
                FOnMetadataObjectAdded(this);
        }
        tables->setFlags(tables->flags() & ~Qt::ItemIsDragEnabled);
        views->setFlags(views->flags() & ~Qt::ItemIsDragEnabled);
        FSchemaTree->expandAll();
    } catch (...) {
        FSchemaTree->setUpdatesEnabled(true);
        throw;
    }
    FSchemaTree->setUpdatesEnabled(true);
}

// --- Sizes ------------------------------------------------------------------------------

void TJorvQueryBuilder::RestoreColumnWidths()
{
    const QString expression = readQueryBuilderSetting(QString::fromLatin1(queryBuilderWidthKeys[gcExpression]));
    // The width counts as restored only with both a stored width above 0 and the mark that the
    // minimum was once applied. A stored 120 with the mark "1" passes; without the mark
    // ResizeColumns brings the column up to its sample text again.
    FExpressionWidthRestored = expression.toInt() > 0 && readQueryBuilderSetting(queryBuilderFlooredKey) == QLatin1String("1");
    for (int i = 0; i < gcCount; ++i)
        FColumnsGrid->setColumnWidth(
            i, readQueryBuilderNumber(QString::fromLatin1(queryBuilderWidthKeys[i]), FColumnsGrid->columnWidth(i)));
}

// Only ever widens. Each column gets at least its caption plus two letters of room. The expression
// column gets its larger minimum just once, so a width the user later narrows is respected at the
// next start.
void TJorvQueryBuilder::ResizeColumns()
{
    const QFontMetrics metrics(FColumnsGrid->font());
    const QStringList captions = ColumnCaptions();
    for (int i = 0; i < gcCount; ++i)
        FColumnsGrid->setColumnWidth(
            i, std::max(FColumnsGrid->columnWidth(i), metrics.horizontalAdvance(captions[i] + QStringLiteral("ZZ"))));
    if (!FExpressionWidthRestored) {
        FColumnsGrid->setColumnWidth(
            gcExpression, std::max(FColumnsGrid->columnWidth(gcExpression),
                                   metrics.horizontalAdvance(QStringLiteral("[table_name].[column_name]ZZ"))));
        writeQueryBuilderSetting(queryBuilderFlooredKey, QStringLiteral("1"));
        FExpressionWidthRestored = true;
    }
}

void TJorvQueryBuilder::SaveColumnWidths()
{
    if (width() < 200 || height() < 200)
        return;
    QString widths;
    // The widths joined to one text, such as "60,200,90,80,80,150,", make a cheap test for change;
    // the settings are written only if it differs from the last one.
    for (int i = 0; i < gcCount; ++i)
        widths += QString::number(FColumnsGrid->columnWidth(i)) + u',';
    if (widths == FLastSavedColumnWidths)
        return;
    FLastSavedColumnWidths = widths;
    for (int i = 0; i < gcCount; ++i)
        writeQueryBuilderSetting(QString::fromLatin1(queryBuilderWidthKeys[i]), QString::number(FColumnsGrid->columnWidth(i)));
}

int TJorvQueryBuilder::ColumnsPaneHeight() const
{
    return FColumnsPane->height();
}

// The height is that of the lower pane; the diagram gets the rest. In a splitter 506 high with a
// handle of 6, a height of 150 gives 350 and 150. A height above the total asks for 0 above, never
// a negative size.
void TJorvQueryBuilder::SetColumnsPaneHeight(int height)
{
    const int total = FPaneSplitter->height() - FPaneSplitter->handleWidth();
    FPaneSplitter->setSizes({std::max(0, total - height), height});
}

void TJorvQueryBuilder::SaveSplitterPositions()
{
    if (width() < 200 || height() < 200)
        return;
    const int treeWidth = FTreePanel->width();
    // Only sizes that differ from the last one saved or restored are written.
    // ApplyColumnsPaneBounds records its forced height as saved too, so that height does not
    // replace the user's stored one.
    if (treeWidth > 0 && treeWidth != FLastSavedTreeWidth) {
        writeQueryBuilderSetting(queryBuilderTreeWidthKey, QString::number(treeWidth));
        FLastSavedTreeWidth = treeWidth;
    }
    const int paneHeight = ColumnsPaneHeight();
    if (paneHeight > 0 && paneHeight != FLastSavedColumnsPaneHeight) {
        writeQueryBuilderSetting(queryBuilderPaneHeightKey, QString::number(paneHeight));
        FLastSavedColumnsPaneHeight = paneHeight;
        FForcedPaneHeight = 0;
    }
}

void TJorvQueryBuilder::RestoreSplitterPositions()
{
    const int treeWidth = readQueryBuilderNumber(queryBuilderTreeWidthKey, 0);
    if (treeWidth > 0) {
        FTreeSplitter->setSizes({treeWidth, std::max(0, FTreeSplitter->width() - treeWidth - FTreeSplitter->handleWidth())});
        FLastSavedTreeWidth = treeWidth;
    }
    RestoreColumnsPaneHeight();
}

void TJorvQueryBuilder::RestoreColumnsPaneHeight()
{
    const int stored = readQueryBuilderNumber(queryBuilderPaneHeightKey, 0);
    if (stored > 0) {
        SetColumnsPaneHeight(stored);
        FLastSavedColumnsPaneHeight = stored;
    }
    ApplyColumnsPaneBounds();
}

void TJorvQueryBuilder::ApplyColumnsPaneBounds()
{
    if (FEnforcingPaneBounds)
        return;
    // The decision weighs the splitter's height, the present and stored pane heights and the last
    // forced one; no answer means the pane stays as it is.
    const std::optional<int> wanted =
        ColumnsPaneBoundsHeight(FPaneSplitter->height(), ColumnsPaneHeight(),
                                readQueryBuilderNumber(queryBuilderPaneHeightKey, 0), FForcedPaneHeight);
    if (!wanted)
        return;
    // The flag ends a nested call, should setting the sizes lead to another resize.
    FEnforcingPaneBounds = true;
    SetColumnsPaneHeight(*wanted);
    FForcedPaneHeight = *wanted;
    FLastSavedColumnsPaneHeight = *wanted;
    FEnforcingPaneBounds = false;
}

void TJorvQueryBuilder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (FSplittersRestored)
        ApplyColumnsPaneBounds();
}

void TJorvQueryBuilder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FSplittersRestored) {
        // Splitter sizes are worked out from the height and width the control has in its window,
        // so they are restored at the first show and not in the constructor. The flag is set
        // first, so this happens once and resizes from now on are bounded.
        FSplittersRestored = true;
        RestoreSplitterPositions();
    }
}

// --- Menus and colours -----------------------------------------------------------------

QAction *TJorvQueryBuilder::PopupMenuAddItem(QMenu *parent, const QString &caption,
                                             const std::function<void()> &handler, bool isDefault, bool checked,
                                             bool enabled)
{
    // A null parent means the menu NewPopupMenu made last; with none there, nothing is added and
    // null comes back. For the caption "-" a separator is added and the other arguments are
    // ignored.
    QMenu *menu = parent ? parent : FPopupMenu.data();
    if (!menu)
        return nullptr;
    if (caption == QLatin1String("-"))
        return menu->addSeparator();
    QAction *item = menu->addAction(caption);
    if (handler)
        connect(item, &QAction::triggered, this, handler);
    if (isDefault)
        menu->setDefaultAction(item);
    item->setCheckable(checked);
    item->setChecked(checked);
    item->setEnabled(enabled);
    return item;
}

// Every diagram object's menu: the object's own items, then what the handler of
// OnPopupMenuCompleted adds.
QMenu *TJorvQueryBuilder::NewPopupMenu()
{
    // There is one popup menu at a time: a pointer from an earlier Build call is dead after this
    // line.
    delete FPopupMenu;
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("QueryBuilderPopupMenu"));
    return FPopupMenu;
}

QMenu *TJorvQueryBuilder::CompletePopupMenu()
{
    // Called last, so the handler finds the object's own items in place and, through
    // PopupMenuAddItem with a null parent, can add more below them.
    if (FOnPopupMenuCompleted.IsAssigned())
        FOnPopupMenuCompleted(this);
    return FPopupMenu;
}

QString TJorvQueryBuilder::JoinText(const TQueryBuilderJoin &join)
{
    return join.LeftAlias + u'.' + join.LeftColumn + QStringLiteral(" = ") + join.RightAlias + u'.' + join.RightColumn;
}

void TJorvQueryBuilder::AddJoinItems(QMenu *menu, qsizetype index)
{
    const TQueryBuilderJoin join = FQuery.Joins().at(index);
    // The first item works as a toggle: its check mark shows a left outer join, and choosing it
    // swaps to the other kind. Index and state are captured when the menu is built, so they hold
    // only as long as the joins do not change before the choice.
    const bool outer = join.Kind == TQueryBuilderJoinKind::LeftOuter;
    PopupMenuAddItem(menu, tr("Keep all rows of %1").arg(join.LeftAlias),
                     [this, index, outer] {
                         SetJoinKind(index, outer ? TQueryBuilderJoinKind::Inner : TQueryBuilderJoinKind::LeftOuter);
                     },
                     false, outer, true);
    PopupMenuAddItem(menu, tr("Remove join"), [this, index] { RemoveJoin(index); }, false, false, true);
}

QMenu *TJorvQueryBuilder::BuildPopupMenu(const QString &alias)
{
    NewPopupMenu();
    PopupMenuAddItem(nullptr, tr("Remove table"), [this, alias] { RemoveTable(alias); }, false, false, true);
    const QList<TQueryBuilderJoin> joins = FQuery.Joins();
    // The index counts through all joins, not just those of this table, as RemoveJoin and
    // SetJoinKind expect. Aliases are compared without regard to case, and a join counts when the
    // table is on either side.
    for (qsizetype i = 0; i < joins.size(); ++i) {
        const TQueryBuilderJoin &join = joins[i];
        if (join.LeftAlias.compare(alias, Qt::CaseInsensitive) != 0
            && join.RightAlias.compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        AddJoinItems(FPopupMenu->addMenu(tr("Join %1").arg(JoinText(join))), i);
    }
    return CompletePopupMenu();
}

QMenu *TJorvQueryBuilder::BuildLinkPopupMenu(qsizetype join)
{
    NewPopupMenu();
    if (join >= 0 && join < FQuery.Joins().size())
        AddJoinItems(FPopupMenu, join);
    return CompletePopupMenu();
}

QMenu *TJorvQueryBuilder::BuildDiagramPopupMenu()
{
    NewPopupMenu();
    return CompletePopupMenu();
}

void TJorvQueryBuilder::ApplyColors()
{
    const std::optional<UI::TSkinPainterColors> skin = UI::SkinPainterColors()->GetColors();
    // These are the control's own colours, which this method does not change; it sets the palettes
    // of its children. Going back from a skin to none therefore finds the plain colours again.
    const QPalette base = palette();
    const QColor border = skin ? UI::ToQColor(skin->GridLineColor) : QColor(192, 192, 192);
    const QColor background = skin ? UI::ToQColor(skin->ContentColor) : base.color(QPalette::Button);
    const QColor tables = skin ? UI::ToQColor(skin->ContentColor) : base.color(QPalette::Base);
    const QColor text = skin ? UI::ToQColor(skin->ContentTextColor) : base.color(QPalette::WindowText);

    QPalette diagram = FDiagram->palette();
    diagram.setColor(QPalette::Window, background);
    FDiagram->setPalette(diagram);
    FDiagram->SetTableColor(tables);
    FDiagram->SetLinkColor(text);

    QPalette grid = FColumnsGrid->palette();
    grid.setColor(QPalette::Base, skin ? UI::ToQColor(skin->ContentOddColor) : base.color(QPalette::Button));
    grid.setColor(QPalette::Text, text);
    if (skin) {
        grid.setColor(QPalette::AlternateBase, UI::ToQColor(skin->ContentEvenColor));
        FColumnsGrid->setAlternatingRowColors(true);
    } else {
        FColumnsGrid->setAlternatingRowColors(false);
    }
    FColumnsGrid->setPalette(grid);
    FColumnsGrid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: %1; }").arg(border.name()));
    update();
}

} // namespace Jorv::Controls
