#pragma once

#include <QProgressBar>

namespace Jorv::Controls {

// A progress bar with a floating-point position and an optional percent text.
class TJorvProgressBar : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(double Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool Marquee READ Marquee WRITE SetMarquee)
    Q_PROPERTY(bool PercentText READ PercentText WRITE SetPercentText)

public:
    Q_INVOKABLE explicit TJorvProgressBar(QWidget *parent = nullptr);

    int Min() const { return FMin; }
    void SetMin(int value);
    int Max() const { return FMax; }
    void SetMax(int value);
    double Position() const { return FPosition; }
    void SetPosition(double value);
    bool Marquee() const { return FMarquee; }
    void SetMarquee(bool value);
    bool PercentText() const { return FPercentText; }
    void SetPercentText(bool value);

    // Empty while the bar runs as a marquee or has no range.
    QString text() const override;

private:
    void Refresh();

    double FPosition = 0;
    int FMin = 0;
    int FMax{100};
    bool FMarquee = false;
    bool FPercentText = false;
};

} // namespace Jorv::Controls
