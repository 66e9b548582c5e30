#include "Controls/PageControl.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>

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

// Hands its tabs to the skin's painter when there is one.
class TJorvPageTabBar : public QTabBar
{
public:
    explicit TJorvPageTabBar(TJorvPageControl *control) : QTabBar(control), FControl(control) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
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

private:
    TJorvPageControl *FControl;
};

} // namespace

TJorvPageControl::TJorvPageControl(QWidget *parent)
    : QTabWidget(parent)
{
    setTabBar(new TJorvPageTabBar(this));
    PageControlList() << this;
}

TJorvPageControl::~TJorvPageControl()
{
    PageControlList().removeOne(this);
}

TJorvTabSheet *TJorvPageControl::AddTab(const QString &caption)
{
    auto *sheet = new TJorvTabSheet(this);
    addTab(sheet, caption);
    return sheet;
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
