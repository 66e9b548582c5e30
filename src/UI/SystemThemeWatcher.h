#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDBusVariant;
class QEvent;

namespace Jorv::UI {

// Tells the program when the desktop switches between light and dark: the settings
// portal's "color-scheme" announcement and Qt's theme-change event. Each forgets the
// cached system theme at once and queues one call of the handler on the main thread; a
// burst of announcements before that call runs gives one call.
class TSystemThemeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TSystemThemeWatcher(std::function<void()> onChanged, QObject *parent = nullptr);
    ~TSystemThemeWatcher() override;

    // The portal's SettingChanged signal; only the appearance's "color-scheme" counts.
    Q_INVOKABLE void PortalSettingChanged(const QString &settingNamespace, const QString &key,
                                          const QDBusVariant &value);
    // The system theme may have changed.
    void ThemeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RunHandler();

    std::function<void()> FOnChanged;
    bool FQueued = false;
    bool FPortalConnected = false;
};

} // namespace Jorv::UI
