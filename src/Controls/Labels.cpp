#include "Controls/Labels.h"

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
    return horizontal & Qt::AlignHCenter ? taCenter : taLeftJustify;
}

void TJorvLabel::SetAlignment(TAlignment value)
{
    const Qt::Alignment horizontal = value == taRightJustify ? Qt::AlignRight
                                     : value == taCenter     ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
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

void TJorvLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    FOnResize(this);
}

} // namespace Jorv::Controls
