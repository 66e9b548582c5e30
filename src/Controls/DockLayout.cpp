/*
 * Lays a container's children out in strips along its edges. The docking lives in each widget's
 * "Align" property rather than in the layout, so DockOrder reads it afresh on every pass.
 * setGeometry walks that order inwards and cuts strips off one remaining rectangle; sizeHint walks
 * it backwards and adds the same strips up. Changing the property does not start a pass by itself,
 * whereas Relayout runs one at once.
 */
#include "Controls/DockLayout.h"

#include "UI/ToolsVcl.h"

#include <QWidget>

namespace Jorv::Controls {

namespace {

const char *const dockAlignProperty = "Align";

bool DockHasMargins(const QWidget *control)
{
    return control->property("AlignWithMargins").toBool();
}

QMargins DockMargins(const QWidget *control)
{
    return DockHasMargins(control) ? UI::AlignedMargins(control) : QMargins();
}

// The size a docked child keeps: the one it was given, or its own wish before that.
QSize DockKeptSize(const QWidget *control)
{
    // Qt sets WA_Resized on any explicit resize or setGeometry, so after its first layout pass a
    // child keeps the size it got there and no longer follows its hint.
    if (control->testAttribute(Qt::WA_Resized))
        return control->size();
    // A widget without a hint reports -1 by -1; the clamp turns that into an empty size.
    return control->sizeHint().expandedTo(QSize(0, 0));
}

// What a child needs on the side that docking stretches.
QSize DockLeastSize(const QWidget *control)
{
    return control->minimumSize().expandedTo(control->minimumSizeHint()).expandedTo(QSize(0, 0));
}

} // namespace

TDockLayout::TDockLayout(QWidget *container)
    : QLayout(container)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TDockLayout::~TDockLayout()
{
    // Deletes the layout items only; the widgets belong to their parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TDockLayout::AddControl(QWidget *control, TAlign align)
{
    SetControlAlign(control, align);
    addWidget(control);
}

TAlign TDockLayout::ControlAlign(const QWidget *control)
{
    if (!control)
        return alNone;
    const QVariant value = control->property(dockAlignProperty);
    bool ok = false;
    // A missing, unconvertible or out-of-range value counts as alNone, and DockOrder then passes
    // the child over.
    const int align = value.toInt(&ok);
    return ok && align >= alNone && align <= alCustom ? TAlign(align) : alNone;
}

void TDockLayout::SetControlAlign(QWidget *control, TAlign align)
{
    if (control)
        control->setProperty(dockAlignProperty, QVariant::fromValue(align));
}

void TDockLayout::SetControlHeight(QWidget *control, int height)
{
    // The resize comes first because it also marks the control as resized, which makes
    // DockKeptSize take this height in the pass that follows.
    control->resize(control->width(), qMax(0, height));
    QWidget *const container = control->parentWidget();
    if (auto *layout = container ? qobject_cast<TDockLayout *>(container->layout()) : nullptr)
        layout->Relayout();
}

void TDockLayout::addItem(QLayoutItem *item)
{
    FItems << item;
    invalidate();
}

QLayoutItem *TDockLayout::itemAt(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems.at(index) : nullptr;
}

QLayoutItem *TDockLayout::takeAt(int index)
{
    if (index < 0 || index >= FItems.size())
        return nullptr;
    QLayoutItem *const item = FItems.takeAt(index);
    invalidate();
    return item;
}

// Visible docked children in the order they take their strips.
QList<QLayoutItem *> TDockLayout::DockOrder() const
{
    QList<QLayoutItem *> order;
    for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient})
        for (QLayoutItem *item : FItems)
            if (item->widget() && !item->isEmpty() && ControlAlign(item->widget()) == align)
                order << item;
    return order;
}

