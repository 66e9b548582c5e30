/*
 * Maps the label's horizontal and vertical alignment values onto the single set of Qt flags that
 * QLabel keeps, and draws text too wide for its room in shortened form. Alignment has no copy
 * here: the getters decode alignment(), and each setter replaces its own half of the flags. The
 * elide mode steers both the least width given to layouts and the painting.
 */
#include "Controls/Labels.h"

#include <QPainter>
#include <QStyle>

namespace Jorv::Controls {

TJorvLabel::TJorvLabel(QWidget *parent)
    : QLabel(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

TAlignment TJorvLabel::Alignment() const
{
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight)
        return taRightJustify;
    // Justified text, or no horizontal flag at all, reads as left.
    return horizontal & Qt::AlignHCenter ? taCenter : taLeftJustify;
}

void TJorvLabel::SetAlignment(TAlignment value)
{
    const Qt::Alignment horizontal = value == taRightJustify ? Qt::AlignRight
                                     : value == taCenter     ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    // QLabel replaces both halves at once, so the vertical one is carried over.
    setAlignment(horizontal | (alignment() & Qt::AlignVertical_Mask));
}

TTextLayout TJorvLabel::Layout() const
{
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    if (vertical & Qt::AlignBottom)
        return tlBottom;
    return vertical & Qt::AlignVCenter ? tlCenter : tlTop;
}

void TJorvLabel::SetLayout(TTextLayout layout)
{
    Qt::Alignment vertical;
    switch (layout) {
    case tlTop: vertical = Qt::AlignTop; break;
    case tlCenter: vertical = Qt::AlignVCenter; break;
    case tlBottom: vertical = Qt::AlignBottom; break;
    default: return;
    }
    setAlignment(vertical | (alignment() & Qt::AlignHorizontal_Mask));
}

void TJorvLabel::SetElideMode(Qt::TextElideMode mode)
{
    if (mode == FElideMode)
        return;
    FElideMode = mode;
    // The minimum size hint depends on the mode, so a repaint alone would leave the layout with
    // the old width.
    updateGeometry();
    update();
}

QSize TJorvLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    if (FElideMode == Qt::ElideNone || text().isEmpty())
        return whole;
    constexpr int shownCharacters = 4;
    const QMargins m = contentsMargins();
    const int least = fontMetrics().horizontalAdvance(text().left(shownCharacters) + QChar(0x2026)) + m.left()
                      + m.right() + 2 * margin();
    // For "Description" the least width is that of "Desc" with the dots plus margins; for "OK" the
    // dots would exceed the whole text, so the smaller width wins.
    return {std::min(whole.width(), least), whole.height()};
}

void TJorvLabel::paintEvent(QPaintEvent *event)
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (FElideMode == Qt::ElideNone || textFormat() == Qt::RichText || text().contains(u'\n')
        || fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), FElideMode, room.width());
    // Mirrors left and right alignment in a right-to-left layout.
    style()->drawItemText(&painter, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}

void TJorvLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    FOnResize(this);
}

} // namespace Jorv::Controls
