#pragma once

#include <QTabWidget>

#include <functional>

class QPainter;
class QStyleOptionTab;

namespace Jorv::Controls {

class TJorvTabSheet : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvTabSheet(QWidget *parent = nullptr) : QWidget(parent) {}
};

class TJorvPageControl;

// Paints the tabs of a page control in a skin's look.
class TJorvTabPainter
{
public:
    virtual ~TJorvTabPainter() = default;
    virtual void PaintTab(QPainter &painter, const QStyleOptionTab &tab, const TJorvPageControl &control) = 0;
};

// Pages on tabs. Every page control is known to the process while it exists, so the
// skins can repaint them all.
class TJorvPageControl : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(int TabIndex READ currentIndex WRITE setCurrentIndex)

public:
    Q_INVOKABLE explicit TJorvPageControl(QWidget *parent = nullptr);
    ~TJorvPageControl() override;

    // A new last page, owned by the page control.
    TJorvTabSheet *AddTab(const QString &caption);

    static const QList<TJorvPageControl *> &PageControls();

    // The skin's tab painter for a page control; none leaves the style's tabs.
    using TTabPainterHook = std::function<TJorvTabPainter *(const TJorvPageControl &)>;
    static void SetTabPainterHook(TTabPainterHook hook);
    TJorvTabPainter *TabPainter() const;

    // The radius of the rounded tabs the skins paint, before scaling.
    int CornerRadius() const { return FCornerRadius; }
    void SetCornerRadius(int value) { FCornerRadius = value; update(); }

private:
    int FCornerRadius = 0;
};

} // namespace Jorv::Controls
