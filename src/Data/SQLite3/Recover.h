#pragma once

// Rebuilds a damaged database with SQLite's recovery extension, which reads the file
// page by page rather than through SQL and so reaches rows a query cannot. Each
// statement the extension produces runs on a new database as it arrives; what fails is
// counted and logged. In place, the new file is written beside the source and the two
// are swapped at the end, as the repair engine does. The log follows the repair
// engine's convention (Repair.h).

#include "Data/SQLite3/RescueTools.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TSQLite3Driver;

class TSQLiteRecover
{
public:
    TSQLiteRecover();
    ~TSQLiteRecover();

    void SetCallback(const TRescueCallback &Value) { FCallback = Value; }
    // Statements executed so far, every 1000.
    void SetOnProgress(const TRescueCountEvent &Value) { FOnProgress = Value; }
    // Rows counted before the recovery; counted only when this is set.
    void SetOnTotal(const TRescueCountEvent &Value) { FOnTotal = Value; }
    void SetBeforeRecover(const TRescueSwapEvent &Value) { FBeforeRecover = Value; }
    void SetAfterRecover(const TRescueSwapEvent &Value) { FAfterRecover = Value; }
    // The table that takes rows from orphaned pages; empty: none.
    const QString &LostAndFound() const { return FLostAndFound; }
    void SetLostAndFound(const QString &Value) { FLostAndFound = Value; }
    // Pages that look free hold data too (deleted rows come back); only with a
    // lost-and-found table.
    bool FreelistCorrupt() const { return FFreelistCorrupt; }
    void SetFreelistCorrupt(bool Value) { FFreelistCorrupt = Value; }
    bool RecoverRowIDs() const { return FRecoverRowIDs; }
    void SetRecoverRowIDs(bool Value) { FRecoverRowIDs = Value; }

    // Raises "This SQLite library was built without the recover extension." before
    // anything is touched when the driver lacks it; errors opening the source or
    // creating the destination pass to the caller.
    void SQLiteRecover(TSQLite3Driver *SQLite3Driver, const QString &SourceFileName, const QString &DestFileName,
                       const QByteArray &EncryptionKey, bool InPlace);

    bool Aborted() const { return FAborted; }
    const QString &ErrorMessage() const { return FErrorMessage; }
    qint64 Statements() const { return FStatements; }
    qint64 Failed() const { return FFailed; }
    qint64 AlreadyThere() const { return FAlreadyThere; }

private:
    static int StatementCallback(void *Context, const char *SQL);
    int HandleStatement(const char *SQL);
    void Log(const QString &Text);
    void LogProgress(const QString &Text);
    void RecoverInto(const QString &Source, const QString &Dest, const QByteArray &Key);
    void CountRows(TDLSQLiteDatabase &Source);

    TRescueCallback FCallback;
    TRescueCountEvent FOnProgress;
    TRescueCountEvent FOnTotal;
    TRescueSwapEvent FBeforeRecover;
    TRescueSwapEvent FAfterRecover;
    TSQLite3Driver *FSQLite3Driver = nullptr;
    bool FAborted = false;
    QString FErrorMessage;
    QString FLostAndFound;
    bool FFreelistCorrupt = false;
    bool FRecoverRowIDs = true;
    std::unique_ptr<TDLSQLiteDatabase> FDest;
    qint64 FStatements = 0;
    qint64 FFailed = 0;
    qint64 FAlreadyThere = 0;
    bool FProgressPending = false;
};

} // namespace Jorv::SQLite3
