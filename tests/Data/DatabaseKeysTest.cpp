// Keys of real files: applied at open, changed by rekey, followed through the key
// statements the user runs and kept out of every text but SQLite's. Debian's sqlite3
// and sqlcipher shells judge whether a file is keyed and with what.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <QObject>

#include <functional>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Every text the statement events and the profile event handed out.
class DatabaseKeysEventLog : public QObject
{
public:
    void Attach(TDLSQLiteDatabase &db)
    {
        db.SetBeforePrepare(TSQLEvent(this, &DatabaseKeysEventLog::BeforePrepare));
        db.SetAfterPrepare(TSQLAfterEvent(this, &DatabaseKeysEventLog::AfterPrepare));
        db.SetBeforeExecute(TSQLEvent(this, &DatabaseKeysEventLog::BeforeExecute));
        db.SetAfterExecute(TSQLEvent(this, &DatabaseKeysEventLog::AfterExecute));
        db.SetOnProfile(TProfileEvent(this, &DatabaseKeysEventLog::Profile));
    }
    void BeforePrepare(QObject *, const QString &SQL) { Texts[u"BeforePrepare"_s].append(SQL); }
    void AfterPrepare(QObject *, const QString &SQL, int) { Texts[u"AfterPrepare"_s].append(SQL); }
    void BeforeExecute(QObject *, const QString &SQL) { Texts[u"BeforeExecute"_s].append(SQL); }
    void AfterExecute(QObject *, const QString &SQL) { Texts[u"AfterExecute"_s].append(SQL); }
    void Profile(QObject *, const QString &SQL, quint64) { Texts[u"OnProfile"_s].append(SQL); }

    QMap<QString, QStringList> Texts;
};

class DatabaseKeys : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return folder.filePath(name); }

    // A file made by Debian's sqlcipher (SQLCipher 3 format) with key secret and one row.
    QString MadeBySQLCipher(const QString &name)
    {
        const QString file = Path(name);
        const auto run = SQLCipherCli(file, u"PRAGMA key='secret'; create table t(a); insert into t values(7);"_s);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return file;
    }

    // A file made by the connection with Key (none when empty) and table t.
    QString Created(const QString &name, const QByteArray &key)
    {
        auto db = NewConnection(Path(name));
        db->CreateDatabase(0, 4096, u"UTF-8"_s, key);
        db->Execute(u"create table t(a); insert into t values(1)"_s);
        return db->FileName();
    }

    // Whether a fresh connection opens the file with the key and reads table t.
    bool OpensWith(const QString &file, const QByteArray &key,
                   TKeyFormat format = TKeyFormat::Current)
    {
        auto db = NewConnection(file);
        db->SetEncryptionKeys(u"main"_s, key);
        db->SetEncryptionKeyFormat(u"main"_s, format);
        try {
            db->Open();
            db->GetStringValue(u"select count(*) from t"_s);
        } catch (const ESQLiteException &) {
            return false;
        }
        return true;
    }

    bool CliReads(const QString &file)
    {
        return Cli(file, u"select count(*) from sqlite_master;"_s).ExitCode == 0;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(DatabaseKeys, KeyedFileWithoutKeyIsFatal26AndTheOldBuildRefusesKeys)
{
    const QString file = MadeBySQLCipher(u"enc.db"_s);
    for (TLibrary library : {TLibrary::Bundled, TLibrary::Old}) {
        auto db = NewConnection(file, library);
        const auto error = DriverTestSupport::RaisedBy([&] { db->Open(); });
        EXPECT_EQ(error.GetParam(u"ErrorCode"_s), u"26"_s);
        EXPECT_TRUE(error.IsFatal());
        EXPECT_FALSE(db->GetConnected());
    }
    auto old = NewConnection(file, TLibrary::Old);
    old->SetEncryptionKeys(u"main"_s, "secret");
    const auto error = DriverTestSupport::RaisedBy([&] { old->Open(); });
    EXPECT_EQ(error.Message(), u"SQLite library does not support encryption."_s);
    EXPECT_TRUE(error.IsFatal());
}

TEST_F(DatabaseKeys, CreatedKeyLocksTheCliOutUntilRekeyedToEmpty)
{
    const QString file = Created(u"k.db"_s, "k1");
    const auto locked = Cli(file, u"select * from sqlite_master;"_s);
    EXPECT_NE(locked.ExitCode, 0);
    EXPECT_TRUE(locked.Errors.contains(u"file is not a database"_s)) << locked.Errors.toStdString();

    auto wrong = NewConnection(file);
    wrong->SetEncryptionKeys(u"main"_s, "k2");
    const auto error = DriverTestSupport::RaisedBy([&] { wrong->Open(); });
    EXPECT_EQ(error.GetParam(u"ErrorCode"_s), u"26"_s);
    EXPECT_TRUE(error.IsFatal());
    EXPECT_TRUE(error.Message().startsWith(
        u"File is encrypted or not a SQLite3 database or encryption key does not match"_s));

    auto db = NewConnection(file);
    db->SetEncryptionKeys(u"main"_s, "k1");
    db->Open();
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"1"_s);
    EXPECT_TRUE(db->HasEncryptionKeys());
    db->SetEncryptionKeys(u"main"_s, QByteArray());
    EXPECT_FALSE(db->HasEncryptionKeys());
    db->Close();
    EXPECT_TRUE(CliReads(file));
    // The key table outlives the connection: the reconnect opens the now plain file.
    db->Open();
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"1"_s);
}

