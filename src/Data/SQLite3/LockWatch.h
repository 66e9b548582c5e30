#pragma once

#include "System/Platform/DateTime.h"

#include <QList>
#include <QString>

#include <mutex>

namespace Jorv::SQLite3 {

// One open hold: who works on which database file, doing what, since when.
struct TLockHold
{
    qint32 Token = 0;
    QString Owner;             // the database file's name without its folder
    QString What;              // the statement, or "counting rows"
    System::TDateTime Since{}; // local time
};

// The process-wide record of the background statements now running on their own
// connections. It only records; nobody waits on it.
class TLockWatch
{
public:
    TLockWatch() = default;
    TLockWatch(const TLockWatch &) = delete;
    TLockWatch &operator=(const TLockWatch &) = delete;

    // Any thread. Tokens start at 1 and are never reused within a run.
    qint32 Hold(const QString &AOwner, const QString &AWhat);
    // An unknown token changes nothing.
    void Release(qint32 AToken);
    // A copy of the open holds, oldest first.
    QList<TLockHold> Snapshot() const;

private:
    mutable std::mutex FLock;
    QList<TLockHold> FHolds;
    qint32 FNextToken = 0;
};

TLockWatch &GetLockWatch();

// Holds for its lifetime, so that a statement that fails still gives its hold back.
class TLockWatchHold
{
public:
    TLockWatchHold(const QString &AOwner, const QString &AWhat);
    ~TLockWatchHold();
    TLockWatchHold(const TLockWatchHold &) = delete;
    TLockWatchHold &operator=(const TLockWatchHold &) = delete;

    qint32 Token() const { return FToken; }

private:
    qint32 FToken;
};

} // namespace Jorv::SQLite3
