#include "UI/SystemThemeWatcher.h"

#include "UI/SystemTheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QEvent>

namespace Jorv::UI {

// Qt delivers its theme-change event to every window and widget, so one change
// arrives many times; the queued flag turns them into one re-check of the settings.
// The handler runs from the event loop, never inside the announcement, because
// re-applying a skin repaints every window.

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

TSystemThemeWatcher::TSystemThemeWatcher(std::function<void()> onChanged, QObject *parent)
    : QObject(parent), FOnChanged(std::move(onChanged))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        FPortalConnected = bus.connect(portalService, portalPath, portalInterface,
                                       QStringLiteral("SettingChanged"), this,
                                       SLOT(PortalSettingChanged(QString, QString, QDBusVariant)));
    }
}

TSystemThemeWatcher::~TSystemThemeWatcher()
{
    if (FPortalConnected) {
        QDBusConnection::sessionBus().disconnect(portalService, portalPath, portalInterface,
                                                 QStringLiteral("SettingChanged"), this,
                                                 SLOT(PortalSettingChanged(QString, QString, QDBusVariant)));
    }
}

void TSystemThemeWatcher::PortalSettingChanged(const QString &settingNamespace, const QString &key,
                                               const QDBusVariant &)
{
    if (settingNamespace == QLatin1String("org.freedesktop.appearance")
        && key == QLatin1String("color-scheme"))
        ThemeChanged();
}

void TSystemThemeWatcher::ThemeChanged()
{
    ResetSystemThemeCache();
    if (FQueued)
        return;
    FQueued = true;
    QMetaObject::invokeMethod(this, &TSystemThemeWatcher::RunHandler, Qt::QueuedConnection);
}

bool TSystemThemeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ThemeChange)
        ThemeChanged();
    return QObject::eventFilter(watched, event);
}

void TSystemThemeWatcher::RunHandler()
{
    FQueued = false;
    if (FOnChanged)
        FOnChanged();
}

} // namespace Jorv::UI
