#pragma once

#include "System/Platform/Interface.h"

#include <QString>

#include <chrono>
#include <memory>

class QObject;

namespace Jorv::System {

// A destination of log messages. Called from any thread, possibly from several at once.
class ILogger : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{626E71D9-94DF-47A1-A343-2FF3218992E1}")

    virtual void Log(const QString &msg, const QString &params) = 0;
    // Reports a start-up that took longer than maxTime, counted from the sink's creation.
    virtual void CheckStartupTime(std::chrono::milliseconds maxTime) = 0;
};

class IProfiler : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{B87BF6F6-CFE5-4310-9024-EF4EE5163412}")

    // The caller holds the result for the duration of the timed call; may be null.
    virtual std::shared_ptr<IInterface> BeginProc(const QString &name, const QString &params) = 0;
};

// The identity of a trace item that TLogging::BeginProc hands out.
class ILogItem : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{3CED4086-2861-485A-BF0E-35023898D31F}")
};

class TLogging
{
public:
    TLogging() = delete;

    static void RegisterLogger(std::shared_ptr<ILogger> logger);
    static void UnregisterLogger(const std::shared_ptr<ILogger> &logger);

    static void Log(const QString &msg, const QString &params = {});
    static void Log(const QObject *obj, const QString &msg, const QString &params = {});

    // Logs the call's entry now and its exit when the last reference is released; null
    // while the hub is off.
    static std::shared_ptr<IInterface> BeginProc(const QString &name, const QString &params = {});

    static void CheckStartupTime(std::chrono::milliseconds maxTime);

    // The hub works only while both switches are on.
    static bool Active();
    static void SetActive(bool active);
    static bool SinksActive();
    static void SetSinksActive(bool active);

    // Kept for the profiler's users; the hub itself makes no call through it.
    static std::shared_ptr<IProfiler> Profiler();
    static void SetProfiler(std::shared_ptr<IProfiler> profiler);
};

} // namespace Jorv::System