QWidget *TDockLayout::NeighbourBefore(const QWidget *control) const
{
    // Remembers the last child of the same side until the control turns up. The result is null for
    // the first child of a side and for a control that is hidden or not docked here.
    const TAlign align = ControlAlign(control);
    QWidget *neighbour = nullptr;
    for (QLayoutItem *item : DockOrder()) {
        if (item->widget() == control)
            return neighbour;
        if (ControlAlign(item->widget()) == align)
            neighbour = item->widget();
    }
    return nullptr;
}

void TDockLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // QRect's right and bottom are inclusive, hence the +1 and -1 below. In a rest of 100 by 80, a
    // top child 20 high fills rows 0 to 19 and rest starts at 20; a right child 30 wide then
    // starts at 99 + 1 - 30 = 70, leaving 70 by 60.
    QRect rest = rect.marginsRemoved(contentsMargins());
    for (QLayoutItem *item : DockOrder()) {
        QWidget *const control = item->widget();
        const QMargins m = DockMargins(control);
        const QSize kept = DockKeptSize(control);
        QRect slot;
        switch (ControlAlign(control)) {
        case alTop:
            slot = QRect(rest.left(), rest.top(), rest.width(), kept.height() + m.top() + m.bottom());
            rest.setTop(slot.bottom() + 1);
            break;
        case alBottom:
            slot = QRect(rest.left(), rest.bottom() + 1 - (kept.height() + m.top() + m.bottom()), rest.width(),
                         kept.height() + m.top() + m.bottom());
            rest.setBottom(slot.top() - 1);
            break;
        case alLeft:
            slot = QRect(rest.left(), rest.top(), kept.width() + m.left() + m.right(), rest.height());
            rest.setLeft(slot.right() + 1);
            break;
        case alRight:
            slot = QRect(rest.right() + 1 - (kept.width() + m.left() + m.right()), rest.top(),
                         kept.width() + m.left() + m.right(), rest.height());
            rest.setRight(slot.left() - 1);
            break;
        default:
            // The client does not shrink rest, so a second client would get the same rectangle,
            // and ClientRect includes the client's area.
            slot = rest;
            break;
        }
        const QRect inner = slot.marginsRemoved(m);
        // Strips may ask for more than the container has, which turns rest negative; such sizes
        // are clamped to zero.
        control->setGeometry(QRect(inner.topLeft(), inner.size().expandedTo(QSize(0, 0))));
    }
    FClientRect = QRect(rest.topLeft(), rest.size().expandedTo(QSize(0, 0)));
}

// The least container that holds every docked child at its kept size: taken from the
// client outwards, each strip adds its extent on its own axis and needs at least its
// child's least size on the other.
QSize TDockLayout::sizeHint() const
{
    const QList<QLayoutItem *> order = DockOrder();
    QSize need(0, 0);
    // For a client of 50 by 40, a left child 30 wide and a top child 20 high, need grows from 50
    // by 40 to 80 by 40 and then 80 by 60.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const QWidget *const control = (*it)->widget();
        const QMargins m = DockMargins(control);
        const QSize kept = DockKeptSize(control).grownBy(m);
        const QSize least = DockLeastSize(control).grownBy(m);
        switch (ControlAlign(control)) {
        case alTop:
        case alBottom:
            need = QSize(qMax(need.width(), least.width()), need.height() + kept.height());
            break;
        case alLeft:
        case alRight:
            need = QSize(need.width() + kept.width(), qMax(need.height(), least.height()));
            break;
        default:
            need = need.expandedTo(AutoSize() ? kept : least);
            break;
        }
    }
    return need.grownBy(contentsMargins());
}

QSize TDockLayout::minimumSize() const
{
    // Without AutoSize the container may shrink down to its padding, whatever its children need.
    return AutoSize() ? sizeHint() : QSize(contentsMargins().left() + contentsMargins().right(),
                                           contentsMargins().top() + contentsMargins().bottom());
}

void TDockLayout::Relayout()
{
    // activate does nothing while the layout still counts as activated, so invalidate has to come
    // first.
    invalidate();
    activate();
}

} // namespace Jorv::Controls
