// Schema objects and rows from one open database into another, judged by the sqlite3
// shell: the file's integrity, its foreign keys and the hashes of every table's rows
// with their row ids.

#include "MigrationTestSupport.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "DataMigration/SQLiteToSQLiteDb.h"
#include "System/Platform/Exception.h"

#include <QTemporaryDir>

using namespace Jorv::DataMigration;
using namespace MigrationTestSupport;

namespace {

// Each test starts from a fresh pair of files: the source gets SourceSchema, the destination just
// a table keep with the row 1. The sqlite3 shell prepares them, and the test then opens them in
// its own process to run the engine.
class SQLiteToSQLiteDb : public testing::Test
{
protected:
    // The initializers of the two paths below use Folder, so it has to stay declared before them.
    QTemporaryDir Folder;
    QString SourceFile = Folder.filePath(QStringLiteral("src.db"));
    QString DestFile = Folder.filePath(QStringLiteral("dst.db"));

    void SetUp() override
    {
        Cli(SourceFile, QString::fromUtf8(SourceSchema));
        Cli(DestFile, QStringLiteral("create table keep(k); insert into keep values (1);"));
    }

    // The pointers come from the model of Source, so Source must outlive whatever uses them. A
    // name the model does not know fails the test, but the remaining names are still looked up.
    static QList<QObject *> Objects(TOpenDatabase &Source, const QStringList &Names)
    {
        QList<QObject *> found;
        for (const QString &name : Names) {
            Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
            EXPECT_TRUE(Source.Model->FindObject(name, item) && item) << name.toStdString();
            if (item)
                found << item;
        }
        return found;
    }

    // An engine with the paste's options, the named objects and a log.
    static std::unique_ptr<TSQLiteToSQLiteDb> Engine(TOpenDatabase &Source, TOpenDatabase &Dest,
                                                     const QStringList &Names, QStringList &Log)
    {
        auto engine = std::make_unique<TSQLiteToSQLiteDb>();
        engine->InitGlobalOptions();
        engine->Options().SetIncludeDBProperties(false);
        engine->SetSourceMetadata(Source.Model.get());
        engine->SetDestDatabase(Dest.Db.get());
        for (QObject *object : Objects(Source, Names)) {
            auto *option = new TObjectOption;
            option->SetSource(object);
            engine->Options().ObjectOptions().Add(option);
        }
        // Log is held by reference, so the caller's list has to outlive the engine.
        engine->OnLog = [&Log](TDataMigrationService *, const QString &Msg) { Log << Msg; };
        return engine;
    }

    // Compares kind, name and table, not the SQL text. The pattern drops names that begin with
    // docs and go on, which takes out the tables SQLite keeps behind the virtual table, while docs
    // itself stays. The table keep exists just at the destination.
    QString Schema(const QString &File) const
    {
        return Cli(File, QStringLiteral("select type, name, tbl_name from sqlite_master where name not like 'docs_%' "
                                        "and name <> 'keep' order by 1, 2"));
    }
};

} // namespace

