/*
 * Checks file and folder watching with real changes, made by this process or by outside programs.
 * A watcher thread notices a change and posts it to the test's thread, where the counter is raised
 * once the event loop runs; hence each test sets up the watch, makes the change, runs the loop for
 * a while and then compares the count. File cases expect an exact number, folder cases just
 * whether something was reported. The failure test replaces the event by log lines, collected
 * through a logger registered for that test.
 */
#include "QtPrinters.h"

#include "ProgramRun.h"
#include "TestEventLoop.h"

#include "System/FileNotification.h"
#include "System/Logging.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// Counts reports. The count is a plain int because the increment runs in the thread whose event
// loop delivers the report, which is also the thread that reads it.
class TChangeCounter : public QObject
{
public:
    void Changed(QObject *) { ++count; }
    TNotifyEvent Event() { return TNotifyEvent(this, &TChangeCounter::Changed); }

    int count = 0;
};

// Append mode adds to the file, the default replaces its content. The file is closed on return, so
// each call is a complete open, write and close for the watcher.
void WriteWatchedFile(const QString &fileName, const QByteArray &content,
               QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(mode)) << fileName.toStdString();
    file.write(content);
}

// Changes the files the way another process would. It is started by fork and exec
// (ProgramRun.h says why); what the watcher thread reports meanwhile waits in this
// thread's event queue for WaitForChanges.
void ChangeFromAnotherProcess(const QString &program, const QStringList &arguments)
{
    const TProgramRun run = RunProgram(program, arguments);
    ASSERT_EQ(run.ExitCode, 0) << program.toStdString() << ": " << run.Errors.toStdString();
}

// Waits until the change is reported (a slow machine, or one under ThreadSanitizer,
// may take a while; a test that passes does not wait that long), then a little longer
// for a second one.
void WaitForChanges(const TChangeCounter &counter, int expected)
{
    // With no change expected there is nothing to wait for, so the loop simply runs 500 ms to give
    // a wrong report time to arrive. Otherwise it ends early at the expected count and runs 200 ms
    // more; a surplus report then makes the caller's exact comparison fail.
    if (expected > 0)
        RunEventsUntil([&] { return counter.count >= expected; }, 10000);
    RunEventsFor(expected > 0 ? 200 : 500);
}

