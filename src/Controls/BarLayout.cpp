/*
 * Places a tool bar's controls on one or two rows and keeps the bar's height in step. A pass
 * starts in setGeometry: RowsFor picks the row count from the controls' least widths, RowEntries
 * picks the shown controls of a row, and LayOutRow shares out its width. FEntries holds the
 * controls in the order added, which decides both their place and who gives way first. FToldRows
 * remembers the row count last passed on, so the container is told only of a change.
 */
#include "Controls/BarLayout.h"

#include "Controls/DockLayout.h"
#include "UI/ToolsVcl.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace Jorv::Controls {

namespace {

int HorizontalMargins(const QWidget *control)
{
    const QMargins m = UI::AlignedMargins(control);
    return m.left() + m.right();
}

} // namespace

TBarLayout::TBarLayout(QWidget *bar)
    : QLayout(bar)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TBarLayout::~TBarLayout()
{
    // Deleting a QWidgetItem leaves its widget alone; the controls belong to the bar.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TBarLayout::AddControl(QWidget *control, TBarSide side, int row, bool reserved, bool optional)
{
    addChildWidget(control);
    FEntries << TEntry{new QWidgetItem(control), side, std::clamp(row, 0, 1), reserved, optional};
    invalidate();
}

void TBarLayout::SetRowHeight(int height)
{
    // Rows() is 1 before the first pass, so a height of 30 makes the bar 30 high plus its margins.
    // Storing the count keeps a first pass that also needs one row from queuing the same height
    // again.
    FRowHeight = std::max(0, height);
    FToldRows = Rows();
    if (QWidget *bar = parentWidget())
        TDockLayout::SetControlHeight(bar, FToldRows * FRowHeight + contentsMargins().top()
                                               + contentsMargins().bottom());
}

bool TBarLayout::Shown(const TEntry &entry) const
{
    // isHidden, not isVisible: controls of a bar that is not on screen yet must count too. Items
    // without a widget fail here, which lets the width methods use the widget unchecked.
    return entry.Item->widget() && !entry.Item->widget()->isHidden();
}

bool TBarLayout::Counts(const TEntry &entry) const
{
    return Shown(entry) || (entry.Reserved && entry.Item->widget());
}

int TBarLayout::OwnWidth(const TEntry &entry) const
{
    // A label is as wide as its text; a button or panel keeps the width it was given.
    const QWidget *control = entry.Item->widget();
    // The fill is measured by its size hint because its present width is only the room the last
    // pass gave it.
    const bool given = control->testAttribute(Qt::WA_Resized) && entry.Side != bsFill && !qobject_cast<const QLabel *>(control);
    const int own = given ? control->width() : control->sizeHint().width();
    return std::max(0, own) + HorizontalMargins(control);
}

int TBarLayout::LeastWidth(const TEntry &entry) const
{
    const QWidget *control = entry.Item->widget();
    const int least = std::max(control->minimumSize().width(), control->minimumSizeHint().width());
    // Capped at OwnWidth, so the difference of the two, which LayOutRow takes away, is never
    // negative.
    return std::min(OwnWidth(entry), std::max(0, least) + HorizontalMargins(control));
}

// The width is the room inside the contents margins. Least widths of 100, 150 and 80 need one row
// at 330 and two at 329; two is the limit, even if a row then still overflows.
int TBarLayout::RowsFor(int width) const
{
    int needed = 0;
    for (const TEntry &entry : FEntries)
        if (Counts(entry) && !entry.Optional)
            needed += LeastWidth(entry);
    return needed <= width ? 1 : 2;
}

// The pointers lead into FEntries, so the list must not outlive a change to it. A hidden reserved
// control is left out: it weighs in RowsFor but gets no place.
QList<const TBarLayout::TEntry *> TBarLayout::RowEntries(int row, int rows) const
{
    QList<const TEntry *> entries;
    for (const TEntry &entry : FEntries)
        if (Shown(entry) && (rows == 1 || entry.Row == row))
            entries << &entry;
    return entries;
}

bool TBarLayout::FitsWhole(const QWidget *control) const
{
    const auto own = std::find_if(FEntries.cbegin(), FEntries.cend(),
                                  [control](const TEntry &entry) { return entry.Item->widget() == control; });
    if (own == FEntries.cend())
        return false;
    const QWidget *bar = parentWidget();
    // Taken from the bar itself, since FWidth is only as recent as the last pass.
    const int width = bar ? bar->contentsRect().width() - contentsMargins().left() - contentsMargins().right()
                          : FWidth;
    const int rows = RowsFor(width);
    // The control asked about counts even while hidden, so its owner can ask before showing it.
    int used = OwnWidth(*own);
    for (const TEntry &entry : FEntries)
        if (&entry != &*own && Shown(entry) && !entry.Optional && (rows == 1 || entry.Row == own->Row))
            used += LeastWidth(entry);
    return used <= width;
}

void TBarLayout::LayOutRow(const QList<const TEntry *> &entries, const QRect &rect) const
{
    // Each control at its own width, the fill at its least; what the row lacks the
    // controls that can narrow give, the last added first.
    QList<int> widths;
    int total = 0;
    for (const TEntry *entry : entries) {
        widths << (entry->Side == bsFill ? LeastWidth(*entry) : OwnWidth(*entry));
        total += widths.constLast();
    }
    for (qsizetype i = entries.size() - 1; i >= 0 && total > rect.width(); --i) {
        if (entries.at(i)->Side == bsFill)
            continue;
        // In a row 300 wide, controls of 200 and 150 lack 50; if the last can go down to 100 it
        // gives all 50 and the first keeps its width.
        const int give = std::min(total - rect.width(), widths.at(i) - LeastWidth(*entries.at(i)));
        widths[i] -= give;
        total -= give;
    }
    // An optional control that still finds no room stands aside until its owner hides it.
    for (qsizetype i = entries.size() - 1; i >= 0 && total > rect.width(); --i)
        if (entries.at(i)->Optional) {
            total -= widths.at(i);
            widths[i] = 0;
        }
    int left = rect.left();
    // QRect::right() is the last column inside, so one more gives the edge to subtract widths
    // from.
    int right = rect.right() + 1;
    // Both sides are summed before anything is placed, because the fill may have been added ahead
    // of its neighbours.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i)->Side == bsLeft)
            left += widths.at(i);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i)->Side == bsRight)
            right -= widths.at(i);
    const int fillLeft = left;
    const int fillWidth = std::max(0, right - fillLeft);
    left = rect.left();
    right = rect.right() + 1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QWidget *control = entries.at(i)->Item->widget();
        QRect slot;
        switch (entries.at(i)->Side) {
        case bsLeft:
            slot = QRect(left, rect.top(), widths.at(i), rect.height());
            left += widths.at(i);
            break;
        case bsRight:
            right -= widths.at(i);
            slot = QRect(right, rect.top(), widths.at(i), rect.height());
            break;
        case bsFill:
            slot = QRect(fillLeft, rect.top(), fillWidth, rect.height());
            break;
        }
        const QRect inner = slot.marginsRemoved(UI::AlignedMargins(control));
        // A slot of width 0 turns negative once the margins are removed; the size is held at 0 or
        // more.
        control->setGeometry(QRect(inner.topLeft(), inner.size().expandedTo(QSize(0, 0))));
    }
}

void TBarLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inside = rect.marginsRemoved(contentsMargins());
    FWidth = inside.width();
    const int rows = RowsFor(FWidth);
    // Until the queued height arrives, two rows may have to share the height of one: 30 gives 15
    // each. Without a set row height the rows split the bar evenly.
    const int rowHeight = FRowHeight > 0 ? std::min(FRowHeight, inside.height() / rows) : inside.height() / rows;
    for (int row = 0; row < rows; ++row)
        LayOutRow(RowEntries(row, rows), QRect(inside.left(), inside.top() + row * rowHeight, inside.width(), rowHeight));
    if (rows != FToldRows)
        TellContainerTheHeight(rows);
    emit LaidOut();
}

void TBarLayout::TellContainerTheHeight(int rows)
{
    // Recorded before the call is queued, so that further passes with the same count do not queue
    // it again.
    FToldRows = rows;
    if (FRowHeight <= 0)
        return;
    // Not from inside the layout's own pass: the new height lays the bar out again.
    QPointer<QWidget> bar = parentWidget();
    const int height = rows * FRowHeight + contentsMargins().top() + contentsMargins().bottom();
    // With this as context the call is dropped if the layout goes first; the QPointer covers the
    // bar.
    QMetaObject::invokeMethod(
        this,
        [bar, height] {
            if (bar && bar->height() != height)
                TDockLayout::SetControlHeight(bar, height);
        },
        Qt::QueuedConnection);
}

// Items that come through QLayout's own interface stand left on row 0; one without a widget is
// kept but never placed.
void TBarLayout::addItem(QLayoutItem *item)
{
    FEntries << TEntry{item, bsLeft, 0, false, false};
    invalidate();
}

QLayoutItem *TBarLayout::itemAt(int index) const
{
    return index >= 0 && index < FEntries.size() ? FEntries.at(index).Item : nullptr;
}

// The caller takes over the item. The null past the end is what stops the destructor's loop.
QLayoutItem *TBarLayout::takeAt(int index)
{
    if (index < 0 || index >= FEntries.size())
        return nullptr;
    QLayoutItem *item = FEntries.takeAt(index).Item;
    invalidate();
    return item;
}

QSize TBarLayout::sizeHint() const
{
    int width = 0;
    for (const TEntry &entry : FEntries)
        if (Shown(entry))
            width += OwnWidth(entry);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), std::max(1, Rows()) * FRowHeight + m.top() + m.bottom()};
}

// The width asks for the margins only, so the controls do not keep the window from narrowing; the
// layout wraps instead.
QSize TBarLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), FRowHeight + m.top() + m.bottom()};
}

} // namespace Jorv::Controls
