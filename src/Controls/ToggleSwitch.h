#pragma once

#include "UI/Graphics.h"

#include <QCheckBox>
#include <QRect>
#include <QSize>

namespace Jorv::Controls {

// An on/off switch drawn as a rounded track with a round thumb, its caption beside it.
// It is a check box underneath, so the code that finds input controls and the key
// handling treat it as one; the partly checked state shows the thumb centred.
class TJorvToggleSwitch : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)

public:
    Q_INVOKABLE explicit TJorvToggleSwitch(QWidget *parent = nullptr);

    // The track of a font: its text height high, 9/5 of that wide.
    static QSize SwitchSize(const QFont &font);
    // In a cell of the given height, where the switch may not fit.
    static QSize SwitchSizeInCell(const QFont &font, int availableHeight);
    // The thumb square inside a track; Delta moves it toward the middle while it animates.
    static QRect ThumbRect(const QRect &track, Qt::CheckState state, int delta = 0);
    static int ThumbInset(int trackHeight);
    // Per channel min(255, a × p / 100 + b × (100 − p) / 100).
    static UI::TColor BlendColors(UI::TColor a, UI::TColor b, int percent);
    UI::TColor TrackColor() const;
    UI::TColor ThumbColor() const;

    int NaturalWidth() const;
    // The caption's side: left or right puts the switch at that side of the caption's
    // left; centre shows the switch alone.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QRect TrackRect() const;
    int ContentOffset() const;
    int TextGap() const;

    Qt::Alignment FAlignment = Qt::AlignLeft;
};

} // namespace Jorv::Controls
