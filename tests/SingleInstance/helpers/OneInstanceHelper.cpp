// A program that does nothing but the single-instance check, for the tests: as the
// running copy it prints "running copy" and then one line per hand-over ("received",
// the count, and each argument with its length); an argument "quit" among them ends
// it. As a second start it ends with exit code 0 once the component says it handed over.

#include "SingleInstance/OneInstance.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

namespace {

class TReceiver : public QObject
{
public:
    void InstanceStarted(QObject *, const QStringList &params)
    {
        std::printf("received %d", int(params.size()));
        for (const QString &param : params)
            std::printf(" %d:%s", int(param.size()), qPrintable(param.left(20)));
        std::printf("\n");
        std::fflush(stdout);
        if (params.contains(QStringLiteral("quit")))
            QCoreApplication::quit();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TReceiver receiver;
    Jorv::SingleInstance::TOneInstance instance;
    instance.SetOnInstanceStarted(
        Jorv::SingleInstance::TOnInstanceStarted(&receiver, &TReceiver::InstanceStarted));
    instance.SetUseHaltToExit(true);
    try {
        if (!instance.Init()) {
            std::printf("neither\n");
            return 3;
        }
    } catch (const Jorv::SingleInstance::EInstanceHandedOver &) {
        return 0;
    }
    std::printf("running copy\n");
    std::fflush(stdout);
    return app.exec();
}
