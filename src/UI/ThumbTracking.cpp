#include "UI/ThumbTracking.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QScrollBar>

// Qt has no process-wide switch for dragging a scroll bar's content with its thumb:
// each QAbstractSlider has its own tracking flag. An application event filter sets it
// on every scroll bar as it is polished, and a change walks the live widgets once.

namespace Jorv::UI {

namespace {

bool thumbTrackingOn = false;

class TThumbTrackingFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *bar = qobject_cast<QScrollBar *>(watched))
                bar->setTracking(thumbTrackingOn);
        }
        return false;
    }
};

void installThumbTrackingFilter()
{
    static QPointer<TThumbTrackingFilter> filter; // Owned by the application.
    if (filter || !qApp)
        return;
    filter = new TThumbTrackingFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

bool ThumbTracking()
{
    return thumbTrackingOn;
}

void SetThumbTracking(bool value)
{
    thumbTrackingOn = value;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installThumbTrackingFilter();
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *bar = qobject_cast<QScrollBar *>(widget))
            bar->setTracking(value);
    }
}

} // namespace Jorv::UI
