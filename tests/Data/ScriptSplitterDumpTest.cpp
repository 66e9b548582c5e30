#include "QtPrinters.h"

#include "Data/SQLite3/ScriptSplitter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

// The splitter checked against SQLite itself: scripts that the sqlite3 shell dumps
// from databases full of awkward names and texts are cut into pieces, and SQLite
// must see each piece as exactly one complete statement, and running the pieces one
// by one must build the same database as running the whole script.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// Names and texts that hold every character the splitter must not cut at, but no
// trigger, so that the character splitter gets the dump.
const char *const PlainSchema = R"sql(
CREATE TABLE "semi;colon" (id INTEGER PRIMARY KEY, "it's" TEXT, [brack;et] TEXT, `back;tick` BLOB);
CREATE TABLE `we``ird;name` ("dq""col" TEXT, "dash--col" TEXT /* a comment; in the table */,
  x TEXT -- a note	; after a tab
);
INSERT INTO "semi;colon" VALUES (1, 'a;b', 'c -- d', x'00ff3b');
INSERT INTO "semi;colon" VALUES (2, 'it''s; "q"', '/* not; a comment */', NULL);
INSERT INTO "semi;colon" VALUES (3, 'line1
line2;', 'tab	here; `bq`', 'e' || char(13) || ';');
INSERT INTO `we``ird;name` VALUES ('[x;y]', '// slash; ', '--;');
CREATE VIEW "v;1" AS SELECT id, "it's" -- pick; two
  FROM "semi;colon" WHERE [brack;et] <> ';';
CREATE INDEX "ix;1" ON "semi;colon"("it's", [brack;et]);
CREATE UNIQUE INDEX [ix--2] ON `we``ird;name`("dq""col") WHERE x IS NOT ';';
)sql";

// Trigger bodies with semicolons inside CASE ... END, nested CASEs, and BEGIN and END
// in literals, names and comments.
const char *const TriggerSchema = R"sql(
CREATE TABLE log (msg TEXT, n INTEGER);
INSERT INTO log VALUES ('create trigger t begin select 1; end;', 0);
CREATE TRIGGER "tr;1" AFTER INSERT ON "semi;colon" FOR EACH ROW WHEN new.id > 0 BEGIN
  INSERT INTO log VALUES ('begin; end;', CASE WHEN new.id > 1 THEN 1 ELSE 0 END);
  UPDATE log SET n = CASE n WHEN 1 THEN CASE WHEN new.id = 2 THEN 20 END ELSE n END; -- nested
  /* END; */ SELECT CASE WHEN new."it's" = 'END' THEN RAISE(ABORT, 'no; -- way') END;
  -- END;
END;
CREATE TRIGGER tr2 BEFORE DELETE ON log BEGIN SELECT RAISE(IGNORE); END;
CREATE TRIGGER "v;tr" INSTEAD OF UPDATE OF "it's" ON "v;1" BEGIN
  UPDATE "semi;colon" SET "it's" = new."it's" || ';' WHERE id = old.id; END;
CREATE TRIGGER IF NOT EXISTS "case" AFTER UPDATE ON log WHEN (CASE WHEN new.n > 0 THEN 1 END)
BEGIN DELETE FROM log WHERE msg = 'case'; END;
CREATE TABLE "end" ("begin" TEXT);
INSERT INTO "end" VALUES ('x');
)sql";

class Database
{
public:
    explicit Database(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *Handle() const { return m_db; }

    void Exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << error;
        sqlite3_free(error);
    }

private:
    sqlite3 *m_db = nullptr;
};

