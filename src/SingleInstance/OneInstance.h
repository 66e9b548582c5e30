#pragma once

// Only one copy of the program per user: a second start hands its arguments to the
// running copy and ends. This first form always answers that it is the running copy
// and hands nothing over.

#include "System/Platform/Method.h"

#include <QObject>
#include <QStringList>

namespace Jorv::SingleInstance {

// Called in the running copy with the arguments a second start handed over.
using TOnInstanceStarted = System::TMethod<QObject *, const QStringList &>;

class TOneInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ShowOnNewInstance READ ShowOnNewInstance WRITE SetShowOnNewInstance)
    Q_PROPERTY(bool UseHaltToExit READ UseHaltToExit WRITE SetUseHaltToExit)
    Q_PROPERTY(bool IsFirstInstance READ IsFirstInstance)

public:
    Q_INVOKABLE explicit TOneInstance(QObject *owner = nullptr);
    ~TOneInstance() override;

    bool ShowOnNewInstance() const { return FShowOnNewInstance; }
    void SetShowOnNewInstance(bool value) { FShowOnNewInstance = value; }
    bool UseHaltToExit() const { return FUseHaltToExit; }
    void SetUseHaltToExit(bool value) { FUseHaltToExit = value; }
    bool IsFirstInstance() const { return FIsFirstInstance; }
    TOnInstanceStarted OnInstanceStarted() const { return FOnInstanceStarted; }
    void SetOnInstanceStarted(const TOnInstanceStarted &value) { FOnInstanceStarted = value; }

    void Init();

private:
    bool FShowOnNewInstance = true;
    bool FUseHaltToExit = false;
    bool FIsFirstInstance = false;
    TOnInstanceStarted FOnInstanceStarted;
};

} // namespace Jorv::SingleInstance
