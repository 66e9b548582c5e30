#include "SingleInstance/OneInstance.h"

#include "SingleInstance/OneInstanceMessage.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QStandardPaths>
#include <QWidget>

#include <unistd.h>

// The original platform's shared block, semaphore and window message become a local
// socket: the running copy listens, a second start connects, writes the 6032-byte
// message and waits for one byte of answer, which the running copy sends after it has
// acted on the arguments (as it released the semaphore there). Both waits of the second
// start are 10 s; when either fails it runs beside the other copy.
//
// Who is the running copy is decided by a lock file, not by the socket: a lock whose
// process has died is taken over (QLockFile checks the process id), and the socket
// file that process left behind is removed before listening again. Both live in the
// user's runtime folder (mode 0700), are named after the executable and the user id,
// and the socket accepts only the user's own processes; the peer's user id is checked
// again on every connection, and a message of the wrong size or a bad count or slot is
// logged and ignored.

namespace Jorv::SingleInstance {

namespace {

constexpr int HandOverWaitMs = 10000;
constexpr char HandOverAnswer = 'A';

TOneInstance *processInstance = nullptr; // Not owned: the one component of the process.

QString oneInstanceText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

void bringApplicationToFront()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() && !window->isMinimized())
            continue;
        if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog)
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

} // namespace

EInstanceHandedOver::EInstanceHandedOver()
    : System::Exception(oneInstanceText("The arguments were handed over to the running copy"))
{
}

TOneInstance::TOneInstance(QObject *owner)
    : QObject(owner)
{
    if (processInstance)
        throw System::Exception(oneInstanceText("Drop only one of these components on your form !"));
    processInstance = this;
    FShowOnNewInstance = true;
}

TOneInstance::~TOneInstance()
{
    if (FServer)
        FServer->close();
    if (FLock)
        FLock->unlock();
    if (processInstance == this)
        processInstance = nullptr;
}

QString TOneInstance::ChannelName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QDir(folder).filePath(QStringLiteral("%1-%2").arg(executable).arg(getuid()));
}

bool TOneInstance::Init()
{
    const QString channel = ChannelName();
    if (channel.isEmpty()) {
        System::TLogging::Log(QStringLiteral("Single instance: no runtime folder, no hand-over"));
        return FIsFirstInstance;
    }
    FLock = std::make_unique<QLockFile>(channel + QStringLiteral(".lock"));
    // Never stale by age: only a lock whose process is gone is taken over.
    FLock->setStaleLockTime(0);
    if (FLock->tryLock(0)) {
        BecomeRunningCopy(channel);
        return FIsFirstInstance;
    }
    FLock.reset();
    if (HandOver(channel)) {
        End();
        return false;
    }
    // The running copy did not answer: run beside it, as a running copy that cannot be
    // reached while the other holds the channel.
    System::TLogging::Log(QStringLiteral("Single instance: the running copy did not answer, starting normally"));
    FIsFirstInstance = true;
    return FIsFirstInstance;
}

void TOneInstance::BecomeRunningCopy(const QString &channel)
{
    const QString socketName = channel + QStringLiteral(".socket");
    QLocalServer::removeServer(socketName);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(socketName)) {
        System::TLogging::Log(QStringLiteral("Single instance: cannot listen on %1: %2")
                                  .arg(socketName, FServer->errorString()));
        delete FServer;
        FServer = nullptr;
        FLock.reset();
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, &TOneInstance::ClientConnected);
    FIsFirstInstance = true;
}

bool TOneInstance::HandOver(const QString &channel)
{
    QLocalSocket socket;
    socket.connectToServer(channel + QStringLiteral(".socket"));
    if (!socket.waitForConnected(HandOverWaitMs))
        return false;
    socket.write(EncodeHandOver(QCoreApplication::arguments().mid(1), QCoreApplication::applicationPid()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(HandOverWaitMs))
            return false;
    }
    if (!socket.waitForReadyRead(HandOverWaitMs))
        return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == HandOverAnswer;
}

void TOneInstance::End()
{
    FHandedOver = true;
    System::TLogging::Log(QStringLiteral("Single instance: arguments handed over to the running copy"));
    if (FOnHandedOver.IsAssigned())
        FOnHandedOver(this);
    if (FUseHaltToExit)
        throw EInstanceHandedOver();
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TOneInstance::ClientConnected()
{
    while (QLocalSocket *client = FServer->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (!HandOverPeerAllowed(client->socketDescriptor(), getuid())) {
            System::TLogging::Log(QStringLiteral("Single instance: refused a hand-over from another user"));
            client->abort();
            client->deleteLater();
            continue;
        }
        connect(client, &QLocalSocket::readyRead, this, [this, client] { ClientReadable(client); });
        if (client->bytesAvailable() > 0)
            ClientReadable(client);
    }
}

void TOneInstance::ClientReadable(QLocalSocket *client)
{
    if (client->property("handled").toBool())
        return;
    if (client->bytesAvailable() < HandOverMessageBytes)
        return;
    client->setProperty("handled", true);
    const QByteArray message = client->read(HandOverMessageBytes + 1);
    const std::optional<QStringList> params = DecodeHandOver(message);
    if (!params) {
        System::TLogging::Log(QStringLiteral("Single instance: ignored a malformed hand-over of %1 bytes")
                                  .arg(message.size()));
        client->abort();
        client->deleteLater();
        return;
    }
    // The answer goes whatever the handler does, as the semaphore was released there.
    struct TAnswer
    {
        QPointer<QLocalSocket> Client;
        ~TAnswer()
        {
            if (!Client)
                return;
            Client->write(&HandOverAnswer, 1);
            Client->flush();
            Client->disconnectFromServer();
        }
    } answer{client};
    NewInstance(*params);
}

void TOneInstance::NewInstance(const QStringList &params)
{
    if (FShowOnNewInstance)
        bringApplicationToFront();
    if (FOnInstanceStarted.IsAssigned())
        FOnInstanceStarted(this, params);
}

} // namespace Jorv::SingleInstance
