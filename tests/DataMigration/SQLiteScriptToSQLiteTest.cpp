// SQL scripts run against a database, read whole or in pieces, judged by the sqlite3
// shell: what the shell makes of the same script, and the hashes a failed run leaves.

#include "MigrationTestSupport.h"

#include "DataMigration/SQLiteScriptToSQLite.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextEncoding.h"

#include <QBuffer>
#include <QTemporaryDir>

using namespace Jorv::DataMigration;
using namespace MigrationTestSupport;

namespace {

constexpr qint64 WholeLimit = TSQLiteScriptToSQLite::WholeReadLimit;
constexpr qsizetype Piece = TSQLiteScriptToSQLite::PieceChars;

// Rows of filler until the script is Size bytes: a table, one insert a line and a last
// insert without ";", padded with blanks. BadByteAt puts a byte that is no UTF-8 into a
// literal there.
QByteArray FillerScript(qint64 Size, qint64 BadByteAt = -1)
{
    QByteArray script("create table p(id integer primary key, s text);\n");
    const QByteArray row("insert into p(s) values('" + QByteArray(70, 'f') + "');\n");
    const QByteArray last("insert into p(s) values('last')");
    while (script.size() + row.size() + last.size() < Size)
        script += row;
    script += last;
    script += QByteArray(Size - script.size(), ' ');
    if (BadByteAt >= 0) {
        const qsizetype at = script.indexOf("'f", BadByteAt);
        script[at + 1] = char(0xFF);
    }
    return script;
}

class SQLiteScriptToSQLite : public testing::Test
{
protected:
    QTemporaryDir Folder;
    QString DestFile = Folder.filePath(QStringLiteral("dst.db"));
    QList<int> Maxima;
    QString Reported;

    void SetUp() override { Cli(DestFile, QStringLiteral("create table keep(k); insert into keep values (1), (2);")); }

    // Runs the script with the transfer's default options; false when it failed.
    bool Import(TOpenDatabase &Dest, const QByteArray &Script, int CodePage = 65001)
    {
        QByteArray bytes = Script;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        TSQLiteScriptToSQLite engine;
        engine.InitGlobalOptions();
        engine.Options().SetEncoding(Jorv::System::TEncoding::GetEncoding(CodePage));
        engine.Options().SetHideExceptions(true);
        engine.SetSourceStream(&stream);
        engine.SetDestDatabase(Dest.Db.get());
        bool failed = false;
        engine.OnProgress = [this](TDataMigrationService *, int, int Max) {
            if (Maxima.isEmpty() || Maxima.last() != Max)
                Maxima << Max;
        };
        engine.OnTransferError = [&](TDataMigrationService *, const QString &Error) {
            failed = true;
            Reported = Error;
        };
        engine.Execute();
        return !failed;
    }
    bool Import(const QByteArray &Script)
    {
        TOpenDatabase dest(DestFile);
        const bool done = Import(dest, Script);
        EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("pragma foreign_keys")), QStringLiteral("1"));
        return done;
    }
};

} // namespace

// A dump larger than the whole-reading limit, with a multi-line literal and a trigger
// body across the boundaries of the first pieces.
TEST_F(SQLiteScriptToSQLite, ADumpReadInPiecesMakesWhatTheShellMakes)
{
    const QString sourceFile = Folder.filePath(QStringLiteral("src.db"));
    Cli(sourceFile, QStringLiteral("create table log(x);"
                                   "create table t(id integer primary key, s text);"
                                   "with recursive c(i) as (select 1 union all select i + 1 from c where i < 110000)"
                                   " insert into t select i * 3, printf('%080d', i) from c;"));
    QByteArray dump = Cli(sourceFile, QStringLiteral(".dump")).toUtf8();
    dump.replace("BEGIN TRANSACTION;\n", "").replace("\nCOMMIT;", "\n");
    ASSERT_GT(dump.size(), WholeLimit);
    // Across the boundaries of the first two pieces: a multi-line literal with a ";"
    // in it, and a trigger body.
    const QByteArray literal("insert into t values (1, 'first line\n;second line -- not a comment\nthird');\n");
    const QByteArray trigger("create trigger tr after insert on t begin insert into log values (new.id); "
                             "insert into log values ('; end'); end;\n");
    const auto spliceAcross = [&dump](qsizetype Boundary, const QByteArray &Statement, qsizetype Lead) {
        const qsizetype lineStart = dump.lastIndexOf('\n', Boundary - Lead) + 1;
        const qsizetype pad = qMax<qsizetype>(Boundary - Lead - lineStart, 4);
        dump.insert(lineStart, QByteArray("/*") + QByteArray(pad - 4, '-') + "*/" + Statement);
        const qsizetype start = dump.indexOf(Statement, lineStart);
        EXPECT_LT(start + Lead - 8, Boundary);
        EXPECT_GT(start + Lead + 8, Boundary);
    };
    spliceAcross(Piece, literal, 40);
    spliceAcross(2 * Piece, trigger, 80);
    dump += "insert into t values (2, 'after the trigger')";
    const QString oracle = Folder.filePath(QStringLiteral("oracle.db"));
    // One transaction, or the shell writes every row on its own.
    Cli(oracle, QString(), "begin;\n" + dump + "\n;\ncommit;\n");
    ASSERT_TRUE(Import(dump)) << Reported.toStdString();
    EXPECT_EQ(Maxima, QList<int>{1000});
    const QStringList tables{QStringLiteral("t"), QStringLiteral("log")};
    EXPECT_EQ(TableHashes(DestFile, tables), TableHashes(oracle, tables));
    EXPECT_NE(Cli(DestFile, QStringLiteral("select count(*) from log where x = '; end'")), QStringLiteral("0"));
}

