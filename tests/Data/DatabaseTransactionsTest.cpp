// Transactions, savepoints, defensive mode, attach and detach on real files. SQLite
// judges: sqlite3_get_autocommit (InTransaction) for the transaction state, its own
// defensive-mode answer, the rows it reads through the attached schemas, and Debian's
// sqlite3 and sqlcipher shells for what is in the files.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <QObject>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

class DatabaseTransactions : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return folder.filePath(name); }

    // A file made by the connection with Key (none when empty): table t with Value.
    QString Created(const QString &name, const QByteArray &key, int value = 1)
    {
        auto db = NewConnection(Path(name));
        db->CreateDatabase(0, 4096, u"UTF-8"_s, key);
        db->Execute(u"create table t(a); insert into t values(%1)"_s.arg(value));
        return db->FileName();
    }

    std::unique_ptr<TDLSQLiteDatabase> Opened(const QString &file, const QByteArray &key = {},
                                              TLibrary library = TLibrary::Bundled)
    {
        auto db = NewConnection(file, library);
        if (!key.isEmpty())
            db->SetEncryptionKeys(u"main"_s, key);
        db->Open();
        return db;
    }

    static QStringList SavepointsOf(const TDLSQLiteDatabase &db)
    {
        QStringList names;
        for (int i = 0; i < db.SavepointCount(); ++i)
            names.append(db.Savepoints(i));
        return names;
    }

    static bool HasSchema(const TDLSQLiteDatabase &db, const QString &schema)
    {
        for (const QString &line : db.Databases())
            if (line.section(u'=', 0, 0) == schema)
                return true;
        return false;
    }

    static int DefensiveMode(TDLSQLiteDatabase &db)
    {
        int value = -1;
        db.SQLite3Driver()->sqlite3_db_config(db.Handle(), 1010, -1, &value);
        return value;
    }

    QTemporaryDir folder;
};

// Every statement text the connection's events and SQLite's open-statement list showed.
class DatabaseTransactionsTexts : public QObject
{
public:
    void Watch(TDLSQLiteDatabase &db)
    {
        Db = &db;
        db.SetBeforePrepare(TSQLEvent(this, &DatabaseTransactionsTexts::Note));
        db.SetBeforeExecute(TSQLEvent(this, &DatabaseTransactionsTexts::NoteWithOpen));
        db.SetAfterExecute(TSQLEvent(this, &DatabaseTransactionsTexts::Note));
        db.SetOnProfile(TProfileEvent(this, &DatabaseTransactionsTexts::Profile));
    }
    void Note(QObject *, const QString &SQL) { Texts.append(SQL); }
    // Just before the step: the prepared statement is among SQLite's open ones.
    void NoteWithOpen(QObject *, const QString &SQL)
    {
        Texts.append(SQL);
        QList<TOpenStatement> open;
        Db->GetOpenStatements(open);
        for (const TOpenStatement &statement : open)
            Open.append(statement.SQL);
    }
    void Profile(QObject *, const QString &SQL, quint64) { Texts.append(SQL); }

    TDLSQLiteDatabase *Db = nullptr;
    QStringList Texts;
    QStringList Open;
};

} // namespace