// No order exists for the cycle: every table is made columns-only first and then
// replaced by its full definition, which SQLite takes with forward references.
TEST_F(SQLiteToSQLiteDb, PasteCopiesEveryObjectWithItsRowsAndRowIDs)
{
    {
        TOpenDatabase source(SourceFile);
        TOpenDatabase dest(DestFile);
        TSQLiteToSQLiteDb::PasteObjects(
            *source.Model, *dest.Db,
            Objects(source, CopiedTables + QStringList{QStringLiteral("va"), QStringLiteral("big")}));
        // SQLite keeps foreign_keys per connection and not in the file, so it has to be asked
        // here, while dest is still open.
        EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("pragma foreign_keys")), QStringLiteral("1"));
    }
    // A sound file gives the single row ok, and foreign_key_check gives one row per violation, so
    // a bare ok covers both.
    EXPECT_EQ(Cli(DestFile, QStringLiteral("pragma integrity_check; pragma foreign_key_check")), QStringLiteral("ok"));
    EXPECT_EQ(TableHashes(DestFile, CopiedTables), TableHashes(SourceFile, CopiedTables));
    EXPECT_EQ(Schema(DestFile), Schema(SourceFile));
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select count(*) from log")), QStringLiteral("3"));
    // The constraints came with the full definition.
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select count(*) from pragma_foreign_key_list('a')")), QStringLiteral("1"));
    // One column is named x and the other has the brackets as part of its name. Quoting that took
    // them for the same column would mix up the two values, which the shell joins with a bar.
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select x, \"[x]\" from odd order by rowid limit 1")),
              QStringLiteral("plain|bracketed"));
    // The copied triggers work at the destination.
    Cli(DestFile, QStringLiteral("insert into va(id, name) values (20, 'via view')"));
    // SQLite accepts an insert into a view only through an INSTEAD OF trigger, so the entry for
    // row 20 shows that the insert went through va to a and was logged there.
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select what from log order by id desc limit 1")), QStringLiteral("a 20"));
}

TEST_F(SQLiteToSQLiteDb, AnObjectThatFailsIsSkippedWhenTheRunGoesOn)
{
    // The name t is taken by a table of another shape, so creating it must fail; its row shows
    // later whether the run touched it.
    Cli(DestFile, QStringLiteral("create table t(other); insert into t values ('kept');"));
    QStringList log;
    {
        TOpenDatabase source(SourceFile);
        TOpenDatabase dest(DestFile);
        auto engine = Engine(source, dest, {QStringLiteral("t"), QStringLiteral("odd"), QStringLiteral("kv")}, log);
        engine->Options().SetContinueOnError(true);
        engine->Execute();
    }
    // SQLite names the table as the generated statement quotes it.
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped t: table [t] already exists"))) << log.join(u'\n').toStdString();
    // The summary closes the log, with an empty line before it.
    EXPECT_EQ(log.last(), QStringLiteral("1 object(s) skipped after errors: t"));
    EXPECT_EQ(log.at(log.size() - 2), QString());
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select * from t")), QStringLiteral("kept"));
    const QStringList arrived{QStringLiteral("odd"), QStringLiteral("kv")};
    EXPECT_EQ(TableHashes(DestFile, arrived), TableHashes(SourceFile, arrived));
}

TEST_F(SQLiteToSQLiteDb, AnErrorInsideTheUsersTransactionLeavesNoSavepointBehind)
{
    Cli(DestFile, QStringLiteral("create table t(other);"));
    TOpenDatabase source(SourceFile);
    TOpenDatabase dest(DestFile);
    // This has to come before begin, because SQLite ignores a change of foreign_keys inside a
    // transaction, and the engine refuses a run that finds them on there.
    dest.Db->Execute(QStringLiteral("pragma foreign_keys = off"));
    dest.Db->Execute(QStringLiteral("begin"));
    dest.Db->Execute(QStringLiteral("insert into keep values (2)"));
    QStringList log;
    QString reported;
    // The engine takes odd before t, so the error strikes when odd has already been copied and
    // there is something to undo.
    auto engine = Engine(source, dest, {QStringLiteral("odd"), QStringLiteral("t")}, log);
    engine->OnTransferError = [&reported](TDataMigrationService *, const QString &Error) { reported = Error; };
    EXPECT_THROW(engine->Execute(), Jorv::System::Exception);
    EXPECT_TRUE(reported.contains(QStringLiteral("already exists"))) << reported.toStdString();
    EXPECT_TRUE(dest.Db->InTransaction());
    try {
        // SQLite refuses to release a savepoint it does not know, so success here would mean that
        // the run had left its own open.
        dest.Db->Execute(QStringLiteral("release stelvane_data_transfer"));
        ADD_FAILURE() << "the savepoint is still there";
    } catch (const Jorv::System::Exception &E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("no such savepoint"))) << E.Message().toStdString();
    }
    // The user's own work stays; the run's is gone.
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("select count(*) from keep")), QStringLiteral("2"));
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("select count(*) from sqlite_master where name = 'odd'")),
              QStringLiteral("0"));
    dest.Db->Execute(QStringLiteral("commit"));
}