struct TReadingCase
{
    const char *Name;
    qint64 Size;
    bool Pieces;
};

class SQLiteScriptReading : public SQLiteScriptToSQLite, public testing::WithParamInterface<TReadingCase>
{};

TEST_P(SQLiteScriptReading, TheLastStatementRunsWithoutItsSemicolon)
{
    ASSERT_TRUE(Import(FillerScript(GetParam().Size))) << Reported.toStdString();
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select s from p order by id desc limit 1")), QStringLiteral("last"));
    // Whole reading counts statements, reading in pieces per mille of the bytes.
    EXPECT_EQ(Maxima.size(), 1);
    EXPECT_EQ(Maxima.value(0) == 1000, GetParam().Pieces);
}

TEST_P(SQLiteScriptReading, AByteThatIsNoUtf8FailsTheRunAndLeavesTheFileAsItWas)
{
    const QStringList tables{QStringLiteral("keep")};
    const QString before = TableHashes(DestFile, tables);
    // Far into the script: in pieces after the first pieces' statements ran.
    EXPECT_FALSE(Import(FillerScript(GetParam().Size, qMax(GetParam().Size - 300000, GetParam().Size / 2))));
    EXPECT_FALSE(Reported.isEmpty());
    EXPECT_EQ(TableHashes(DestFile, tables), before);
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select count(*) from sqlite_master where name = 'p'")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SQLiteScriptReading,
                         testing::Values(TReadingCase{"AtTheLimitWhole", WholeLimit, false},
                                         TReadingCase{"OneByteMoreInPieces", WholeLimit + 1, true},
                                         TReadingCase{"Small", 4000, false}),
                         [](const testing::TestParamInfo<TReadingCase> &info) { return info.param.Name; });

TEST_F(SQLiteScriptToSQLite, AStatementThatFailsUndoesTheScript)
{
    const QStringList tables{QStringLiteral("keep")};
    const QString before = TableHashes(DestFile, tables);
    EXPECT_FALSE(Import(QByteArray("insert into keep values (3);\ncreate table made(x);\ninsert into nosuch values (1);\n")));
    EXPECT_TRUE(Reported.contains(QStringLiteral("no such table: nosuch"))) << Reported.toStdString();
    EXPECT_EQ(TableHashes(DestFile, tables), before);
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select count(*) from sqlite_master where name = 'made'")), QStringLiteral("0"));
}

TEST_F(SQLiteScriptToSQLite, InsideTheUsersTransactionTheSavepointLeavesTheStack)
{
    TOpenDatabase dest(DestFile);
    dest.Db->Execute(QStringLiteral("pragma foreign_keys = off"));
    dest.Db->Execute(QStringLiteral("begin"));
    dest.Db->Execute(QStringLiteral("insert into keep values (3)"));
    EXPECT_FALSE(Import(dest, QByteArray("insert into keep values (4); insert into nosuch values (1);")));
    ASSERT_TRUE(dest.Db->InTransaction());
    try {
        dest.Db->Execute(QStringLiteral("release stelvane_data_transfer"));
        ADD_FAILURE() << "the savepoint is still there";
    } catch (const Jorv::System::Exception &E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("no such savepoint"))) << E.Message().toStdString();
    }
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("select group_concat(k) from keep")), QStringLiteral("1,2,3"));
    dest.Db->Execute(QStringLiteral("commit"));
    // Foreign keys on and a transaction open: nothing runs.
    dest.Db->Execute(QStringLiteral("pragma foreign_keys = on"));
    dest.Db->Execute(QStringLiteral("begin"));
    EXPECT_FALSE(Import(dest, QByteArray("insert into keep values (5);")));
    EXPECT_EQ(Reported, QStringLiteral("Active transaction on destination database, transfer aborted"));
    dest.Db->Execute(QStringLiteral("rollback"));
}

// Line breaks inside a literal are the script's own: read whole, the text is split as
// decoded, not joined again line by line.
TEST_F(SQLiteScriptToSQLite, LineBreaksInsideLiteralsStayAsTheScriptHasThem)
{
    ASSERT_TRUE(Import(QByteArray("insert into keep values ('a\nb\r\nc');\r\ninsert into keep values ('d')")))
        << Reported.toStdString();
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select hex(k) from keep where rowid = 3")), QStringLiteral("610A620D0A63"));
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select k from keep where rowid = 4")), QStringLiteral("d"));
}
