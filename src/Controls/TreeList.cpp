#include "Controls/TreeList.h"

#include <QRegion>
#include <QResizeEvent>

namespace Jorv::Controls {

namespace {

TJorvTreeList::TCornerRadiusHook &TreeListCornerRadiusHook()
{
    static TJorvTreeList::TCornerRadiusHook hook;
    return hook;
}

} // namespace

TJorvTreeList::TJorvTreeList(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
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
