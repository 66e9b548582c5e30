#pragma once

#include "Controls/ControlTypes.h"

#include <QLayout>
#include <QList>

namespace Jorv::Controls {

// Docks a container's children to its edges the way forms are designed: each child's
// "Align" (alTop, alBottom, alLeft, alRight, alClient) takes a strip of what the
// children before it left, tops first, then bottoms, lefts, rights and the client,
// each kind in the order the children were added. A docked child keeps its own height
// (top, bottom) or width (left, right); the other side is stretched. With
// "AlignWithMargins" set, its "Margins" stay free around it. Padding is kept free inside
// the container. With AutoSize the container takes the size its children need.
class TDockLayout : public QLayout
{
    Q_OBJECT

public:
    explicit TDockLayout(QWidget *container = nullptr);
    ~TDockLayout() override;

    // Sets the child's "Align" and docks it after the children added before.
    void AddControl(QWidget *control, TAlign align);

    QMargins Padding() const { return contentsMargins(); }
    void SetPadding(const QMargins &padding) { setContentsMargins(padding); }
    bool AutoSize() const { return sizeConstraint() == SetFixedSize; }
    void SetAutoSize(bool value) { setSizeConstraint(value ? SetFixedSize : SetDefaultConstraint); }

    // The child's docking, read from its "Align" property; alNone without one.
    static TAlign ControlAlign(const QWidget *control);
    static void SetControlAlign(QWidget *control, TAlign align);
    // Gives a control a height of its own (a stored pane height), which a docking
    // container keeps from then on.
    static void SetControlHeight(QWidget *control, int height);

    // The docked child that comes before Control on its side (a splitter's neighbour).
    QWidget *NeighbourBefore(const QWidget *control) const;
    // What the docked strips leave over, inside the padding, at the last layout.
    QRect ClientRect() const { return FClientRect; }
    // Lays the children out again at once, after a docked child changed its size.
    void Relayout();

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(FItems.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

private:
    QList<QLayoutItem *> DockOrder() const;

    QList<QLayoutItem *> FItems;
    QRect FClientRect;
};

} // namespace Jorv::Controls