TEST_F(DatabaseTransactions, SavepointListFollowsSQLite)
{
    const struct
    {
        const char *Name;
        QStringList Statements;
        QStringList Expected;
        bool InTransaction;
    } cases[] = {
        {"RollbackToKeepsItsSavepoint", {u"SAVEPOINT a"_s, u"SAVEPOINT b"_s, u"ROLLBACK TO a"_s}, {u"a"_s}, true},
        {"ReleaseTakesTheMostRecentOfAName",
         {u"SAVEPOINT a"_s, u"SAVEPOINT b"_s, u"SAVEPOINT a"_s, u"RELEASE a"_s}, {u"a"_s, u"b"_s}, true},
        {"PlainRollbackEmptiesTheList", {u"SAVEPOINT a"_s, u"SAVEPOINT b"_s, u"ROLLBACK"_s}, {}, false},
        {"SavepointOutsideATransactionStartsOne", {u"SAVEPOINT a"_s}, {u"a"_s}, true},
        {"ReleasingTheOutermostEndsIt", {u"SAVEPOINT a"_s, u"SAVEPOINT b"_s, u"RELEASE SAVEPOINT A"_s}, {}, false},
        {"QuotedNamesMatchBare",
         {u"SAVEPOINT \"a b\""_s, u"SAVEPOINT [c]"_s, u"ROLLBACK TRANSACTION TO SAVEPOINT [A B]"_s},
         {u"a b"_s}, true},
        {"EndEmptiesTheList", {u"BEGIN"_s, u"SAVEPOINT a"_s, u"END"_s}, {}, false},
        {"CommitInsideSavepointsEndsThem", {u"SAVEPOINT a"_s, u"SAVEPOINT b"_s, u"COMMIT"_s}, {}, false},
    };
    auto db = Opened(Created(u"sp.db"_s, {}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString &statement : c.Statements)
            db->Execute(statement);
        EXPECT_EQ(SavepointsOf(*db), c.Expected);
        EXPECT_EQ(db->InTransaction(), c.InTransaction);
        if (db->InTransaction())
            db->Rollback();
        EXPECT_EQ(db->SavepointCount(), 0);
    }
}

// SQLite refuses the unknown name; the list stays as it was.
TEST_F(DatabaseTransactions, RollbackToAnUnknownNameChangesNothing)
{
    auto db = Opened(Created(u"unknown.db"_s, {}));
    db->Execute(u"SAVEPOINT a; SAVEPOINT b"_s);
    EXPECT_THROW(db->Execute(u"ROLLBACK TO x"_s), ESQLiteException);
    EXPECT_EQ(SavepointsOf(*db), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(db->InTransaction());
}

TEST_F(DatabaseTransactions, CommitAndEndSettleThePendingChanges)
{
    auto db = Opened(Created(u"pending.db"_s, {}));
    EXPECT_FALSE(db->HasPendingChanges());
    db->Execute(u"insert into t values(2)"_s);
    EXPECT_TRUE(db->HasPendingChanges());

    db->BeginTransaction();
    EXPECT_TRUE(db->InTransaction());
    const auto twice = DriverTestSupport::RaisedBy([&] { db->BeginTransaction(); });
    EXPECT_EQ(twice.Message(), u"Transaction already open"_s);
    EXPECT_FALSE(twice.IsFatal());
    db->Execute(u"insert into t values(3)"_s);
    db->Commit();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_FALSE(db->HasPendingChanges());
    const auto none = DriverTestSupport::RaisedBy([&] { db->Commit(); });
    EXPECT_EQ(none.Message(), u"No open transaction"_s);
    EXPECT_FALSE(none.IsFatal());
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->Rollback(); }).Message(), u"No open transaction"_s);

    for (const QString &end : {u"END"_s, u"end transaction"_s}) {
        SCOPED_TRACE(end.toStdString());
        db->Execute(u"BEGIN; insert into t values(4); create table u%1(x)"_s.arg(end.size()));
        EXPECT_TRUE(db->HasPendingChanges());
        db->Execute(end);
        EXPECT_FALSE(db->InTransaction());
        EXPECT_FALSE(db->HasPendingChanges());
    }
    db->Close();
    EXPECT_EQ(Cli(db->FileName(), u"select count(*) from t;"_s).Output.trimmed(), u"5"_s);
}

TEST_F(DatabaseTransactions, WritableSchemaEditRunsAndDefensiveModeComesBack)
{
    const QString edit = u"PRAGMA writable_schema=ON; "
                         "UPDATE sqlite_master SET sql='CREATE TABLE t(a TEXT)' WHERE name='t'; "
                         "PRAGMA writable_schema=OFF;"_s;
    const QString file = Path(u"schema.db"_s);
    ASSERT_EQ(Cli(file, u"create table t(a INTEGER);"_s).ExitCode, 0);
    // What the connection must not let its defensive mode do to the user's edit.
    const auto refused = DriverTestSupport::RunShell({file, u".dbconfig defensive on"_s, edit});
    EXPECT_NE(refused.ExitCode, 0);
    EXPECT_TRUE(refused.Errors.contains(u"may not be modified"_s)) << refused.Errors.toStdString();

    auto db = Opened(file);
    EXPECT_EQ(DefensiveMode(*db), 1);
    db->Execute(u"pragma WRITABLE_SCHEMA = 1"_s);
    EXPECT_EQ(DefensiveMode(*db), 0);
    db->Execute(u"pragma writable_schema = off"_s);
    EXPECT_EQ(DefensiveMode(*db), 1);
    db->Execute(edit);
    EXPECT_EQ(DefensiveMode(*db), 1);
    db->Close();
    EXPECT_EQ(Cli(file, u"select type from pragma_table_info('t');"_s).Output.trimmed(), u"TEXT"_s);
    EXPECT_EQ(Cli(file, u"pragma integrity_check;"_s).Output.trimmed(), u"ok"_s);
}

