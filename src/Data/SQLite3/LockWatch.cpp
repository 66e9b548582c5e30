#include "Data/SQLite3/LockWatch.h"

// Which background statement works on which file, and since when, for anyone who wants
// to tell why a file stays busy. A worker that runs a statement on its own connection
// holds for as long as the statement runs:
//
//     TLockWatchHold hold(u"shop.db"_s, u"select count(*) from t"_s);
//     ... prepare, step, finalize ...   // released on every way out
//
// The instance is a function-local static: C++ makes its first creation safe when two
// threads ask at once, and it goes when the program ends.

namespace Jorv::SQLite3 {

qint32 TLockWatch::Hold(const QString &AOwner, const QString &AWhat)
{
    const System::TDateTime since = System::Now();
    std::lock_guard guard(FLock);
    ++FNextToken;
    FHolds.append({FNextToken, AOwner, AWhat, since});
    return FNextToken;
}

void TLockWatch::Release(qint32 AToken)
{
    std::lock_guard guard(FLock);
    for (qsizetype i = FHolds.size() - 1; i >= 0; --i) {
        if (FHolds[i].Token == AToken) {
            FHolds.removeAt(i);
            return;
        }
    }
}

QList<TLockHold> TLockWatch::Snapshot() const
{
    std::lock_guard guard(FLock);
    QList<TLockHold> copy;
    copy.reserve(FHolds.size());
    for (const TLockHold &hold : FHolds)
        copy.append(hold);
    return copy;
}

TLockWatch &GetLockWatch()
{
    static TLockWatch instance;
    return instance;
}

TLockWatchHold::TLockWatchHold(const QString &AOwner, const QString &AWhat)
    : FToken(GetLockWatch().Hold(AOwner, AWhat))
{}

TLockWatchHold::~TLockWatchHold()
{
    GetLockWatch().Release(FToken);
}

} // namespace Jorv::SQLite3
