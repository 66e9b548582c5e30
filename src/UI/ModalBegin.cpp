/*
 * Tells one application-wide handler that a modal window is being shown, and counts the modal
 * windows now visible. An announcement comes from a direct call of DoModalBegin or from an
 * application event filter that sees the window's Show event. Hiding the window leads to
 * DoModalEnd, which clears its mark so that the next showing is announced again.
 */
#include "UI/ModalBegin.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace Jorv::UI {

namespace {

// Marks the window whose showing was announced until it hides again, so that the
// dialog base's announcement and the filter's do not both reach the handler.
const char *const ModalAnnouncedProperty = "jorvModalBeginAnnounced";

System::TNotifyEvent &ModalBeginHandler()
{
    static System::TNotifyEvent handler;
    return handler;
}

bool IsModalWindow(const QWidget *widget)
{
    return widget->isWindow() && widget->windowModality() != Qt::NonModal;
}

class TModalBeginFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && IsModalWindow(widget)) {
                if (event->type() == QEvent::Show)
                    DoModalBegin(widget);
                else
                    DoModalEnd(widget);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void InstallModalBeginFilter()
{
    static QPointer<TModalBeginFilter> filter;
    // The filter is a child of the application and dies with it, which resets the QPointer, so a
    // later application gets a filter of its own.
    if (filter || !qApp)
        return;
    filter = new TModalBeginFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

System::TNotifyEvent ApplicationOnModalBegin()
{
    return ModalBeginHandler();
}

void SetApplicationOnModalBegin(const System::TNotifyEvent &handler)
{
    ModalBeginHandler() = handler;
    if (handler.IsAssigned())
        InstallModalBeginFilter();
}

void DoModalBegin(QObject *dialog)
{
    // A null dialog cannot carry the mark, so each such call reaches the handler.
    if (dialog) {
        if (dialog->property(ModalAnnouncedProperty).toBool())
            return;
        dialog->setProperty(ModalAnnouncedProperty, true);
    }
    // A copy: the handler may install another one.
    const System::TNotifyEvent handler = ModalBeginHandler();
    handler(dialog);
}

void DoModalEnd(QObject *dialog)
{
    if (dialog)
        dialog->setProperty(ModalAnnouncedProperty, QVariant());
}

int ApplicationModalLevel()
{
    int level = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && IsModalWindow(widget))
            ++level;
    }
    return level;
}

} // namespace Jorv::UI