// The file and the key are bound: neither the events, nor SQLite's own statement text,
// nor a cache ever holds the key.
TEST_F(DatabaseTransactions, AttachOfAKeyedFileReadsItsRowsAndShowsNoKey)
{
    const QByteArray key = "Zq7-aux-key";
    const QString aux = Created(u"keyed aux.db"_s, key, 5);
    auto db = Opened(Created(u"main.db"_s, {}));
    DatabaseTransactionsTexts texts;
    texts.Watch(*db);

    db->Attach(aux, u"my aux"_s, key);
    EXPECT_EQ(db->GetStringValue(u"select a from [my aux].t"_s), u"5"_s);
    EXPECT_EQ(db->GetEncryptionKeys(u"my aux"_s), key);
    EXPECT_EQ(db->GetEncryptionKeyFormat(u"my aux"_s), TKeyFormat::Current);
    EXPECT_TRUE(db->Databases().contains(u"my aux="_s + aux));

    ASSERT_FALSE(texts.Open.isEmpty());
    EXPECT_TRUE(texts.Open.join(u'|').contains(u"attach ?1"_s)) << texts.Open.join(u'|').toStdString();
    for (const QString &text : texts.Texts + texts.Open)
        EXPECT_FALSE(text.contains(QString::fromLatin1(key))) << text.toStdString();
    for (int i = 0; i < ParseCache().Count(); ++i)
        EXPECT_FALSE(ParseCache().Entry(i)->GetSQL().contains(QString::fromLatin1(key)));

    // A wrong key fails after every format was tried, and its text shows no key either.
    const QString other = Created(u"other.db"_s, "right");
    const auto error = DriverTestSupport::RaisedBy([&] { db->Attach(other, u"w"_s, "wrong-Zq7"); });
    EXPECT_EQ(error.GetParam(u"ErrorCode"_s), u"26"_s);
    EXPECT_FALSE(error.Message().contains(u"wrong-Zq7"_s));
    EXPECT_FALSE(HasSchema(*db, u"w"_s));
    EXPECT_TRUE(db->GetEncryptionKeys(u"w"_s).isEmpty());

    db->Detach(u"my aux"_s);
    EXPECT_FALSE(HasSchema(*db, u"my aux"_s));
    EXPECT_TRUE(db->GetEncryptionKeys(u"my aux"_s).isEmpty());
    EXPECT_FALSE(db->HasEncryptionKeys());
}

// A keyed main lends its key to a KEY-less attach; the retry's empty key must be the
// empty text, as NULL would lend main's key again.
TEST_F(DatabaseTransactions, PlainFileAttachesBesideAKeyedMain)
{
    const QString plain = Created(u"plain.db"_s, {}, 6);
    auto db = Opened(Created(u"keyed main.db"_s, "main-key"), "main-key");
    db->Attach(plain, u"p"_s, {});
    EXPECT_EQ(db->GetStringValue(u"select a from p.t"_s), u"6"_s);
    EXPECT_TRUE(db->GetEncryptionKeys(u"p"_s).isEmpty());
    EXPECT_EQ(db->GetEncryptionKeys(u"main"_s), QByteArray("main-key"));
    db->Detach(u"p"_s);
    db->Close();
    EXPECT_EQ(Cli(plain, u"select a from t;"_s).Output.trimmed(), u"6"_s);
}

