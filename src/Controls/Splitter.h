#pragma once

#include "Controls/ControlTypes.h"
#include "System/Platform/Method.h"

#include <QPoint>
#include <QWidget>

namespace Jorv::Controls {

class TDockLayout;

// A handle docked in a TDockLayout beside the control it resizes: the docked control
// before it on the same side. Dragging it changes that control's height (top, bottom)
// or width (left, right), never below MinSize nor below the control's minimum, and
// never so far that less than MinSize of the client space is left.
class TJorvSplitter : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(Jorv::Controls::TResizeStyle ResizeStyle READ ResizeStyle WRITE SetResizeStyle)
    Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnMoved READ OnMoved WRITE SetOnMoved)

public:
    Q_INVOKABLE explicit TJorvSplitter(QWidget *parent = nullptr);

    TAlign Align() const { return FAlign; }
    // Top, bottom, left and right dock the handle; other values are ignored.
    void SetAlign(TAlign value);
    // rsUpdate resizes while dragging; anything else only when the handle is let go.
    TResizeStyle ResizeStyle() const { return FLiveUpdate ? rsUpdate : rsNone; }
    void SetResizeStyle(TResizeStyle value) { FLiveUpdate = value == rsUpdate; }
    int MinSize() const { return FMinSize; }
    void SetMinSize(int value) { FMinSize = qMax(0, value); }

    QWidget *Neighbour() const;

    // After every drag, once the handle is let go.
    System::TNotifyEvent OnMoved() const { return FOnMoved; }
    void SetOnMoved(const System::TNotifyEvent &event) { FOnMoved = event; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TDockLayout *DockLayout() const;
    bool Vertical() const { return FAlign == alTop || FAlign == alBottom; }
    int Extent(const QWidget *control) const;
    int DraggedExtent(const QPoint &globalPos) const;
    void ResizeNeighbour(int extent);

    TAlign FAlign = alLeft;
    bool FLiveUpdate = true;
    int FMinSize = 30;
    bool FDragging = false;
    QPoint FDragStart;
    int FStartExtent = 0;
    int FMaxExtent = 0;
    System::TNotifyEvent FOnMoved;
};

} // namespace Jorv::Controls