// SQLCipher 3 files open in their own format, and a rekey keeps that format, so the
// recorded format must stay for the reconnect and for SQLCipher 3 itself.
TEST_F(DatabaseKeys, SQLCipher3FileReadsItsRowsAndKeepsItsFormatThroughARekey)
{
    const QString file = MadeBySQLCipher(u"sqlcipher3.db"_s);
    auto db = NewConnection(file);
    db->SetEncryptionKeys(u"main"_s, "secret");
    db->Open();
    EXPECT_EQ(db->GetStringValue(u"select a from t"_s), u"7"_s);
    EXPECT_EQ(db->GetEncryptionKeyFormat(u"main"_s), TKeyFormat::SQLCipher3);

    db->SetEncryptionKeys(u"main"_s, "newer");
    EXPECT_EQ(db->GetEncryptionKeyFormat(u"main"_s), TKeyFormat::SQLCipher3);
    db->Close();
    db->Open();
    EXPECT_EQ(db->GetStringValue(u"select a from t"_s), u"7"_s);
    db->Close();
    EXPECT_EQ(SQLCipherCli(file, u"PRAGMA key='newer'; select a from t;"_s).Output.trimmed(), u"7"_s);
}

// Each pragma runs on the open connection; a fresh connection given the recorded key
// and format must open the file, which only SQLite's own reading of the value allows.
TEST_F(DatabaseKeys, KeyPragmasRecordTheKeySQLiteApplied)
{
    const QString file = Created(u"pragmas.db"_s, QByteArray());
    const struct
    {
        const char *Name;
        QString SQL;
        QByteArray Key;
    } cases[] = {
        {"RekeyPlainFile", u"pragma rekey = 'first'"_s, "first"},
        {"DoubledQuote", u"PRAGMA rekey='it''s'"_s, "it's"},
        {"HexRekey", u"pragma hexrekey='41424344'"_s, "ABCD"},
        {"DoubleQuotedInParentheses", u"pragma main.rekey(\"d\"\"q\")"_s, "d\"q"},
        {"HexRekeyDoubleQuoted", u"pragma HexReKey = \"00ff41\""_s, QByteArray("\x00\xff\x41", 3)},
        {"Number", u"pragma rekey = 12345"_s, "12345"},
    };
    auto db = NewConnection(file);
    db->Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        db->Execute(c.SQL);
        EXPECT_EQ(db->GetEncryptionKeys(u"main"_s), c.Key);
        EXPECT_EQ(db->GetEncryptionKeyFormat(u"main"_s), TKeyFormat::Current);
        EXPECT_FALSE(CliReads(file));
        EXPECT_TRUE(OpensWith(file, db->GetEncryptionKeys(u"main"_s)));
    }
    db->Close();
    db->Open();
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"1"_s);
    // A value that is not hex: SQLite has run the pragma, the table keeps the last key.
    const QByteArray before = db->GetEncryptionKeys(u"main"_s);
    EXPECT_THROW(db->Execute(u"pragma hexkey = 'zz'"_s), Jorv::System::Exception);
    EXPECT_EQ(db->GetEncryptionKeys(u"main"_s), before);
}

TEST_F(DatabaseKeys, AttachedKeysFollowAttachRekeyAndDetach)
{
    const QString aux = Created(u"aux.db"_s, "ak");
    auto db = NewConnection(Created(u"main.db"_s, QByteArray()));
    db->Open();
    // Recorded under the name SQLite knows the schema by: quotes go, case stays.
    db->Execute(u"attach '%1' as \"Aux\" key 'ak'"_s.arg(aux));
    EXPECT_EQ(db->GetEncryptionKeys(u"Aux"_s), QByteArray("ak"));
    EXPECT_EQ(db->GetStringValue(u"select count(*) from Aux.t"_s), u"1"_s);

    db->Execute(u"pragma Aux.rekey = 'ak2'"_s);
    EXPECT_EQ(db->GetEncryptionKeys(u"Aux"_s), QByteArray("ak2"));
    EXPECT_TRUE(db->GetEncryptionKeys(u"main"_s).isEmpty());
    db->SetEncryptionKeys(u"Aux"_s, "ak3");
    EXPECT_TRUE(OpensWith(aux, "ak3"));

    db->Execute(u"detach [Aux]"_s);
    EXPECT_TRUE(db->GetEncryptionKeys(u"Aux"_s).isEmpty());
    EXPECT_FALSE(db->HasEncryptionKeys());
    db->Close();
    db->Open();
    EXPECT_TRUE(CliReads(db->FileName()));
}

