/*
 * Draws the tables of a query as movable boxes with checkable column rows, and its joins as lines
 * between those rows. The builder's query is the source for all of it: boxes are created from it
 * in Rebuild, and lines are computed from it and the current box positions at each paint and hit
 * test. User actions go the other way, through calls on the builder such as AddJoin, AddTable,
 * SetColumnChecked and MoveTable. Two mime formats keep the drags apart, one for columns dropped
 * on column lists and one for schema objects dropped on the free diagram.
 */
#include "Controls/QueryBuilderDiagram.h"

#include "Controls/QueryBuilder.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace Jorv::Controls {

// The boxes are rebuilt from the query after every change of its tables, so the
// widgets never hold state of their own besides their place while one is dragged.

namespace {

constexpr int queryBuilderBoxWidth = 170;
constexpr int queryBuilderMaxRows = 12;

// Splits a drag payload into its two names. Missing data yields a single empty part rather than an
// empty list, so the drop handlers test for exactly two parts. An empty first part still counts: a
// newline followed by "orders" gives "" and "orders".
QStringList queryBuilderSplitMime(const QMimeData *data, const QString &type)
{
    return QString::fromUtf8(data->data(type)).split(u'\n');
}

} // namespace

// The payload is a schema and an object name in UTF-8, separated by a newline, as the diagram's
// dropEvent reads it.
QString QueryBuilderObjectMimeType()
{
    return QStringLiteral("application/x-stelvane-query-object");
}

// The payload is a table alias and a column name in UTF-8, separated by a newline; startDrag
// writes it and the column list's dropEvent reads it.
QString QueryBuilderColumnMimeType()
{
    return QStringLiteral("application/x-stelvane-query-column");
}

// --- Column list ------------------------------------------------------------------

TJorvQueryBuilderColumnList::TJorvQueryBuilderColumnList(const QString &alias, TJorvQueryBuilder *builder,
                                                         QWidget *parent)
    : QListWidget(parent), FAlias(alias), FBuilder(builder)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Answers the point, in the diagram's coordinates, at which a join line meets the row of this
// column. The match is case-sensitive against the raw name in UserRole, not the visible text.
// LinkLine keeps only the y and replaces the x with a box edge.
QPoint TJorvQueryBuilderColumnList::RowAnchor(const QString &column, QWidget *diagram) const
{
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(Qt::UserRole).toString() != column)
            continue;
        QRect rect = visualItemRect(item(i));
        // A row scrolled out of sight hangs its line on the list's nearer edge.
        rect = rect.intersected(viewport()->rect());
        const int y = rect.isEmpty() ? (visualItemRect(item(i)).top() < 0 ? 0 : viewport()->height())
                                     : rect.center().y();
        return viewport()->mapTo(diagram, QPoint(0, y));
    }
    // An unknown column still gets an anchor, the list's top left corner, so its join stays
    // visible.
    return mapTo(diagram, QPoint(0, 0));
}

