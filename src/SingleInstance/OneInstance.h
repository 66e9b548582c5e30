#pragma once

// Only one copy of the program per user: a second start hands its arguments to the
// running copy and ends; the running copy comes to the front and opens them. Parts:
// OneInstance.h/.cpp (the component and its two paths), OneInstanceMessage.h/.cpp (the
// hand-over message and the check of who sent it).

#include "System/Platform/Exception.h"
#include "System/Platform/Method.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace Jorv::SingleInstance {

// Raised by Init in a second start that handed its arguments over, with UseHaltToExit
// on: the start ends there; the program's main block runs its tear-down and exits 0.
class EInstanceHandedOver : public System::Exception
{
public:
    EInstanceHandedOver();
};

// Called in the running copy with the arguments a second start handed over.
using TOnInstanceStarted = System::TMethod<QObject *, const QStringList &>;

// One per process. The running copy holds a lock file and a local socket, both in the
// user's runtime folder and named after the executable and the user id; a second start
// finds the lock held, sends its arguments through the socket and waits for the answer.
class TOneInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ShowOnNewInstance READ ShowOnNewInstance WRITE SetShowOnNewInstance)
    Q_PROPERTY(bool UseHaltToExit READ UseHaltToExit WRITE SetUseHaltToExit)
    Q_PROPERTY(bool IsFirstInstance READ IsFirstInstance)

public:
    // Raises "Drop only one of these components on your form !" when one exists.
    Q_INVOKABLE explicit TOneInstance(QObject *owner = nullptr);
    ~TOneInstance() override;

    bool ShowOnNewInstance() const { return FShowOnNewInstance; }
    void SetShowOnNewInstance(bool value) { FShowOnNewInstance = value; }
    // True: a second start ends its start at once (EInstanceHandedOver from Init);
    // false: it asks the application to quit as soon as its loop starts.
    bool UseHaltToExit() const { return FUseHaltToExit; }
    void SetUseHaltToExit(bool value) { FUseHaltToExit = value; }
    // Whether this process serves as the running copy.
    bool IsFirstInstance() const { return FIsFirstInstance; }
    // Whether this process handed its arguments over and is ending.
    bool HandedOver() const { return FHandedOver; }
    TOnInstanceStarted OnInstanceStarted() const { return FOnInstanceStarted; }
    void SetOnInstanceStarted(const TOnInstanceStarted &value) { FOnInstanceStarted = value; }
    // Called in a second start once the running copy has taken its arguments, just
    // before this process ends: the place to keep its tear-down from saving anything.
    System::TNotifyEvent OnHandedOver() const { return FOnHandedOver; }
    void SetOnHandedOver(const System::TNotifyEvent &value) { FOnHandedOver = value; }

    // Runs the single-instance check; answers IsFirstInstance.
    bool Init();

    // The socket and lock file of this executable and user; empty when the user has no
    // runtime folder.
    static QString ChannelName();

protected:
    // The running copy's reaction to a hand-over: to the front (ShowOnNewInstance),
    // then OnInstanceStarted.
    virtual void NewInstance(const QStringList &params);

private:
    void BecomeRunningCopy(const QString &channel);
    bool HandOver(const QString &channel);
    void End();
    void ClientConnected();
    void ClientReadable(QLocalSocket *client);

    bool FShowOnNewInstance = true;
    bool FUseHaltToExit = false;
    bool FIsFirstInstance = false;
    bool FHandedOver = false;
    TOnInstanceStarted FOnInstanceStarted;
    System::TNotifyEvent FOnHandedOver;
    std::unique_ptr<QLockFile> FLock;  // Owned; held while this is the running copy.
    QLocalServer *FServer = nullptr;   // Owned (child).
};

} // namespace Jorv::SingleInstance
