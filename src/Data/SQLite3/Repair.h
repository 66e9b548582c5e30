#pragma once

// Saves what can still be read from a damaged database by copying it through SQL into
// a new file: every object is created again from its stored SQL and the rows of each
// table are read in batches and written one by one. A row the new database refuses
// makes the batch shrink around it until it is passed over alone; a page that cannot
// be read is stepped over by row identity where the table has one. In place, the copy
// is written beside the source and the two are swapped at the end.

#include "Data/SQLite3/RescueTools.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TSQLite3Driver;

class TSQLiteRepair
{
public:
    // Log lines follow one convention, shared with the recover engine: a single blank
    // " " opens a placeholder line; a line that begins with the backspace character
    // (code 8) replaces the last line without that character; any other line replaces
    // the last line when it is the placeholder, and is appended otherwise.
    void SetCallback(const TRescueCallback &Value) { FCallback = Value; }
    // The number of records copied so far over all tables.
    void SetOnProgress(const TRescueCountEvent &Value) { FOnProgress = Value; }
    // The number of records to copy; records are counted only when this is set.
    void SetOnTotal(const TRescueCountEvent &Value) { FOnTotal = Value; }
    void SetPreserveRowID(bool Value) { FPreserveRowID = Value; }
    void SetBeforeRepair(const TRescueSwapEvent &Value) { FBeforeRepair = Value; }
    void SetAfterRepair(const TRescueSwapEvent &Value) { FAfterRepair = Value; }

    // Copies SourceFileName into DestFileName (which must not exist), or, InPlace,
    // into a ".repaired" file beside it that then replaces it. EncryptionKey keys both.
    // Errors before the copy of the objects (opening, creating) pass to the caller.
    void SQLiteRepair(TSQLite3Driver *SQLite3Driver, const QString &SourceFileName, const QString &DestFileName,
                      const QByteArray &EncryptionKey, bool InPlace);

    bool Aborted() const { return FAborted; }
    qint64 SkippedRecords() const { return FSkippedRecords; }
    int FailedObjects() const { return FFailedObjects; }

private:
    void Log(const QString &Text);
    void Progress(qint64 Count);
    void CopyDatabase(const QString &Source, const QString &Dest, const QByteArray &Key);
    void CopyObjects(TDLSQLiteDatabase &Source, TDLSQLiteDatabase &Dest);
    void CountRecords(TDLSQLiteDatabase &Source);
    bool IsShadowTable(TDLSQLiteDatabase &Source, const QString &Name);
    void CopyTable(TDLSQLiteDatabase &Source, TDLSQLiteDatabase &Dest, const QString &Table);
    QString FinalLine() const;

    TRescueCallback FCallback;
    TRescueCountEvent FOnProgress;
    TRescueCountEvent FOnTotal;
    qint64 FProgressPosition = 0;
    bool FPreserveRowID = false;
    TRescueSwapEvent FBeforeRepair;
    TRescueSwapEvent FAfterRepair;
    TSQLite3Driver *FSQLite3Driver = nullptr;
    bool FAborted = false;
    qint64 FSkippedRecords = 0;
    int FFailedObjects = 0;
    // Rebuilt for every run.
    QStringList FShadowPrefixes;
    QStringList FVirtualTables;
    QStringList FExistingObjects;
};

} // namespace Jorv::SQLite3