// Replaces the item view's own drag, which would carry rows in Qt's model format. The "*" row
// stands for all columns and so cannot be one end of a join.
void TJorvQueryBuilderColumnList::startDrag(Qt::DropActions)
{
    QListWidgetItem *current = currentItem();
    if (!current || current->data(Qt::UserRole).toString() == QLatin1String("*"))
        return;
    auto *data = new QMimeData;
    data->setData(QueryBuilderColumnMimeType(),
                  (FAlias + u'\n' + current->data(Qt::UserRole).toString()).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // Link is the one action offered, which is why the handlers below set it explicitly before
    // accepting.
    drag->exec(Qt::LinkAction);
}

// Checks just the format; which row is under the pointer is decided on each move.
void TJorvQueryBuilderColumnList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QueryBuilderColumnMimeType())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TJorvQueryBuilderColumnList::dragMoveEvent(QDragMoveEvent *event)
{
    // There is no item below the last row, so the target can be null.
    const QListWidgetItem *target = itemAt(event->position().toPoint());
    if (event->mimeData()->hasFormat(QueryBuilderColumnMimeType()) && target
        && target->data(Qt::UserRole).toString() != QLatin1String("*")) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TJorvQueryBuilderColumnList::dropEvent(QDropEvent *event)
{
    const QListWidgetItem *target = itemAt(event->position().toPoint());
    const QStringList source = queryBuilderSplitMime(event->mimeData(), QueryBuilderColumnMimeType());
    if (!target || source.size() != 2) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // The dragged column goes first and the row dropped on second: "customer_id" of alias "o"
    // dropped on "id" in the list of "c" passes o, customer_id, c, id.
    FBuilder->AddJoin({source[0], source[1], FAlias, target->data(Qt::UserRole).toString()});
}

// --- Table box --------------------------------------------------------------------

TJorvQueryBuilderTableBox::TJorvQueryBuilderTableBox(const QString &alias, const QString &caption,
                                                     TJorvQueryBuilder *builder, QWidget *parent)
    : QFrame(parent), FAlias(alias), FBuilder(builder)
{
    setObjectName(QStringLiteral("QueryBuilderTable_") + alias);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    FTitle = new QLabel(caption, this);
    FTitle->setMargin(3);
    FTitle->setCursor(Qt::SizeAllCursor);
    // The label receives the mouse events of its own area, so the box has to filter them to be
    // moved by its title.
    FTitle->installEventFilter(this);
    layout->addWidget(FTitle);
    FColumns = new TJorvQueryBuilderColumnList(alias, builder, this);
    layout->addWidget(FColumns);

    const TQueryBuilderTable *table = builder->Query().FindTable(alias);
    const QStringList columns = QStringList{QStringLiteral("*")} + (table ? table->Columns : QStringList());
    for (const QString &column : columns) {
        auto *row = new QListWidgetItem(column == QLatin1String("*") ? tr("* (All Columns)") : column, FColumns);
        // The first row's text is translated, so the raw name is kept here for checks, drags and
        // joins to use.
        row->setData(Qt::UserRole, column);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled
                      | Qt::ItemIsDropEnabled);
        row->setCheckState(builder->Query().IsColumnChecked(alias, column) ? Qt::Checked : Qt::Unchecked);
    }
    // Connected after the rows are filled, so that setting their initial check marks does not call
    // back into the builder.
    connect(FColumns, &QListWidget::itemChanged, this, [this](QListWidgetItem *row) {
        FBuilder->SetColumnChecked(FAlias, row->data(Qt::UserRole).toString(), row->checkState() == Qt::Checked);
    });
    const int rowHeight = FColumns->sizeHintForRow(0) > 0 ? FColumns->sizeHintForRow(0) : fontMetrics().height() + 4;
    // Shows at most 12 rows and scrolls the rest. With 20 columns there are 21 rows including "*";
    // at 18 pixels a row and a frame of 1 the height is 18 * 12 + 2 = 218.
    FColumns->setFixedHeight(rowHeight * std::min<int>(static_cast<int>(columns.size()), queryBuilderMaxRows)
                             + 2 * FColumns->frameWidth());
    // Join lines hang on rows, so scrolling a list moves their ends and the diagram must repaint.
    connect(FColumns->verticalScrollBar(), &QScrollBar::valueChanged, parent, qOverload<>(&QWidget::update));
    setFixedWidth(queryBuilderBoxWidth);
    // Gives the box its real size at once, since UpdateExtent reads the geometry straight after
    // the boxes are made.
    adjustSize();
}

