/*
 * Resizes the docked control beside the handle by mouse. A press records the start position, the
 * start size and the upper limit; moves and the release compute the new size from these, and
 * ResizeNeighbour applies it and has the layout arrange itself again.
 */
#include "Controls/Splitter.h"

#include "Controls/DockLayout.h"

#include <QMouseEvent>

namespace Jorv::Controls {

TJorvSplitter::TJorvSplitter(QWidget *parent)
    : QWidget(parent)
{
    resize(5, 5);
    SetAlign(alLeft);
}

void TJorvSplitter::SetAlign(TAlign value)
{
    if (value != alTop && value != alBottom && value != alLeft && value != alRight)
        return;
    FAlign = value;
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
    if (TDockLayout *const layout = DockLayout())
        layout->invalidate();
}

TDockLayout *TJorvSplitter::DockLayout() const
{
    return parentWidget() ? qobject_cast<TDockLayout *>(parentWidget()->layout()) : nullptr;
}

QWidget *TJorvSplitter::Neighbour() const
{
    TDockLayout *const layout = DockLayout();
    return layout ? layout->NeighbourBefore(this) : nullptr;
}

int TJorvSplitter::Extent(const QWidget *control) const
{
    return Vertical() ? control->height() : control->width();
}

int TJorvSplitter::DraggedExtent(const QPoint &globalPos) const
{
    // Measured from the press, not from the last event, so clamped steps do not add up to a drift.
    // Global coordinates are needed because the handle itself moves during the drag.
    const QPoint moved = globalPos - FDragStart;
    int delta = Vertical() ? moved.y() : moved.x();
    // On these sides the control grows as the handle moves left or up: a start of 100 and a move
    // of -20 give 120.
    if (FAlign == alBottom || FAlign == alRight)
        delta = -delta;
    QWidget *const neighbour = Neighbour();
    const int least = qMax(FMinSize, Vertical() ? neighbour->minimumHeight() : neighbour->minimumWidth());
    // The lower bound is applied last, so it wins if it exceeds FMaxExtent.
    return qMax(least, qMin(FStartExtent + delta, FMaxExtent));
}

void TJorvSplitter::ResizeNeighbour(int extent)
{
    QWidget *const neighbour = Neighbour();
    if (!neighbour || extent == Extent(neighbour))
        return;
    if (Vertical())
        neighbour->resize(neighbour->width(), extent);
    else
        neighbour->resize(extent, neighbour->height());
    DockLayout()->Relayout();
}

void TJorvSplitter::mousePressEvent(QMouseEvent *event)
{
    QWidget *const neighbour = Neighbour();
    if (event->button() != Qt::LeftButton || !neighbour) {
        QWidget::mousePressEvent(event);
        return;
    }
    FDragging = true;
    FDragStart = event->globalPosition().toPoint();
    FStartExtent = Extent(neighbour);
    const QRect client = DockLayout()->ClientRect();
    // A control of 100, remaining client space of 400 and a minimum of 30 allow up to 470. It is
    // worked out once, at the press, because the client space changes during a live drag.
    FMaxExtent = FStartExtent + (Vertical() ? client.height() : client.width()) - FMinSize;
    if (Vertical())
        FMaxExtent = qMin(FMaxExtent, neighbour->maximumHeight());
    else
        FMaxExtent = qMin(FMaxExtent, neighbour->maximumWidth());
    event->accept();
}

void TJorvSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!FDragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (FLiveUpdate)
        ResizeNeighbour(DraggedExtent(event->globalPosition().toPoint()));
    event->accept();
}

void TJorvSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!FDragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    FDragging = false;
    // Applies the final position in both modes; without live update this is the only resize of the
    // drag.
    ResizeNeighbour(DraggedExtent(event->globalPosition().toPoint()));
    event->accept();
    FOnMoved(this);
}

} // namespace Jorv::Controls