TEST_F(DatabaseKeys, FailingAttachShowsTheKeyAsAsterisksOnly)
{
    const QString aux = Created(u"masked.db"_s, "secret");
    auto db = NewConnection(Created(u"plain.db"_s, QByteArray()));
    db->Open();
    DatabaseKeysEventLog log;
    log.Attach(*db);

    const QString failing = u"attach '%1' as a key 'secret'"_s.arg(Path(u"no/such/folder.db"_s));
    const QString failingMasked = u"attach '%1' as a key ********"_s.arg(Path(u"no/such/folder.db"_s));
    const auto error = DriverTestSupport::RaisedBy([&] { db->Execute(failing); });
    EXPECT_EQ(error.GetParam(u"SQL"_s), failingMasked);
    EXPECT_TRUE(error.Message().contains(u"SQL Statement:\r\n\r\n"_s + failingMasked)) << error.Message().toStdString();
    EXPECT_FALSE(error.Message().contains(u"secret"_s));

    const QString working = u"select 1;\nattach '%1' as b key 'secret'"_s.arg(aux);
    db->Execute(working);
    EXPECT_EQ(db->GetEncryptionKeys(u"b"_s), QByteArray("secret"));
    for (const QString &event : {u"BeforePrepare"_s, u"AfterPrepare"_s, u"BeforeExecute"_s,
                                 u"AfterExecute"_s, u"OnProfile"_s}) {
        SCOPED_TRACE(event.toStdString());
        const QStringList &texts = log.Texts.value(event);
        EXPECT_TRUE(texts.join(u'|').contains(u"key ********"_s)) << texts.join(u'|').toStdString();
        EXPECT_FALSE(texts.join(u'|').contains(u"secret"_s)) << texts.join(u'|').toStdString();
    }

    for (int i = 0; i < ParseCache().Count(); ++i)
        EXPECT_FALSE(ParseCache().Entry(i)->GetSQL().contains(u"secret"_s));
    EXPECT_FALSE(ScriptSplitCache().Contains(failing));
    EXPECT_FALSE(ScriptSplitCache().Contains(working));
}

// SQLite quotes the text around a fault in its own message; for a mistyped key that
// text is the key.
TEST_F(DatabaseKeys, SQLiteMessageAboutAMistypedKeyShowsNoneOfIt)
{
    auto db = NewConnection(Created(u"quoted.db"_s, QByteArray()));
    db->Open();
    const struct {
        QString SQL;
        QString Secret;
    } cases[] = {
        {u"attach 'x.db' as a key 'sesame"_s, u"sesame"_s},      // unrecognized token
        {u"pragma rekey = 'open sesame' junk"_s, u"sesame"_s},   // near "junk"
        {u"attach 'x.db' as a key sesame sesame"_s, u"sesame"_s}, // near "sesame"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SQL.toStdString());
        const auto error = DriverTestSupport::RaisedBy([&] { db->Execute(c.SQL); });
        EXPECT_FALSE(error.Message().contains(c.Secret)) << error.Message().toStdString();
        EXPECT_FALSE(error.Message().contains(u"sesa"_s)) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(u"SQL Statement:"_s));
    }
}

TEST_F(DatabaseKeys, LibraryWithoutKeysRecordsNoneAndRefusesRekey)
{
    const QString file = Path(u"old.db"_s);
    ASSERT_EQ(Cli(file, u"create table t(a);"_s).ExitCode, 0);
    auto db = NewConnection(file, TLibrary::Old);
    db->Open();
    db->Execute(u"pragma key = 'x'"_s);
    EXPECT_FALSE(db->HasEncryptionKeys());

    const auto error = DriverTestSupport::RaisedBy([&] { db->SetEncryptionKeys(u"main"_s, "z"); });
    EXPECT_EQ(error.Message(), u"Encryption is not supported by the SQLite library."_s);
    EXPECT_TRUE(error.IsFatal());
    // Recorded first, in every case.
    EXPECT_EQ(db->GetEncryptionKeys(u"main"_s), QByteArray("z"));
    db->Close();
    EXPECT_TRUE(CliReads(file));
}

// A library with only the first key form rekeys main alone.
TEST_F(DatabaseKeys, FirstKeyFormRefusesAnAttachedSchema)
{
    const QString copy = Path(u"libsqlite3mc-v1.so"_s);
    ASSERT_TRUE(QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy));
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(copy));
    driver.sqlite3_rekey_v2 = nullptr;
    const QString file = Created(u"v1.db"_s, "one");
    auto db = std::make_unique<TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&driver);
    db->SetFileName(file);
    db->SetEncryptionKeys(u"main"_s, "one");
    db->Open();
    // Without a KEY clause the library would read the attached file with main's key.
    db->Execute(u"attach '%1' as aux key ''"_s.arg(Created(u"v1-aux.db"_s, QByteArray())));

    const auto error = DriverTestSupport::RaisedBy([&] { db->SetEncryptionKeys(u"aux"_s, "two"); });
    EXPECT_EQ(error.Message(), u"Encryption v2 is not supported by the SQLite library."_s);
    EXPECT_TRUE(error.IsFatal());
    EXPECT_EQ(db->GetEncryptionKeys(u"aux"_s), QByteArray("two"));

    db->SetEncryptionKeys(u"MAIN"_s, QByteArray());
    db->Close();
    db.reset();
    EXPECT_TRUE(CliReads(file));
}