// Moves the box by its title. While the button is down only the widget moves; the query learns the
// final place on release. Handled events answer true and stop here, the others, such as a right
// click, go on to the label.
bool TJorvQueryBuilderTableBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FTitle)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            FMoving = true;
            FDragOffset = mouse->position().toPoint();
            raise();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (FMoving) {
            // The event's position is relative to the title, which moves along with the box, so it
            // is converted to the diagram's coordinates first.
            const QPoint at = mapToParent(FTitle->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()))
                              - FDragOffset;
            // Keeps the box off negative coordinates: (-15, 40) becomes (0, 40).
            move(QPoint(std::max(0, at.x()), std::max(0, at.y())));
            parentWidget()->update();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FMoving) {
            FMoving = false;
            FBuilder->MoveTable(FAlias, pos());
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TJorvQueryBuilderTableBox::contextMenuEvent(QContextMenuEvent *event)
{
    // popup returns at once, so the menu has to outlive this handler; the builder keeps it.
    if (QMenu *menu = FBuilder->BuildPopupMenu(FAlias))
        menu->popup(event->globalPos());
}

// --- Diagram ----------------------------------------------------------------------

TJorvQueryBuilderDiagram::TJorvQueryBuilderDiagram(TJorvQueryBuilder *builder, QWidget *parent)
    : QWidget(parent), FBuilder(builder), FLinkColor(Qt::black), FTableColor(Qt::white)
{
    setObjectName(QStringLiteral("QueryBuilderDiagram"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
}

TJorvQueryBuilderTableBox *TJorvQueryBuilderDiagram::Box(const QString &alias) const
{
    // Keys are lower-cased here and in Rebuild, so aliases match regardless of case. An unknown
    // alias gives null, which LinkLine checks.
    return FBoxes.value(alias.toLower());
}

// Deletes the boxes and makes new ones from the query, so the query must be up to date beforehand
// and no box pointer may be kept across the call.
void TJorvQueryBuilderDiagram::Rebuild()
{
    for (TJorvQueryBuilderTableBox *box : std::as_const(FBoxes))
        delete box;
    FBoxes.clear();
    for (const TQueryBuilderTable &table : FBuilder->Query().Tables()) {
        QString caption = table.Name;
        if (table.Alias != table.Name)
            caption += QStringLiteral(" (") + table.Alias + u')';
        auto *box = new TJorvQueryBuilderTableBox(table.Alias, caption, FBuilder, this);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, FTableColor);
        palette.setColor(QPalette::Base, FTableColor);
        box->setPalette(palette);
        if (FHasTableFont)
            box->setFont(FTableFont);
        box->move(table.Position);
        // A child created after its parent is already visible stays hidden until shown.
        box->show();
        FBoxes.insert(table.Alias.toLower(), box);
    }
    UpdateExtent();
    update();
}

void TJorvQueryBuilderDiagram::SetLinkColor(const QColor &color)
{
    FLinkColor = color;
    update();
}

void TJorvQueryBuilderDiagram::SetTableColor(const QColor &color)
{
    FTableColor = color;
    // Colour and font are given to boxes as Rebuild creates them, so a change needs new boxes,
    // whereas the link colour needs just a repaint.
    Rebuild();
}

void TJorvQueryBuilderDiagram::SetTableFont(const QFont &font)
{
    FTableFont = font;
    FHasTableFont = true;
    Rebuild();
}

void TJorvQueryBuilderDiagram::UpdateExtent()
{
    // Starts at the origin, so an empty diagram gets 20 by 20. A box at x 300, 170 wide, ends at
    // 469 and asks for a width of 489.
    QRect extent(0, 0, 1, 1);
    for (const TJorvQueryBuilderTableBox *box : std::as_const(FBoxes))
        extent |= box->geometry();
    setMinimumSize(extent.right() + 20, extent.bottom() + 20);
}

// Answers four points: an anchor, a 10 pixel stub, the other stub and the other anchor, or nothing
// when a box is missing. With the left box spanning x 20 to 189 and the right one starting at 300,
// the x values are 189, 199, 290, 300.
QList<QPoint> TJorvQueryBuilderDiagram::LinkLine(const TQueryBuilderJoin &join) const
{
    TJorvQueryBuilderTableBox *left = Box(join.LeftAlias);
    TJorvQueryBuilderTableBox *right = Box(join.RightAlias);
    if (!left || !right)
        return {};
    QPoint a = left->Columns()->RowAnchor(join.LeftColumn, const_cast<TJorvQueryBuilderDiagram *>(this));
    QPoint b = right->Columns()->RowAnchor(join.RightColumn, const_cast<TJorvQueryBuilderDiagram *>(this));
    // Each line leaves its box on the side that faces the other box.
    const bool leftFirst = left->geometry().center().x() <= right->geometry().center().x();
    a.setX(leftFirst ? left->geometry().right() : left->geometry().left());
    b.setX(leftFirst ? right->geometry().left() : right->geometry().right());
    const int stub = leftFirst ? 10 : -10;
    return {a, a + QPoint(stub, 0), b - QPoint(stub, 0), b};
}

// Finds the first join, in query order, whose line passes within 4 pixels of the point, or answers
// -1. The index is the one BuildLinkPopupMenu takes.
qsizetype TJorvQueryBuilderDiagram::LinkAt(const QPoint &point) const
{
    constexpr qreal reach = 4;
    const QList<TQueryBuilderJoin> joins = FBuilder->Query().Joins();
    for (qsizetype i = 0; i < joins.size(); ++i) {
        const QList<QPoint> line = LinkLine(joins.at(i));
        for (qsizetype k = 1; k < line.size(); ++k) {
            const QPointF from = line.at(k - 1);
            const QPointF along = QPointF(line.at(k)) - from;
            const qreal length2 = QPointF::dotProduct(along, along);
            const qreal projection = QPointF::dotProduct(QPointF(point) - from, along);
            // Clamping keeps the nearest point on the segment, and a segment of no length counts
            // as its start. For (199, 80) to (290, 80) and the point (230, 83), t is 31 / 91 and
            // the nearest point (230, 80); the squared gap 9 is within 16, a hit.
            const qreal t = length2 > 0 ? std::clamp(projection / length2, 0.0, 1.0) : 0.0;
            const QPointF nearest = from + t * along;
            const QPointF gap = QPointF(point) - nearest;
            if (QPointF::dotProduct(gap, gap) <= reach * reach)
                return i;
        }
    }
    return -1;
}

// Lines are drawn on the diagram itself, so the boxes, being its children, cover them. Nothing is
// cached, so whatever moves a box or a row must call update.
void TJorvQueryBuilderDiagram::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(FLinkColor, 1.5));
    for (const TQueryBuilderJoin &join : FBuilder->Query().Joins()) {
        const QList<QPoint> line = LinkLine(join);
        if (line.isEmpty())
            continue;
        painter.drawPolyline(line);
        painter.drawEllipse(line.constFirst(), 2, 2);
        painter.drawEllipse(line.constLast(), 2, 2);
    }
}

// A join's line has the join's menu; the free space the menu every object ends with.
void TJorvQueryBuilderDiagram::contextMenuEvent(QContextMenuEvent *event)
{
    const qsizetype link = LinkAt(event->pos());
    QMenu *menu = link >= 0 ? FBuilder->BuildLinkPopupMenu(link) : FBuilder->BuildDiagramPopupMenu();
    const QList<QAction *> items = menu ? menu->actions() : QList<QAction *>();
    // A menu holding nothing but separators is not shown.
    if (std::any_of(items.begin(), items.end(), [](const QAction *item) { return !item->isSeparator(); }))
        menu->popup(event->globalPos());
}

void TJorvQueryBuilderDiagram::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QueryBuilderObjectMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TJorvQueryBuilderDiagram::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QueryBuilderObjectMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TJorvQueryBuilderDiagram::dropEvent(QDropEvent *event)
{
    const QStringList source = queryBuilderSplitMime(event->mimeData(), QueryBuilderObjectMimeType());
    if (source.size() != 2) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop point is passed on as the new table's position.
    FBuilder->AddTable(source[0], source[1], event->position().toPoint());
}

} // namespace Jorv::Controls
