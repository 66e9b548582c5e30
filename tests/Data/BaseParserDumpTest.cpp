#include "QtPrinters.h"
#include "SharedFixture.h"

#include "Data/SQLite3/SQLClassesHelperParser.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

// A whole database dump is one script of a great many statements, and the parser must
// read it with a stack of constant depth: the check runs the parse on a thread whose
// stack is 1 MiB (as under "ulimit -s 1024"), so that any nesting that grows with the
// length of the script overflows it.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype DumpSize = 50 * 1024 * 1024;
constexpr uint SmallStack = 1024 * 1024;

const char *const Schema = R"sql(
CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL, body TEXT, data BLOB, price REAL,
  CHECK (price >= 0));
CREATE INDEX item_name ON item (name COLLATE NOCASE);
CREATE VIEW cheap AS SELECT id, name FROM item WHERE price < 10;
CREATE TRIGGER item_del BEFORE DELETE ON item BEGIN SELECT RAISE(ABORT, 'kept; forever'); END;
)sql";

// Rows of about 600 bytes each in the dump: names and texts with quotes and
// semicolons, blobs and reals.
const char *const Rows = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)
INSERT INTO item SELECT i, 'item ''' || i || '''; -- not a comment',
  printf('%.400c', char(65 + i % 26)), randomblob(64), i * 0.25 FROM n;
)sql";

constexpr qsizetype DumpRows = DumpSize / 600;

// Writes the dump of a database of DumpRows rows to DumpPath.
bool MakeDump(const QString &DumpPath)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"dump.db"_s);
    sqlite3 *db = nullptr;
    sqlite3_open(fileName.toUtf8().constData(), &db);
    sqlite3_exec(db, Schema, nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, Rows, -1, &insert, nullptr);
    sqlite3_bind_int64(insert, 1, DumpRows);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const int rc = sqlite3_step(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    if (rc != SQLITE_DONE)
        return false;

    QProcess shell;
    shell.setStandardOutputFile(DumpPath);
    shell.start(QStandardPaths::findExecutable(u"sqlite3"_s), {fileName, u".dump"_s});
    return shell.waitForFinished(120000) && shell.exitStatus() == QProcess::NormalExit
        && shell.exitCode() == 0;
}

TEST(BaseParserDumpTest, FiftyMegabyteDumpParsesOnASmallStack)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(u"sqlite3"_s).isEmpty())
        << "the sqlite3 shell is missing: scripts/install-deps.sh installs it";
    const QString dumpPath = SharedFixture(u"dump-50mb-items.sql"_s, MakeDump);
    ASSERT_FALSE(dumpPath.isEmpty()) << "the 50 MB dump could not be made";
    QFile dumpFile(dumpPath);
    ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly));
    const QString dump = QString::fromUtf8(dumpFile.readAll());
    ASSERT_GT(dump.size(), DumpSize * 9 / 10);

    bool successful = false;
    qsizetype statements = 0;
    QString firstError;
    QThread *worker = QThread::create([&] {
        TSQLiteHelperParser parser;
        parser.SetSQL(dump);
        successful = parser.Successful();
        statements = parser.SQLList().Count();
        firstError = parser.FriendlyErrorMessage().left(2000);
    });
    worker->setStackSize(SmallStack);
    worker->start();
    worker->wait();
    delete worker;

    EXPECT_TRUE(successful) << firstError.toStdString();
    // PRAGMA, BEGIN, the four definitions, one INSERT per row, COMMIT.
    EXPECT_EQ(statements, DumpRows + 7);
}

} // namespace