TEST_F(DatabaseTransactions, TypedAttachRecordsTheKeySQLiteApplied)
{
    const QString aux = Created(u"quote.db"_s, "it's", 8);
    auto db = Opened(Created(u"typed.db"_s, {}));
    db->Execute(u"ATTACH '%1' AS x KEY 'it''s'"_s.arg(aux));
    EXPECT_EQ(db->GetStringValue(u"select a from x.t"_s), u"8"_s);
    EXPECT_EQ(db->GetEncryptionKeys(u"x"_s), QByteArray("it's"));
    db->Execute(u"DETACH x"_s);
    // The recorded key opens the file on a connection of its own.
    auto reopened = Opened(aux, "it's");
    EXPECT_EQ(reopened->GetStringValue(u"select a from t"_s), u"8"_s);
    reopened.reset();

    // A key the text holds only as an expression or a parameter is not guessed at:
    // SQLite applied "it's", not the first literal.
    db->Execute(u"attach '%1' as y key 'it' || '''s'"_s.arg(aux));
    EXPECT_EQ(db->GetStringValue(u"select a from y.t"_s), u"8"_s);
    EXPECT_NE(db->GetEncryptionKeys(u"y"_s), QByteArray("it"));
    EXPECT_TRUE(HasSchema(*db, u"y"_s));
    db->Execute(u"detach y; attach ?1 as z key ?2"_s, QList<Jorv::System::Variant>{aux, u"it's"_s});
    EXPECT_EQ(db->GetStringValue(u"select a from z.t"_s), u"8"_s);
    EXPECT_TRUE(HasSchema(*db, u"z"_s));
}

// SQLCipher 3 files open only when their format is named; the format that worked is
// kept beside the key.
TEST_F(DatabaseTransactions, FileOfDebiansSQLCipherAttachesWithItsKey)
{
    const QString file = Path(u"sqlcipher 3.db"_s);
    const auto made = SQLCipherCli(file, u"PRAGMA key='secret'; create table t(a); insert into t values(7);"_s);
    ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
    auto db = Opened(Created(u"host.db"_s, {}));
    db->Attach(file, u"s3"_s, "secret");
    EXPECT_EQ(db->GetStringValue(u"select a from s3.t"_s), u"7"_s);
    EXPECT_EQ(db->GetEncryptionKeys(u"s3"_s), QByteArray("secret"));
    EXPECT_EQ(db->GetEncryptionKeyFormat(u"s3"_s), TKeyFormat::SQLCipher3);
    // The schema list names the file, not the URI that carried its format.
    EXPECT_TRUE(db->Databases().contains(u"s3="_s + file)) << db->Databases().join(u'|').toStdString();
    db->Execute(u"insert into s3.t values(8)"_s);
    db->Detach(u"s3"_s);
    EXPECT_EQ(db->GetEncryptionKeyFormat(u"s3"_s), TKeyFormat::Current);
    db->Close();
    EXPECT_EQ(SQLCipherCli(file, u"PRAGMA key='secret'; select group_concat(a) from t;"_s).Output.trimmed(),
              u"7,8"_s);
}

// The old build has no keys: the KEY clause is ignored by SQLite and nothing recorded.
TEST_F(DatabaseTransactions, LibraryWithoutKeysAttachesAndRecordsNoKey)
{
    const QString plain = Created(u"old-aux.db"_s, {}, 9);
    auto db = Opened(Created(u"old-main.db"_s, {}), {}, TLibrary::Old);
    db->Attach(plain, u"o"_s, "ignored");
    EXPECT_EQ(db->GetStringValue(u"select a from o.t"_s), u"9"_s);
    EXPECT_FALSE(db->HasEncryptionKeys());
}

TEST_F(DatabaseTransactions, SchemaListFollowsTempTablesAttachAndDetach)
{
    auto db = Opened(Created(u"list.db"_s, {}));
    EXPECT_FALSE(HasSchema(*db, u"temp"_s));
    db->Execute(u"create temp table scratch(x)"_s);
    EXPECT_TRUE(HasSchema(*db, u"temp"_s));
    db->Execute(u"attach '' as [second one]"_s);
    EXPECT_TRUE(HasSchema(*db, u"second one"_s));
    db->Detach(u"second one"_s);
    EXPECT_FALSE(HasSchema(*db, u"second one"_s));
    // A failing statement leaves the list as it was.
    EXPECT_THROW(db->Detach(u"second one"_s), ESQLiteException);
    EXPECT_TRUE(HasSchema(*db, u"temp"_s));
}
