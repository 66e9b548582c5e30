#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"

#include <chrono>
#include <thread>
#include <QCoreApplication>

// The backup copies the open main database page by page while the connection stays
// usable, through SQLite's online backup functions. It runs on the caller's thread;
// the backup dialog keeps its window alive from inside the progress handler:
//
//     const int code = db.Backup(u"/backups/shop.db"_s, {this, &TBackupDialog::Copied});
//     // 0: complete; otherwise SQLite's code for the target (busy, read-only, full...)
//
// SQLite failures are the answer, not an exception, so the dialog can tell a stopped
// copy (0) from a failed one. Keyed files are refused: a key of main would have to
// reach the target too, and the backup functions copy pages as they are.

namespace Jorv::SQLite3 {

namespace {

constexpr int BackupPagesPerStep = 256;
constexpr std::chrono::milliseconds BackupBusyRetry{50};
constexpr int BackupTargetFlags = SQLiteOpenReadWrite | SQLiteOpenCreate | SQLiteOpenFullMutex;

} // namespace

int TDLSQLiteDatabase::Backup(const QString &FileName, const TProgressProc &Progress, QString *ErrorMessage)
{
    if (!GetEncryptionKeys(QStringLiteral("main")).isEmpty())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Cannot backup encrypted database"));
    CheckConnected();
    TSQLite3Driver &driver = *FSQLite3Driver;
    if (!driver.sqlite3drv_supports_backup())
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "SQLite library does not support the online backup API"));

    sqlite3 *target = nullptr;
    // SQLite hands out a handle even when the open fails; it goes in every case.
    struct TTargetCloser
    {
        TSQLite3Driver &Driver;
        sqlite3 *&Target;
        ~TTargetCloser() { Driver.sqlite3_close(Target); }
    } closeTarget{driver, target};
    // Read before the target's handle goes.
    const auto failed = [&](int failure) {
        if (failure != SQLiteOk && ErrorMessage)
            *ErrorMessage = target ? QString::fromUtf8(driver.sqlite3_errmsg(target)) : QString();
        return failure;
    };
    int code = driver.sqlite3_open_v2(SQLiteFileName(FileName).toUtf8().constData(), &target,
                                      BackupTargetFlags, nullptr);
    if (code != SQLiteOk)
        return failed(code);

    if (sqlite3_backup *backup = driver.sqlite3_backup_init(target, "main", Handle(), "main")) {
        struct TBackupFinisher
        {
            TSQLite3Driver &Driver;
            sqlite3_backup *Backup;
            ~TBackupFinisher() { Driver.sqlite3_backup_finish(Backup); }
        } finishBackup{driver, backup};
        bool stop = false;
        do {
            code = driver.sqlite3_backup_step(backup, BackupPagesPerStep);
            Progress(driver.sqlite3_backup_remaining(backup), driver.sqlite3_backup_pagecount(backup),
                     stop);
            if (stop)
                break;
            if (code == SQLiteBusy || code == SQLiteLocked)
                std::this_thread::sleep_for(BackupBusyRetry);
        } while (code == SQLiteOk || code == SQLiteBusy || code == SQLiteLocked);
    }
    return failed(driver.sqlite3_errcode(target));
}

void TDLSQLiteDatabase::CopySchemaTo(const QString &Schema, TDLSQLiteDatabase &Target, const QString &TargetSchema)
{
    CheckConnected();
    Target.CheckConnected();
    TSQLite3Driver &driver = *FSQLite3Driver;
    if (!driver.sqlite3drv_supports_backup())
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "SQLite library does not support the online backup API"));
    sqlite3_backup *backup = driver.sqlite3_backup_init(Target.Handle(), TargetSchema.toUtf8().constData(), Handle(),
                                                        Schema.toUtf8().constData());
    if (backup) {
        driver.sqlite3_backup_step(backup, -1);
        driver.sqlite3_backup_finish(backup);
    }
    if (const int code = driver.sqlite3_errcode(Target.Handle()); code != SQLiteOk)
        throw System::Exception(QString::fromUtf8(driver.sqlite3_errmsg(Target.Handle())));
}

} // namespace Jorv::SQLite3
