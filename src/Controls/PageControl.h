#pragma once

#include "Controls/ControlEvents.h"
#include "System/Platform/Method.h"

#include <QTabWidget>

#include <functional>

class QPainter;
class QStyleOptionTab;

namespace Jorv::Controls {

class TJorvPageControl;

// One page. Its caption is its tab's text; the tag is a number the program keeps on it.
class TJorvTabSheet : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    Q_INVOKABLE explicit TJorvTabSheet(QWidget *parent = nullptr) : QWidget(parent) {}

    // The page control whose page this is; null while it is on none.
    TJorvPageControl *PageControl() const;
    // The tab's text once the sheet is on a page control, the stored caption before.
    QString Caption() const;
    void SetCaption(const QString &value);
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

private:
    QString FCaption;
    int FTag = 0;
};

// Paints the tabs of a page control in a skin's look.
class TJorvTabPainter
{
public:
    virtual ~TJorvTabPainter() = default;
    virtual void PaintTab(QPainter &painter, const QStyleOptionTab &tab, const TJorvPageControl &control) = 0;
};

// Pages on tabs. Every page control is known to the process while it exists, so the
// skins can repaint them all. OnChanging is asked before the user's click, key or wheel
// turns to another page and may keep the shown one; OnChange follows every change of the
// active page; OnMouseDown reports presses on the tab strip in the control's coordinates.
class TJorvPageControl : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(int TabIndex READ currentIndex WRITE setCurrentIndex)
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(Jorv::Controls::TPageChangingEvent OnChanging READ OnChanging WRITE SetOnChanging)
    Q_PROPERTY(Jorv::Controls::TMouseEvent OnMouseDown READ OnMouseDown WRITE SetOnMouseDown)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvPageControl(QWidget *parent = nullptr);
    ~TJorvPageControl() override;

    // A new last page, owned by the page control.
    TJorvTabSheet *AddTab(const QString &caption);
    // The page whose tab lies under a point in the control's coordinates; null for none.
    TJorvTabSheet *TabSheetAt(const QPoint &point) const;
    TJorvTabSheet *ActivePage() const;

    // Asks OnChanging whether the page at Index may become the active one.
    bool CanChangeTo(int index);

    void SetHeight(int value);

    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }
    TPageChangingEvent OnChanging() const { return FOnChanging; }
    void SetOnChanging(const TPageChangingEvent &event) { FOnChanging = event; }
    TMouseEvent OnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(const TMouseEvent &event) { FOnMouseDown = event; }
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

    static const QList<TJorvPageControl *> &PageControls();

    // The skin's tab painter for a page control; none leaves the style's tabs.
    using TTabPainterHook = std::function<TJorvTabPainter *(const TJorvPageControl &)>;
    static void SetTabPainterHook(TTabPainterHook hook);
    TJorvTabPainter *TabPainter() const;

    // The radius of the rounded tabs the skins paint, before scaling.
    int CornerRadius() const { return FCornerRadius; }
    void SetCornerRadius(int value) { FCornerRadius = value; update(); }

    // For the tab strip: a press at a point of the strip.
    void TabStripPressed(QMouseEvent *event, const QPoint &stripPoint);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int FCornerRadius = 0;
    System::TNotifyEvent FOnChange;
    TPageChangingEvent FOnChanging;
    TMouseEvent FOnMouseDown;
    System::TNotifyEvent FOnResize;
};

} // namespace Jorv::Controls
