/*
 * Extends QTreeWidget with event properties, drops that a handler carries out, and a window mask
 * with rounded corners. An own drag runs from startDrag through dropEvent to DragDrop, which calls
 * the handler while FDraggedNode still names the node. The mask depends on the widget's size and
 * on a radius hook shared by all trees, so it is rebuilt on resize, show and style or palette
 * changes.
 */
#include "Controls/TreeList.h"

#include "Controls/DockLayout.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QTreeWidgetItemIterator>

namespace Jorv::Controls {

namespace {

// A function-local static is built on first use, so the hook can be set even before this unit's
// globals are initialised.
TJorvTreeList::TCornerRadiusHook &TreeListCornerRadiusHook()
{
    static TJorvTreeList::TCornerRadiusHook hook;
    return hook;
}

// Compares addresses without dereferencing node, so a pointer to a freed node may be passed in.
bool treeListHolds(QTreeWidget *tree, const QTreeWidgetItem *node)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (*it == node)
            return true;
    }
    return false;
}

} // namespace

TJorvTreeList::TJorvTreeList(QWidget *parent)
    : QTreeWidget(parent)
{
    RegisterControlEventHandlers();
    setHeaderHidden(true);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *focused, QTreeWidgetItem *previous) {
                // The signal delivers the new item first; the event takes the previous one first.
                FOnFocusedNodeChanged(this, previous, focused);
            });
}

void TJorvTreeList::SetHeight(int value)
{
    TDockLayout::SetControlHeight(this, value);
}

void TJorvTreeList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    FOnDblClick(this);
}

void TJorvTreeList::startDrag(Qt::DropActions supportedActions)
{
    FDraggedNode = currentItem();
    // The base call blocks until the drag ends, so a drop on this tree is handled inside it, while
    // FDraggedNode is set. The reset after it also covers a cancelled drag.
    QTreeWidget::startDrag(supportedActions);
    FDraggedNode = nullptr;
}

void TJorvTreeList::dropEvent(QDropEvent *event)
{
    QObject *const source = event->source();
    DragDrop(source ? source : nullptr, event->position().toPoint());
    // The handler has done what the drop means; the view moves no rows of its own.
    event->setDropAction(Qt::IgnoreAction);
    // With the ignore action the drag does not end as a move, so the base startDrag does not
    // delete the dragged rows.
    event->accept();
    // QTreeWidget::dropEvent is not called, so the view's dragging state and auto-scroll have to
    // be ended here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

void TJorvTreeList::DragDrop(QObject *source, const QPoint &point)
{
    // Qt names the drag's source widget: the viewport for the tree's own rows.
    const bool ownDrag = source == this || source == viewport();
    // Stored before the event fires, so the handler can ask HitPoint and HitNode.
    FHitPoint = point;
    QTreeWidgetItem *const dragged = ownDrag ? FDraggedNode : nullptr;
    FOnDragDrop(this, ownDrag ? this : source, point.x(), point.y());
    // The handler may have freed the dragged node: only a node still in the tree is focused.
    if (ownDrag && dragged && treeListHolds(this, dragged))
        setCurrentItem(dragged);
    if (ownDrag)
        FDraggedNode = nullptr;
    if (QTreeWidgetItem *const focused = currentItem())
        scrollToItem(focused);
}

int TJorvTreeList::ItemIndex() const
{
    QTreeWidgetItem *const item = currentItem();
    if (!item)
        return -1;
    QTreeWidgetItem *const parent = item->parent();
    return parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
}

void TJorvTreeList::SetItemIndex(int index)
{
    // The index counts top-level nodes here, while ItemIndex counts among siblings: a nested
    // node's index written back focuses a top-level node.
    if (index < 0 || index >= topLevelItemCount()) {
        setCurrentItem(nullptr);
        return;
    }
    setCurrentItem(topLevelItem(index));
}

void TJorvTreeList::SetCornerRadiusHook(TCornerRadiusHook hook)
{
    TreeListCornerRadiusHook() = std::move(hook);
}

int TJorvTreeList::CornerRadius()
{
    const TCornerRadiusHook &hook = TreeListCornerRadiusHook();
    return hook ? hook() : 0;
}

void TJorvTreeList::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    UpdateWindowRegion();
    FOnResize(this);
}

void TJorvTreeList::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        UpdateWindowRegion();
}

void TJorvTreeList::showEvent(QShowEvent *event)
{
    QTreeWidget::showEvent(event);
    UpdateWindowRegion();
}

void TJorvTreeList::UpdateWindowRegion()
{
    const int r = CornerRadius();
    // Both sides must exceed twice the radius, or the corner cuts would meet: radius 8 needs at
    // least 17 pixels each way. Smaller trees stay square.
    if (r > 0 && 2 * r < width() && 2 * r < height()) {
        // A rounded region: the rectangle with its four corners cut by quarter ellipses.
        QRegion region(0, 0, width() + 1, height() + 1);
        const int d = 2 * r;
        const QRegion corner = QRegion(0, 0, r, r).subtracted(QRegion(0, 0, d, d, QRegion::Ellipse));
        region -= corner;
        region -= QRegion(width() + 1 - d, 0, d, d).intersected(QRegion(width() + 1 - r, 0, r, r))
                      .subtracted(QRegion(width() + 1 - d, 0, d, d, QRegion::Ellipse));
        region -= QRegion(0, height() + 1 - r, r, r)
                      .subtracted(QRegion(0, height() + 1 - d, d, d, QRegion::Ellipse));
        region -= QRegion(width() + 1 - r, height() + 1 - r, r, r)
                      .subtracted(QRegion(width() + 1 - d, height() + 1 - d, d, d, QRegion::Ellipse));
        setMask(region);
    } else {
        clearMask();
    }
}

} // namespace Jorv::Controls
