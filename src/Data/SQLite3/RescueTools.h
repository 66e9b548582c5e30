#pragma once

// What the repair and the recover engines share: the log sink's conventions, the
// names of the files they write beside a database, the guard that keeps a damaged
// file's stored SQL from doing more than creating its object, and the in-place swap
// of the rebuilt file with the original.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace Jorv::SQLite3 {

class TDLSQLiteDatabase;
class TSQLite3Driver;

// One log line; a handler that clears Continue asks the engine to stop.
using TRescueCallback = std::function<void(const QString &Text, bool &Continue)>;
// A count of work done or to do.
using TRescueCountEvent = std::function<void(qint64 Value)>;
// Raised around the in-place swap. BeforeSwap must close every connection of the
// program to the file; it raises to refuse the swap (the user kept the file open).
using TRescueSwapEvent = std::function<void()>;

// Source followed by Suffix; while such a file exists, "_1", "_2"... are appended
// (data.db gives data.db.repaired, then data.db.repaired_1).
QString UniqueRescueFileName(const QString &Source, const QString &Suffix);

// Whether the two names reach the same file (device and inode), whatever the text;
// false when either does not exist.
bool IsSameFile(const QString &A, const QString &B);
// Whether Target is the database Source or one of the files SQLite keeps beside it
// (-wal, -shm, -journal).
bool IsDatabaseOrSideFile(const QString &Source, const QString &Target);

// Whether another process holds a lock on any byte of the file: SQLite locks the
// database file while it reads or writes and the -shm file as long as a WAL connection
// is open. Locks of this process do not count, and asking drops them (the probe closes
// a descriptor of its own), so no file this process still uses may be asked.
bool IsLockedByAnotherProcess(const QString &FileName);

// Counts the rows of each table, logging Label followed by the running total as a
// progress line after each; a table that cannot be counted adds nothing. False, with
// no total, when Stopped answers true before a table.
bool CountRescueRows(TDLSQLiteDatabase &Source, const QStringList &Tables, const QString &Label,
                     const std::function<void(const QString &)> &Log, const std::function<bool()> &Stopped,
                     qint64 &Total);

// Why the file cannot be moved aside now, or empty when it can: a -wal or -journal
// file beside it (committed or unfinished work that would stay behind), a descriptor
// of this process still open on it, or a lock another process holds on it or its
// -shm file. Ask only once this process closed its connections to the file: the lock
// probe opens and closes a descriptor, which drops this process's own locks.
QString RescueSwapRefusal(const QString &FileName);

// Denies ATTACH and DETACH on the connection for as long as it is open, and loading
// of extensions, so that SQL read from a damaged file creates no other file and loads
// no code.
void RestrictRescueConnection(TDLSQLiteDatabase &Db);

// Whether SQL holds one statement at most (comments and semicolons aside).
bool HoldsOneStatement(const QString &SQL);

// Runs SQL on the connection's handle, as one prepared statement stepped to its end.
// Refused, unrun, when a further statement follows the first one; with ObjectType set
// (table, index, view, trigger) also when the statement is not the CREATE of such an
// object. Raises with SQLite's message when it fails.
void ExecuteOneStatement(TDLSQLiteDatabase &Db, const QString &SQL, const QString &ObjectType = {});
// The same for UTF-8 text, without an object type.
void ExecuteOneStatement(TDLSQLiteDatabase &Db, const char *SQL);

// The texts of one engine's in-place swap.
struct TRescueSwapTexts
{
    QString SavedTo;         // "The repaired database has been saved to "
    QString RenameTempError; // "Error renaming repaired database."
};

// The swap of an in-place run: Temp, the rebuilt copy, takes the name of Source; the
// original goes to Backup, which is deleted afterwards unless KeepBackup (the rebuilt
// copy lacks something: the original stays for the user to compare). Logs each step;
// AfterSwap is raised exactly once. Answers whether the rebuilt copy is now Source.
bool SwapRescuedFile(const QString &Source, const QString &Temp, const QString &Backup, bool KeepBackup,
                     const TRescueSwapTexts &Texts, const std::function<void(const QString &)> &Log,
                     const TRescueSwapEvent &BeforeSwap, const TRescueSwapEvent &AfterSwap);

} // namespace Jorv::SQLite3