// prepare runs before the watch starts and change after it, so what prepare does is not part of
// the expected count.
struct FileChangeCase
{
    const char *name;
    const char *watched;
    std::function<void(const QString &folder)> prepare;
    std::function<void(const QString &folder)> change;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const FileChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class FileNotificationFileTest : public testing::TestWithParam<FileChangeCase>
{
protected:
    QTemporaryDir folder;
};

// The watch is enabled last, after the file name and the event are set, and the files are prepared
// before that. The counter is declared ahead of the watch so that it is destroyed after it and the
// event does not outlive its target.
TEST_P(FileNotificationFileTest, WatcherThreadReportsChangesOfTheWatchedFileOnceEach)
{
    const FileChangeCase &c = GetParam();
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path();
    c.prepare(path);
    TChangeCounter counter;
    TJorvFileNotification watch;
    watch.SetFileName(path + u'/' + QString::fromLatin1(c.watched));
    watch.SetOnChanged(counter.Event());
    watch.SetEnabled(true);
    c.change(path);
    WaitForChanges(counter, c.expected);
    EXPECT_EQ(counter.count, c.expected);
}

// Creates the table before the watch starts, so that the later insert is the one change to be
// seen.
void MakeDatabase(const QString &folder)
{
    ChangeFromAnotherProcess(QStringLiteral("sqlite3"), {folder + QStringLiteral("/t.db"),
                                           QStringLiteral("create table t(x)")});
}

void MakeText(const QString &folder)
{
    WriteWatchedFile(folder + QStringLiteral("/notes.txt"), "alpha\nbeta\n");
}

// The file appears whole, by a rename into place, as an editor saves: created empty and
// then written, it changes twice, which a loaded machine reports as two changes.
void MakeTextWhole(const QString &folder)
{
    QSaveFile file(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("alpha\nbeta\n");
    ASSERT_TRUE(file.commit());
}

// The cases differ in how the file changes on disk. sqlite3 writes in place and by default keeps a
// journal file beside the database, which must not add a report. sed -i writes a new file and
// renames it over the old one, so the watch has to follow the name and not the file that first had
// it. A neighbour whose name merely begins with t.db must not count, while deletion and first
// creation of the watched name do.
const FileChangeCase fileChangeCases[] = {
    {"SqliteInsertFromAnotherProcess", "t.db", MakeDatabase,
     [](const QString &f) {
         ChangeFromAnotherProcess(QStringLiteral("sqlite3"),
                    {f + QStringLiteral("/t.db"), QStringLiteral("insert into t values (1)")});
     },
     1},
    {"WriteToAnotherFileOfTheFolder", "t.db", MakeDatabase,
     [](const QString &f) { WriteWatchedFile(f + QStringLiteral("/t.db.bak"), "copy"); }, 0},
    {"RenameReplaceBySedInPlace", "notes.txt", MakeText,
     [](const QString &f) {
         ChangeFromAnotherProcess(QStringLiteral("sed"), {QStringLiteral("-i"), QStringLiteral("s/alpha/gamma/"),
                                            f + QStringLiteral("/notes.txt")});
     },
     1},
    {"SeveralWritesWithinMilliseconds", "notes.txt", MakeText,
     [](const QString &f) {
         for (int i = 0; i < 5; ++i)
             WriteWatchedFile(f + QStringLiteral("/notes.txt"), "more\n", QIODevice::Append);
         // A burst is one report when its messages are queued before the loop runs.
         // On a loaded machine the watcher thread may wake only after the loop has
         // begun, and then reports the last writes apart; let it post first.
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
     },
     1},
    {"WatchedFileDeleted", "notes.txt", MakeText,
     [](const QString &f) { QFile::remove(f + QStringLiteral("/notes.txt")); }, 1},
    {"MissingFileCreated", "notes.txt", [](const QString &) {}, MakeTextWhole, 1},
};

INSTANTIATE_TEST_SUITE_P(FileNotification, FileNotificationFileTest,
                         testing::ValuesIn(fileChangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// reported says whether a change is to be seen at all; the number of reports is left open, because
// creating a file and filling it may arrive separately.
struct FolderChangeCase
{
    const char *name;
    bool subtree;
    std::function<void(const QString &folder)> change;
    bool reported;
};

void PrintTo(const FolderChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class FileNotificationFolderTest : public testing::TestWithParam<FolderChangeCase>
{
protected:
    QTemporaryDir folder;
};

// The folder sub exists before the watch starts, so its creation is not reported and the cases
// below it differ by the subtree flag alone.
TEST_P(FileNotificationFolderTest, WatcherThreadReportsChangesInTheFolderAndWithSubtreeBelowIt)
{
    const FolderChangeCase &c = GetParam();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    TChangeCounter counter;
    TJorvFileNotification watch;
    watch.SetDirectory(folder.path());
    watch.SetSubtree(c.subtree);
    watch.SetOnChanged(counter.Event());
    watch.SetEnabled(true);
    c.change(folder.path());
    WaitForChanges(counter, c.reported ? 1 : 0);
    EXPECT_EQ(counter.count > 0, c.reported) << counter.count;
}

const FolderChangeCase folderChangeCases[] = {
    {"FileWrittenInTheFolder", false,
     [](const QString &f) { WriteWatchedFile(f + QStringLiteral("/a.txt"), "a"); }, true},
    {"FileWrittenBelowWithoutSubtree", false,
     [](const QString &f) { WriteWatchedFile(f + QStringLiteral("/sub/a.txt"), "a"); }, false},
    {"FileWrittenBelowWithSubtree", true,
     [](const QString &f) { WriteWatchedFile(f + QStringLiteral("/sub/a.txt"), "a"); }, true},
    {"FileWrittenInAFolderMadeAfterTheStart", true,
     [](const QString &f) {
         // Let the new folder's watch be set up first: it is the write below that counts.
         ASSERT_TRUE(QDir(f).mkpath(QStringLiteral("sub/new")));
         RunEventsFor(100);
         WriteWatchedFile(f + QStringLiteral("/sub/new/a.txt"), "a");
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(FileNotification, FileNotificationFolderTest,
                         testing::ValuesIn(folderChangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Collects log lines as "message | parameters". The lock allows Log and Lines to be called from
// different threads, and Lines returns a copy so that the caller holds nothing that a later Log
// could change.
class TNotificationLogger : public ILogger
{
public:
    void Log(const QString &msg, const QString &params) override
    {
        std::lock_guard guard(m_lock);
        m_lines.append(msg + QStringLiteral(" | ") + params);
    }
    void CheckStartupTime(std::chrono::milliseconds) override {}

    QStringList Lines()
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    QStringList m_lines;
};

// Logging state is static and shared by the whole process, so the fixture remembers both switches
// before turning them on and restores them afterwards; otherwise later tests would run with
// logging switched on.
class FileNotificationFailureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_wasActive = TLogging::Active();
        m_sinksWereActive = TLogging::SinksActive();
        TLogging::RegisterLogger(logger);
        TLogging::SetActive(true);
        TLogging::SetSinksActive(true);
    }
    void TearDown() override
    {
        // Taken out before the switches are restored, so the logger is not left registered after
        // the fixture is gone.
        TLogging::UnregisterLogger(logger);
        TLogging::SetActive(m_wasActive);
        TLogging::SetSinksActive(m_sinksWereActive);
    }

    std::shared_ptr<TNotificationLogger> logger = std::make_shared<TNotificationLogger>();

private:
    bool m_wasActive = false;
    bool m_sinksWereActive = false;
};

// A failed start is logged, not raised, and Enabled stays true. The watch does not try again:
// creating the folder and the file afterwards gives no report.
TEST_F(FileNotificationFailureTest, AWatchThatCannotStartStaysEnabledAndLogsWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.path() + QStringLiteral("/missing");
    // The first name lies in a folder that does not exist; the second has no folder part, so the
    // folder in the message is empty. arg replaces both occurrences of %1 in the first text.
    struct
    {
        QString fileName;
        QString logged;
    } const cases[] = {
        {missing + QStringLiteral("/t.db"),
         QStringLiteral("Cannot watch the folder \"%1\" for changes: No such file or directory | %1/t.db")
             .arg(missing)},
        {QStringLiteral("t.db"),
         QStringLiteral("Cannot watch the folder \"\" for changes: No such file or directory | t.db")},
    };
    for (const auto &c : cases) {
        TChangeCounter counter;
        TJorvFileNotification watch;
        watch.SetFileName(c.fileName);
        watch.SetOnChanged(counter.Event());
        watch.SetEnabled(true);
        EXPECT_TRUE(watch.Enabled());
        // One logger serves both passes and its lines add up, so the test looks for the expected
        // line among them instead of comparing the whole list.
        EXPECT_TRUE(logger->Lines().contains(c.logged)) << logger->Lines().join(u'\n').toStdString();
        // Also succeeds in the second pass, where the folder is already there from the first.
        ASSERT_TRUE(QDir().mkpath(missing));
        WriteWatchedFile(missing + QStringLiteral("/t.db"), "now it exists");
        RunEventsFor(100);
        EXPECT_EQ(counter.count, 0);
    }
}

// Setting a folder clears the file name and the other way round, but only when the value changes.
// Start on a running watch and Stop on a stopped one do nothing harmful, and Enabled follows both.
TEST(FileNotification, DirectoryAndFileNameExcludeEachOtherAndStartAndStopAreIdempotent)
{
    TJorvFileNotification watch;
    EXPECT_EQ(watch.Options(), foNotifyFilename | foNotifyDirname | foNotifyLastWrite);
    watch.SetDirectory(QStringLiteral("/tmp"));
    watch.SetFileName(QStringLiteral("/tmp/t.db"));
    EXPECT_EQ(watch.Directory(), QString());
    watch.SetDirectory(QStringLiteral("/tmp"));
    EXPECT_EQ(watch.FileName(), QString());
    watch.SetFileName(QString()); // its current value: Directory stays
    EXPECT_EQ(watch.Directory(), QStringLiteral("/tmp"));

    watch.SetEnabled(false);
    EXPECT_FALSE(watch.Enabled());
    watch.SetEnabled(true);
    watch.Start();
    EXPECT_TRUE(watch.Enabled());
    watch.Stop();
    watch.Stop();
    EXPECT_FALSE(watch.Enabled());
}

} // namespace
