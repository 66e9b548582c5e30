#include "Common/DbPropertiesViewModel.h"

#include "Common/CopyBeside.h"
#include "Common/MetadataList.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/Exception.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;

namespace {

// The files SQLite keeps beside a database.
constexpr const char *vacuumIntoSideFiles[] = {"-wal", "-shm", "-journal"};

bool vacuumIntoSameFile(const QString &a, const struct stat &target)
{
    struct stat other {};
    return ::stat(QFile::encodeName(a).constData(), &other) == 0 && other.st_dev == target.st_dev
           && other.st_ino == target.st_ino;
}

// Whether another process holds a lock on any byte of the file: SQLite locks the
// database file while it reads or writes and the -shm file as long as a WAL connection
// is open. Locks of this process do not count, so no file of an open schema may be
// asked (closing the descriptor would drop that connection's locks).
bool vacuumIntoLockedElsewhere(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    const bool locked = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

QString vacuumIntoStringLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

QStringList TStelvaneDbPropertiesViewModel::OpenSchemaFiles(TDLSQLiteDatabase &connection)
{
    QList<TDLSQLiteDatabase *> connections{&connection};
    if (TMetadataList *list = TMetadataList::Instance())
        for (qsizetype i = 0; i < list->Count(); ++i)
            if (TDLSQLiteDatabase *other = list->Items(i)->Database(); other && other != &connection)
                connections.append(other);
    QStringList files;
    for (TDLSQLiteDatabase *each : std::as_const(connections)) {
        if (!each->GetConnected())
            continue;
        const auto schemas = each->GetRecordSet(QStringLiteral("pragma database_list"));
        for (int row = 0; schemas && row < schemas->RecordCount(); ++row) {
            const QString file = schemas->GetValue(row, 2);
            if (file.isEmpty())
                continue;
            files << file;
            for (const char *suffix : vacuumIntoSideFiles)
                files << file + QLatin1StringView(suffix);
        }
    }
    return files;
}

// Linux unlinks a file that is open, so a copy written over a schema's file (or over
// one of its journals) would take the database away from under its connection.
TStelvaneDbPropertiesViewModel::TCopyTargetProblem
TStelvaneDbPropertiesViewModel::CopyTargetProblem(TDLSQLiteDatabase &connection, const QString &target)
{
    struct stat targetStat {};
    if (::stat(QFile::encodeName(target).constData(), &targetStat) != 0)
        return TCopyTargetProblem::None;
    for (const QString &file : OpenSchemaFiles(connection))
        if (vacuumIntoSameFile(file, targetStat))
            return TCopyTargetProblem::OpenAsDatabase;
    if (vacuumIntoLockedElsewhere(target) || vacuumIntoLockedElsewhere(target + QStringLiteral("-shm")))
        return TCopyTargetProblem::LockedElsewhere;
    return TCopyTargetProblem::None;
}

QString TStelvaneDbPropertiesViewModel::VacuumTargetRefusal(TDLSQLiteDatabase &connection, const QString &target)
{
    const TCopyTargetProblem problem = CopyTargetProblem(connection, target);
    if (problem == TCopyTargetProblem::OpenAsDatabase)
        return tr("The compacted copy cannot be written to\r\n%1\r\n\r\nThe program has this file open as a "
                  "database. Choose another file name.")
            .arg(target);
    if (problem == TCopyTargetProblem::LockedElsewhere)
        return tr("The existing file could not be replaced:\r\n%1\r\n\r\nIt may be open in another application.")
            .arg(target);
    return {};
}

void TStelvaneDbPropertiesViewModel::VacuumInto(QObject *)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!FMetadata || !connection)
        return;
    // VACUUM INTO takes the copy's key only from URI parameters, which the connection
    // does not read: the copy of a keyed database would be written in the clear.
    if (!connection->GetEncryptionKeys(QStringLiteral("main")).isEmpty()) {
        FMaintenanceDialogs->ShowError(tr("This database is encrypted, and Vacuum Into would write its copy without "
                                          "the key. Use Vacuum to compact the database itself."));
        return;
    }
    auto folders = Jorv::UI::KeyValueSettings();
    const QString folderKey = QStringLiteral("LastDatabaseFolder");
    QString target;
    if (!FMaintenanceDialogs->ChooseVacuumTarget(folders->GetValues(folderKey), target) || target.isEmpty())
        return;
    target = QFileInfo(target).absoluteFilePath();
    const QString refusal = VacuumTargetRefusal(*connection, target);
    if (!refusal.isEmpty()) {
        FMaintenanceDialogs->ShowError(refusal);
        return;
    }

    // The copy is written under a name of its own and only replaces the target once it
    // is complete; a stopped or failed run leaves the target as it was. The copy has
    // the target's name only after the rename, so that is when it is reported.
    const QString temporary = CopyBeside::TemporaryName(target, QStringLiteral("vacuum"));
    const auto takeTargetName = [temporary, target] {
        if (!CopyBeside::TakeTargetName(temporary, target))
            throw Jorv::System::Exception(
                tr("The existing file could not be replaced:\r\n%1\r\n\r\nIt may be open in another application.")
                    .arg(target));
    };
    connection->ReleaseCursors();
    TTaskResult result;
    result.Outcome = toFailed;
    try {
        result = FMaintenanceDialogs->TaskWindow().Run(
            {connection, tr("Vacuum into"), tr("Writing the compacted copy..."),
             tr("The compacted database was written to\r\n%1").arg(QDir::toNativeSeparators(target)),
             QStringLiteral("VacuumInto"), QStringLiteral("VACUUM INTO ") + vacuumIntoStringLiteral(temporary),
             takeTargetName});
    } catch (...) {
        CopyBeside::RemoveWithSideFiles(temporary);
        throw;
    }
    folders->SetValues(folderKey, QFileInfo(target).absolutePath() + u'/');
    // The window has told how it ended; a copy that did not take the target's name goes.
    if (result.Outcome != toDone)
        CopyBeside::RemoveWithSideFiles(temporary);
}

} // namespace Stelvane