TEST_F(SQLiteToSQLiteDb, ForeignKeysOnInsideATransactionRefuseTheRun)
{
    TOpenDatabase source(SourceFile);
    TOpenDatabase dest(DestFile);
    // Foreign keys are still on, unlike in the test above, and can no longer be switched off once
    // this transaction has begun.
    dest.Db->Execute(QStringLiteral("begin"));
    QStringList log;
    QString reported;
    auto engine = Engine(source, dest, {QStringLiteral("odd")}, log);
    // With exceptions hidden, the handler below is the way the refusal reaches the caller.
    engine->Options().SetHideExceptions(true);
    engine->OnTransferError = [&reported](TDataMigrationService *, const QString &Error) { reported = Error; };
    EXPECT_NO_THROW(engine->Execute());
    EXPECT_EQ(reported, QStringLiteral("Active transaction on destination database, transfer aborted"));
    EXPECT_TRUE(log.isEmpty());
    // SQLite raises an error for a rollback without a transaction, so this line also needs the
    // user's transaction to have survived the refusal.
    dest.Db->Execute(QStringLiteral("rollback"));
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("select count(*) from sqlite_master where name = 'odd'")),
              QStringLiteral("0"));
}

TEST_F(SQLiteToSQLiteDb, AStopDuringATablesRowsReportsTheRowsDoneAndRollsBack)
{
    TOpenDatabase source(SourceFile);
    TOpenDatabase dest(DestFile);
    QStringList log;
    auto engine = Engine(source, dest, {QStringLiteral("big")}, log);
    int polls = 0;
    bool complete = false;
    QList<qint64> progress;
    // Polls count only while Copy data is the latest log line, which leaves out those made before
    // the rows. The 150th such poll asks for the stop.
    engine->OnCheckAbort = [&](TDataMigrationService *, bool &Aborted) {
        if (!log.isEmpty() && log.last() == QStringLiteral("Copy data") && ++polls == 150)
            Aborted = true;
    };
    engine->OnTableProgress = [&](TDataMigrationService *, const QString &Table, qint64 Records, qint64 Total) {
        EXPECT_EQ(Table, QStringLiteral("big"));
        EXPECT_EQ(Total, 250);
        progress << Records;
    };
    engine->OnTransferComplete = [&complete](TDataMigrationService *) { complete = true; };
    engine->Execute();
    // The first report comes on the way and the second at the stop: 150 polls, 150 rows of the
    // 250.
    EXPECT_EQ(progress, (QList<qint64>{100, 150}));
    // A stopped run still reports completion and does not throw.
    EXPECT_TRUE(complete);
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("select count(*) from sqlite_master where name = 'big'")),
              QStringLiteral("0"));
    EXPECT_FALSE(dest.Db->InTransaction());
}

TEST_F(SQLiteToSQLiteDb, WithoutTheSavepointWhatWasDoneBeforeTheErrorStays)
{
    Cli(DestFile, QStringLiteral("create table t(other);"));
    TOpenDatabase source(SourceFile);
    TOpenDatabase dest(DestFile);
    QStringList log;
    auto engine = Engine(source, dest, {QStringLiteral("t"), QStringLiteral("docs"), QStringLiteral("odd")}, log);
    // Without the savepoint there is nothing to roll back to when t fails.
    engine->Options().SetUseTransaction(false);
    EXPECT_THROW(engine->Execute(), Jorv::System::Exception);
    // Sorted by kind and name: the virtual table, with its rows, and odd came first.
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("select group_concat(name) from (select name from sqlite_master "
                                                     "where name in ('docs', 'odd', 't') order by name)")),
              QStringLiteral("docs,odd,t"));
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("select count(*) from docs")), QStringLiteral("2"));
    // The setting is back on although the run ended in an exception.
    EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("pragma foreign_keys")), QStringLiteral("1"));
}
