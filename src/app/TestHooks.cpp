#include "TestHooks.h"

#include "Common/MainViewModel.h"
#include "System/Logging.h"
#include "UI/Actions.h"
#include "UI/ModalBegin.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace Stelvane {

namespace {

// The modal-begin handler that was there before the splash's guard.
class TModalBeginLogger : public QObject
{
public:
    void ModalBegin(QObject *sender)
    {
        Jorv::System::TLogging::Log(QStringLiteral("Modal dialog began: ")
                                    + QString::fromLatin1(sender ? sender->metaObject()->className() : "none"));
    }
};

} // namespace

TTestHooks ReadTestHooks()
{
    TTestHooks hooks;
    const QStringList names = qEnvironmentVariable("STELVANE_TEST_HOOKS").split(u',', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString hook = name.trimmed();
        if (hook == QLatin1String("exit"))
            hooks.ExitAfterStart = true;
        else if (hook == QLatin1String("modal"))
            hooks.ModalAtStart = true;
        else if (hook.startsWith(QLatin1String("hold-splash=")))
            hooks.HoldSplashMs = hook.section(u'=', 1).toInt();
    }
    return hooks;
}

void InstallTestHooksBeforeSplash(const TTestHooks &hooks)
{
    if (!hooks.ModalAtStart)
        return;
    static TModalBeginLogger logger;
    Jorv::UI::SetApplicationOnModalBegin(Jorv::System::TNotifyEvent(&logger, &TModalBeginLogger::ModalBegin));
}

void InstallTestHooksAfterStart(const TTestHooks &hooks, Jorv::UI::TViewModel *mainViewModel)
{
    if (hooks.HoldSplashMs > 0) {
        QEventLoop wait;
        QTimer::singleShot(hooks.HoldSplashMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (hooks.ModalAtStart) {
        QTimer::singleShot(0, [] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Stelvane"),
                            QStringLiteral("A first modal dialog"));
            QTimer::singleShot(300, &box, &QMessageBox::accept);
            box.exec();
        });
    }
    auto *main = qobject_cast<TStelvaneMainViewModel *>(mainViewModel);
    if (hooks.ExitAfterStart && main) {
        QPointer<TStelvaneMainViewModel> target(main);
        QTimer::singleShot(hooks.ModalAtStart ? 1500 : 300, [target] {
            if (!target)
                return;
            if (Jorv::UI::TJorvAction *exit = target->Actions()->GetItemByName(QStringLiteral("acFileExit")))
                exit->OnExecute()(exit);
        });
    }
}

} // namespace Stelvane
