#pragma once

#include "UI/Graphics.h"

#include <QScrollBar>

namespace Jorv::Controls {

// The colours a proposal scroll bar paints with.
struct TProposalScrollBarColors
{
    QColor Handle;
    QColor Arrow;
    QColor Groove;
    QColor Button;
};

// The scroll bar of the completion popup, in the colours of the active skin: its
// selection, content text, content and control colours; without a skin the palette's
// highlight, window text, window and button colours.
class TJorvProposalScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit TJorvProposalScrollBar(QWidget *parent = nullptr);

    // A page step outside 1 to 32767 is a range error.
    int LargeChange() const { return pageStep(); }
    void SetLargeChange(int value);

    TProposalScrollBarColors Colors() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Jorv::Controls
