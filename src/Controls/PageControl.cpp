/*
 * Implements tabbed pages whose user-made page changes can be refused. The tab strip passes
 * clicks, keys and the wheel through CanChangeTo before the page turns, while a call of
 * setCurrentIndex from the program is not asked about. OnChange hangs on QTabWidget's
 * currentChanged signal, so it follows changes from either side. A list of live controls and a
 * painter hook, both process-wide, let a skin find the controls and draw their tabs.
 */
#include "Controls/PageControl.h"

#include "Controls/DockLayout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QWheelEvent>

namespace Jorv::Controls {

namespace {

QList<TJorvPageControl *> &PageControlList()
{
    static QList<TJorvPageControl *> list;
    return list;
}

TJorvPageControl::TTabPainterHook &PageControlTabPainterHook()
{
    static TJorvPageControl::TTabPainterHook hook;
    return hook;
}

// Hands its tabs to the skin's painter when there is one, and lets the page control
// veto a page change the user asks for before the strip makes it.
class TJorvPageTabBar : public QTabBar
{
public:
    explicit TJorvPageTabBar(TJorvPageControl *control) : QTabBar(control), FControl(control) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The painter is asked for at each paint, so a new skin shows at the next repaint. With a
        // painter the style draws nothing here: each tab's state, text and place reach the painter
        // in the style option.
        TJorvTabPainter *const tabPainter = FControl->TabPainter();
        if (!tabPainter) {
            QTabBar::paintEvent(event);
            return;
        }
        QPainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            tabPainter->PaintTab(painter, tab, *FControl);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint point = event->position().toPoint();
        // The press is reported before the veto, so OnMouseDown also hears of refused tabs, other
        // buttons and the empty part of the strip.
        FControl->TabStripPressed(event, point);
        const int index = tabAt(point);
        // Only a left press on another tab is asked about. A refused press never reaches QTabBar,
        // which would make the tab current.
        if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex()
            && !FControl->CanChangeTo(index)) {
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        vetoable([&] { QTabBar::keyPressEvent(event); });
    }

#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent *event) override
    {
        vetoable([&] { QTabBar::wheelEvent(event); });
    }
#endif

private:
    // Keys and the wheel pick the next page inside the strip: the strip works out the
    // page unheard, and the change is then made, or not, as OnChanging decides.
    template <class Handle>
    void vetoable(Handle handle)
    {
        // Example: page 0 is shown and the right arrow moves the strip to 1. With signals blocked
        // the page stack does not follow; the strip is put back to 0, and only a granted
        // CanChangeTo(1) makes the change again, this time with signals. Without the step back the
        // strip would already stand on 1 and setCurrentIndex would report no change.
        const int before = currentIndex();
        {
            const QSignalBlocker blocker(this);
            handle();
        }
        const int after = currentIndex();
        if (after == before)
            return;
        {
            const QSignalBlocker blocker(this);
            setCurrentIndex(before);
        }
        if (FControl->CanChangeTo(after))
            FControl->setCurrentIndex(after);
    }

    TJorvPageControl *FControl;
};

} // namespace

TJorvPageControl *TJorvTabSheet::PageControl() const
{
    // A page lies in the page control's stack of pages.
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *control = qobject_cast<TJorvPageControl *>(parent))
            return control;
    }
    return nullptr;
}

QString TJorvTabSheet::Caption() const
{
    const TJorvPageControl *control = PageControl();
    const int index = control ? control->indexOf(const_cast<TJorvTabSheet *>(this)) : -1;
    return index >= 0 ? control->tabText(index) : FCaption;
}

void TJorvTabSheet::SetCaption(const QString &value)
{
    // Stored even while the sheet has a tab, so that the caption set here remains when the sheet
    // is taken off its page control.
    FCaption = value;
    TJorvPageControl *control = PageControl();
    const int index = control ? control->indexOf(this) : -1;
    if (index >= 0)
        control->setTabText(index, value);
}

TJorvPageControl::TJorvPageControl(QWidget *parent)
    : QTabWidget(parent)
{
    RegisterControlEventHandlers();
    setTabBar(new TJorvPageTabBar(this));
    PageControlList() << this;
    connect(this, &QTabWidget::currentChanged, this, [this] { FOnChange(this); });
}

TJorvPageControl::~TJorvPageControl()
{
    // The pages go after this part of the control: their going is nobody's page change.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
    PageControlList().removeOne(this);
}

TJorvTabSheet *TJorvPageControl::AddTab(const QString &caption)
{
    auto *sheet = new TJorvTabSheet(this);
    addTab(sheet, caption);
    return sheet;
}

TJorvTabSheet *TJorvPageControl::TabSheetAt(const QPoint &point) const
{
    const QTabBar *bar = tabBar();
    const int index = bar->tabAt(bar->mapFrom(this, point));
    return index >= 0 ? qobject_cast<TJorvTabSheet *>(widget(index)) : nullptr;
}

TJorvTabSheet *TJorvPageControl::ActivePage() const
{
    return qobject_cast<TJorvTabSheet *>(currentWidget());
}

bool TJorvPageControl::CanChangeTo(int index)
{
    // The change is allowed unless a handler clears the flag; the handler gets the page that would
    // be shown, not the present one.
    bool allowChange = true;
    FOnChanging(this, widget(index), allowChange);
    return allowChange;
}

void TJorvPageControl::SetHeight(int value)
{
    TDockLayout::SetControlHeight(this, value);
}

void TJorvPageControl::TabStripPressed(QMouseEvent *event, const QPoint &stripPoint)
{
    // A strip lying at (0, 270) in the control turns a press at (15, 5) into (15, 275).
    const QPoint point = tabBar()->mapTo(this, stripPoint);
    FOnMouseDown(this, MouseButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()),
                 point.x(), point.y());
}

void TJorvPageControl::resizeEvent(QResizeEvent *event)
{
    QTabWidget::resizeEvent(event);
    FOnResize(this);
}

void TJorvPageControl::SetTabPainterHook(TTabPainterHook hook)
{
    PageControlTabPainterHook() = std::move(hook);
}

TJorvTabPainter *TJorvPageControl::TabPainter() const
{
    const TTabPainterHook &hook = PageControlTabPainterHook();
    return hook ? hook(*this) : nullptr;
}

const QList<TJorvPageControl *> &TJorvPageControl::PageControls()
{
    return PageControlList();
}

} // namespace Jorv::Controls