QString dumpOf(const QString &path)
{
    const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (shell.isEmpty()) {
        ADD_FAILURE() << "the sqlite3 shell is missing: install the Debian package sqlite3";
        return {};
    }
    QProcess process;
    process.start(shell, {path, u".dump"_s});
    if (!process.waitForFinished() || process.exitCode() != 0)
        ADD_FAILURE() << "sqlite3 .dump failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Whether SQL holds no statement at all (only blanks and comments).
bool holdsNoStatement(const QString &sql)
{
    Database scratch(u":memory:"_s);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(scratch.Handle(), utf8.constData(), -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK && stmt == nullptr;
}

// Runs each piece on db, checking that SQLite finds exactly one complete statement in
// it; only a last piece may hold none.
void runPieceByPiece(sqlite3 *db, const QStringList &pieces)
{
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i) + ": " + pieces[i].toStdString());
        const QByteArray utf8 = pieces[i].toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, &tail), SQLITE_OK)
            << sqlite3_errmsg(db);
        if (!stmt) {
            EXPECT_EQ(i, pieces.size() - 1) << "only a last piece may hold no statement";
            continue;
        }
        EXPECT_TRUE(sqlite3_complete(utf8.constData()));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        EXPECT_EQ(sqlite3_finalize(stmt), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_TRUE(holdsNoStatement(QString::fromUtf8(tail))) << "more than one statement";
    }
}

// The character splitter's pieces joined give the script back.
void expectWholeText(const QString &script, const QStringList &pieces)
{
    EXPECT_EQ(pieces.join(QString()), script);
}

// The trigger splitter's pieces stand in the script in order, from its start, with
// only blanks and comments between them.
void expectPiecesInOrder(const QString &script, const QStringList &pieces)
{
    qsizetype pos = 0;
    for (const QString &piece : pieces) {
        const qsizetype found = script.indexOf(piece, pos);
        ASSERT_GE(found, 0) << "not in the script: " << piece.toStdString();
        if (pos == 0) {
            EXPECT_EQ(found, 0) << "the first piece starts the script";
        }
        EXPECT_TRUE(holdsNoStatement(script.mid(pos, found - pos)))
            << "lost between pieces: " << script.mid(pos, found - pos).toStdString();
        pos = found + piece.size();
    }
    EXPECT_EQ(pos, script.size());
}

using Splitter = std::function<void(const QString &, QStringList &)>;
using Contract = void (*)(const QString &, const QStringList &);

struct DumpCase
{
    const char *name;
    QString schema;
    Splitter split;
    Contract contract;
};

void PrintTo(const DumpCase &c, std::ostream *os)
{
    *os << c.name;
}

class SplitDumpTest : public testing::TestWithParam<DumpCase>
{
protected:
    QString path(const char *name) const { return m_dir.filePath(QLatin1StringView(name)); }

    QTemporaryDir m_dir;
};

TEST_P(SplitDumpTest, PiecesAreSQLiteStatementsThatRebuildTheDatabase)
{
    const DumpCase &c = GetParam();
    ASSERT_TRUE(m_dir.isValid());
    {
        Database fixture(path("fixture.db"));
        fixture.Exec(c.schema);
    }
    const QString script = dumpOf(path("fixture.db"));
    ASSERT_FALSE(script.isEmpty());

    QStringList pieces;
    c.split(script, pieces);
    ASSERT_GT(pieces.size(), 10);
    c.contract(script, pieces);

    Database replayed(path("replayed.db"));
    runPieceByPiece(replayed.Handle(), pieces);
    {
        Database whole(path("whole.db"));
        whole.Exec(script);
    }
    EXPECT_EQ(dumpOf(path("replayed.db")), dumpOf(path("whole.db")));
}

const QString plain = QString::fromUtf8(PlainSchema);
const QString withTriggers = plain + QString::fromUtf8(TriggerSchema);

INSTANTIATE_TEST_SUITE_P(
    ScriptSplitter, SplitDumpTest,
    testing::Values(DumpCase{"PlainDump", plain, SplitSQLScript, expectWholeText},
                    DumpCase{"PlainDumpSplitTriggerAware", plain, SplitScriptWithTriggers,
                             expectPiecesInOrder},
                    DumpCase{"TriggerDump", withTriggers, SplitSQLScript, expectPiecesInOrder}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
