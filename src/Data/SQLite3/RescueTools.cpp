/*
 * Supports replacing a damaged SQLite database with a rebuilt copy: it picks and compares file
 * names, counts rows, confines and runs SQL on a connection, and swaps the finished copy into
 * place. Apart from one compiled pattern no state is kept between calls, so callers carry the
 * order. RestrictRescueConnection has to come before SQL from a damaged file reaches
 * ExecuteOneStatement, because its ban acts while a statement is compiled. SwapRescuedFile has
 * connections closed through BeforeSwap, asks RescueSwapRefusal, and only then renames. Its
 * expected failures are logged and answered with false, while the SQL helpers throw.
 */
#include "Data/SQLite3/RescueTools.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Jorv::SQLite3 {

namespace {

QString rescueText(const char *source)
{
    return QCoreApplication::translate("Stelvane", source);
}

bool statOf(const QString &name, struct stat &info)
{
    return ::stat(QFile::encodeName(name).constData(), &info) == 0;
}

int denyAttachAndDetach(void *, int action, const char *, const char *, const char *, const char *)
{
    // SQLiteDeny makes compiling the statement fail with an error, so a forbidden ATTACH never
    // starts to run.
    return action == SQLiteAttach || action == SQLiteDetach ? SQLiteDeny : SQLiteOk;
}

// Whether a descriptor of this process is open on the file.
bool openInThisProcess(const struct stat &file)
{
    // Each entry here is a link to an open descriptor. When the folder cannot be opened the answer
    // is false, the same as for a file that is not open.
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    const int own = ::dirfd(fds);
    bool found = false;
    while (const dirent *entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat other {};
        // The scan's own descriptor is skipped. Flag 0 makes fstatat follow the link to the open
        // file itself, and comparing device and inode finds the file even if it was opened under
        // another name.
        if (std::atoi(entry->d_name) != own && ::fstatat(own, entry->d_name, &other, 0) == 0
            && other.st_dev == file.st_dev && other.st_ino == file.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// Renames without replacing a file that took the new name meanwhile.
bool renameFile(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the flag itself is not supported. Any other, such as EEXIST
    // for a taken name, is a real failure and must not reach the plain rename below, which would
    // replace the target.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename.
    if (QFileInfo::exists(to))
        return false;
    std::error_code error;
    std::filesystem::rename(source.toStdString(), target.toStdString(), error);
    return !error;
}

const QRegularExpression &createPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*CREATE\\s+(?:(?:TEMP|TEMPORARY)\\s+)?(UNIQUE\\s+|VIRTUAL\\s+)?(TABLE|INDEX|VIEW|TRIGGER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isCreateOf(const QString &sql, const QString &objectType)
{
    // Only whitespace may precede CREATE. "CREATE UNIQUE INDEX i ..." captures "UNIQUE " and
    // "INDEX"; the modifier is then checked against the type, so "CREATE UNIQUE TABLE" is refused
    // for a table because UNIQUE goes with INDEX alone, and VIRTUAL with TABLE alone.
    const QRegularExpressionMatch match = createPattern().match(sql);
    if (!match.hasMatch() || match.captured(2).compare(objectType, Qt::CaseInsensitive) != 0)
        return false;
    const QString modifier = match.captured(1).trimmed();
    if (modifier.isEmpty())
        return true;
    const QString allowed = modifier.compare(QStringLiteral("UNIQUE"), Qt::CaseInsensitive) == 0
                                ? QStringLiteral("INDEX")
                                : QStringLiteral("TABLE");
    return objectType.compare(allowed, Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsLockedByAnotherProcess(const QString &FileName)
{
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The zeroed start and length cover the whole file, however long it grows. Asking for a write
    // lock makes both read and write locks of others conflict; the kernel sets l_type to F_UNLCK
    // when nothing would block it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

bool CountRescueRows(TDLSQLiteDatabase &Source, const QStringList &Tables, const QString &Label,
                     const std::function<void(const QString &)> &Log, const std::function<bool()> &Stopped,
                     qint64 &Total)
{
    Total = 0;
    for (const QString &table : Tables) {
        if (Stopped())
            return false;
        try {
            // The count arrives as text. A query that throws leaves Total as it was, so the line
            // logged afterwards repeats the previous number.
            Total += Source
                         .GetStringValue(QStringLiteral("select count(*) from ")
                                         + Data::QuoteRawQualifiedName(QStringLiteral("main"), table))
                         .toLongLong();
        } catch (const std::exception &) {
        }
        // The total is cumulative: tables of 5 and 7 rows log 5, then 12.
        Log(u'\b' + Label + QString::number(Total));
    }
    return true;
}

QString UniqueRescueFileName(const QString &Source, const QString &Suffix)
{
    QString name = Source + Suffix;
    // exists() follows links and is false for a link whose target is gone, so isSymLink() is
    // needed to treat such a name as taken.
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = Source + Suffix + u'_' + QString::number(n);
    return name;
}

bool IsSameFile(const QString &A, const QString &B)
{
    struct stat a {};
    struct stat b {};
    // Inode numbers are unique only within one device, so both values have to match.
    return statOf(A, a) && statOf(B, b) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsDatabaseOrSideFile(const QString &Source, const QString &Target)
{
    if (IsSameFile(Source, Target))
        return true;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (IsSameFile(Source + QLatin1StringView(suffix), Target))
            return true;
    }
    // A side file that does not exist yet is still the same name in the same folder.
    const QFileInfo target(Target);
    const QFileInfo source(Source);
    // Folders are compared by identity, so two spellings of one path still match. For data.db and
    // a missing data.db-wal in the same folder, the checks above find nothing and the name
    // comparison below answers true.
    if (!IsSameFile(target.absolutePath(), source.absolutePath()))
        return false;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (target.fileName() == source.fileName() + QLatin1StringView(suffix))
            return true;
    }
    return false;
}

QString RescueSwapRefusal(const QString &FileName)
{
    // The -shm file is not in this list because it is only an index that SQLite rebuilds from the
    // -wal; it is probed for locks further down.
    for (const char *suffix : {"-wal", "-journal"}) {
        const QString side = FileName + QLatin1StringView(suffix);
        if (QFileInfo::exists(side))
            return rescueText("The database cannot be replaced: the file \"%1\" beside it holds work a connection "
                        "has not finished. Close every program that uses the database and try again.")
                .arg(QFileInfo(side).fileName());
    }
    struct stat file {};
    // This must precede the lock probes: they close a descriptor on the file, which would drop the
    // locks of a connection still open here.
    if (statOf(FileName, file) && openInThisProcess(file))
        return rescueText("The database cannot be replaced: it is still open in this program. Close it in every "
                    "window and try again.");
    if (IsLockedByAnotherProcess(FileName)
        || (QFileInfo::exists(FileName + QStringLiteral("-shm"))
            && IsLockedByAnotherProcess(FileName + QStringLiteral("-shm"))))
        return rescueText("The database cannot be replaced: another program is using it. Close it there and try "
                    "again.");
    return {};
}

void RestrictRescueConnection(TDLSQLiteDatabase &Db)
{
    TSQLite3Driver *driver = Db.SQLite3Driver();
    // Without this entry point the ban cannot be set, so the rescue stops here instead of running
    // stored SQL unguarded.
    if (!driver->sqlite3_set_authorizer)
        throw System::Exception(rescueText("This SQLite library cannot guard the new database (it lacks "
                                     "sqlite3_set_authorizer). Use the library the program ships with."));
    driver->sqlite3_set_authorizer(Db.Handle(), denyAttachAndDetach, nullptr);
    Db.SetLoadExtensionEnabled(false);
}

bool HoldsOneStatement(const QString &SQL)
{
    QStringList statements;
    SplitSQLScriptUncached(SQL, statements);
    qsizetype count = 0;
    for (const QString &statement : statements) {
        QString compact = CompactSQLText(statement).trimmed();
        // A piece that is only ";;" is chopped to nothing and not counted. A count of zero passes
        // as well.
        while (compact.endsWith(u';'))
            compact.chop(1);
        if (!compact.trimmed().isEmpty())
            ++count;
    }
    return count <= 1;
}

void ExecuteOneStatement(TDLSQLiteDatabase &Db, const QString &SQL, const QString &ObjectType)
{
    if (!ObjectType.isEmpty() && !isCreateOf(SQL, ObjectType))
        throw System::Exception(rescueText("its stored SQL is not the CREATE of a %1, so it is not run").arg(ObjectType));
    // The temporary UTF-8 buffer lives until the call returns, which matters because the callee
    // keeps a tail pointer into it.
    ExecuteOneStatement(Db, SQL.toUtf8().constData());
}

void ExecuteOneStatement(TDLSQLiteDatabase &Db, const char *SQL)
{
    TSQLite3Driver &driver = *Db.SQLite3Driver();
    sqlite3 *db = Db.Handle();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (driver.sqlite3_prepare_v2(db, SQL, -1, &stmt, &tail) != SQLiteOk)
        throw System::Exception(QString::fromUtf8(driver.sqlite3_errmsg(db)));
    // Success without a statement means the text was empty or only a comment, so there is nothing
    // to run or finalize.
    if (!stmt)
        return;
    // Only whitespace and comments may follow; anything else is refused before the
    // first statement runs.
    sqlite3_stmt *next = nullptr;
    // For "CREATE TABLE a(x); DROP TABLE b" the tail is " DROP TABLE b", which compiles to a
    // second statement and is refused. A tail of " -- note" compiles to none and passes. A tail
    // that does not compile is refused too.
    const int rest = tail && *tail ? driver.sqlite3_prepare_v2(db, tail, -1, &next, nullptr) : SQLiteOk;
    if (rest != SQLiteOk || next) {
        if (next)
            driver.sqlite3_finalize(next);
        driver.sqlite3_finalize(stmt);
        throw System::Exception(rescueText("a further statement follows the first one, so none of it is run"));
    }
    int rc;
    // Rows are discarded; stepping goes on because the statement is complete only at SQLiteDone.
    do {
        rc = driver.sqlite3_step(stmt);
    } while (rc == SQLiteRow);
    if (rc != SQLiteDone) {
        // The message is copied before finalizing, since later calls on the connection may
        // overwrite SQLite's buffer.
        const QString message = QString::fromUtf8(driver.sqlite3_errmsg(db));
        driver.sqlite3_finalize(stmt);
        throw System::Exception(message);
    }
    driver.sqlite3_finalize(stmt);
}

bool SwapRescuedFile(const QString &Source, const QString &Temp, const QString &Backup, bool KeepBackup,
                     const TRescueSwapTexts &Texts, const std::function<void(const QString &)> &Log,
                     const TRescueSwapEvent &BeforeSwap, const TRescueSwapEvent &AfterSwap)
{
    // Every return path below has to call this once, whether the swap succeeded or not. The
    // callback may be empty, and calling an empty std::function would throw.
    const auto after = [&AfterSwap] {
        if (AfterSwap)
            AfterSwap();
    };
    const auto bare = [](const QString &name) { return QFileInfo(name).fileName(); };
    Log(rescueText("Closing source database"));
    try {
        if (BeforeSwap)
            BeforeSwap();
    } catch (const System::Exception &E) {
        Log(E.Message());
        Log(Texts.SavedTo + Temp);
        after();
        return false;
    }
    // Asked only after BeforeSwap has closed the program's connections; earlier, the program's own
    // open descriptor would cause a refusal.
    const QString refusal = RescueSwapRefusal(Source);
    if (!refusal.isEmpty()) {
        Log(refusal);
        Log(Texts.SavedTo + Temp);
        after();
        return false;
    }
    Log(rescueText("Renaming source database \"%1\" to \"%2\"").arg(bare(Source), bare(Backup)));
    // Up to and including a failure here, Source keeps its name and the rebuilt copy stays at
    // Temp, so the log points the user there.
    if (!renameFile(Source, Backup)) {
        Log(rescueText("Error renaming source database."));
        Log(rescueText("The source database might be locked."));
        Log(Texts.SavedTo + Temp);
        after();
        return false;
    }
    Log(rescueText("Renaming temporary database \"%1\" to \"%2\"").arg(bare(Temp), bare(Source)));
    // Between the two renames nothing bears the name Source. If another program creates a file
    // there, this rename fails and so may the one that puts the original back; the log then says
    // that the original is under the Backup name.
    if (!renameFile(Temp, Source)) {
        Log(Texts.RenameTempError);
        // The database's name must not stay empty: the original goes back.
        if (renameFile(Backup, Source))
            Log(rescueText("The source database has its name back."));
        else
            Log(rescueText("The source database is now named ") + Backup);
        Log(Texts.SavedTo + Temp);
        after();
        return false;
    }
    // The swap is already complete at this point; only the fate of the original is left to decide.
    if (KeepBackup) {
        Log(rescueText("Something could not be copied, so the old database is kept as ") + Backup);
        after();
        return true;
    }
    Log(rescueText("Deleting old database \"%1\"").arg(bare(Backup)));
    if (!QFile::remove(Backup)) {
        Log(rescueText("Error deleting old database."));
        after();
        return false;
    }
    after();
    return true;
}

} // namespace Jorv::SQLite3
