// Keys of real files: applied at open, changed by rekey, followed through the key
// statements the user runs and kept out of every text but SQLite's. Debian's sqlite3
// and sqlcipher shells judge whether a file is keyed and with what.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/Logging.h"
#include "System/Platform/Params.h"

#include <QObject>

#include <algorithm>
#include <functional>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Every text the statement events and the profile event handed out.
class DatabaseKeysEventLog : public QObject
{
public:
    // Binds all five handlers to this object. Statements run before this call leave nothing in
    // Texts, so the place of the call in a test decides which statements are judged.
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

    // The key is the event's name. An event that did not fire has no entry and reads as an empty
    // list, which would pass a check for absent secrets, so such checks need a second one for text
    // that must be there.
    QMap<QString, QStringList> Texts;
};

// Every line the process-wide log took while it lived.
class DatabaseKeysLog : public Jorv::System::ILogger
{
public:
    void Log(const QString &Message, const QString &Params) override
    {
        // Message and parameters go into one line, so a single search finds a key in either of
        // them.
        Lines << Message + u" | "_s + Params;
    }
    void CheckStartupTime(std::chrono::milliseconds) override {}
    QStringList Lines;
};

// Takes part in the process-wide log for one scope. Logging is switched on for that time, because
// with logging off no line would arrive and a search for leaked keys would pass without having
// looked at anything.
class DatabaseKeysLogScope
{
public:
    DatabaseKeysLogScope()
    {
        using Jorv::System::TLogging;
        // Both flags are read before they are set below. Read afterwards they would be true, and
        // the destructor would leave logging switched on for the tests that follow.
        wasActive = TLogging::Active();
        sinksWereActive = TLogging::SinksActive();
        TLogging::RegisterLogger(Log);
        TLogging::SetActive(true);
        TLogging::SetSinksActive(true);
    }
    ~DatabaseKeysLogScope()
    {
        using Jorv::System::TLogging;
        // The registry outlives this scope, so the logger is taken out here; otherwise it would go
        // on collecting the lines of later tests.
        TLogging::UnregisterLogger(Log);
        TLogging::SetActive(wasActive);
        TLogging::SetSinksActive(sinksWereActive);
    }
    // A copy would run the destructor a second time, unregistering the logger and resetting the
    // flags while the first scope still needs them.
    DatabaseKeysLogScope(const DatabaseKeysLogScope &) = delete;
    DatabaseKeysLogScope &operator=(const DatabaseKeysLogScope &) = delete;

    // The initializer runs before the constructor's body, so the logger exists when it is
    // registered. It is public because the test reads Lines while the scope is still alive.
    std::shared_ptr<DatabaseKeysLog> Log = std::make_shared<DatabaseKeysLog>();

private:
    bool wasActive = false;
    bool sinksWereActive = false;
};

// Appends one unnamed text parameter per value, in list order, so the first value belongs to the
// first placeholder. For "attach ? as a key ?" the list must therefore be file name, then key.
void AddTextParams(Jorv::System::TParams &Params, const QStringList &Values)
{
    for (const QString &value : Values) {
        Jorv::System::TParam *param = Params.AddParam();
        param->SetDataType(Jorv::System::ftWideString);
        param->SetValue(Jorv::System::Variant(value));
    }
}

// GoogleTest builds a new fixture for each test, so each one has its own temporary folder. That is
// why two tests can both use the name plain.db. The folder and its files go when the fixture is
// destroyed.
class DatabaseKeys : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return folder.filePath(name); }

    // A file made by Debian's sqlcipher (SQLCipher 3 format) with key secret and one row.
    QString MadeBySQLCipher(const QString &name)
    {
        const QString file = Path(name);
        const auto run = SQLCipherCli(file, u"PRAGMA key='secret'; create table t(a); insert into t values(7);"_s);
        // An ASSERT macro returns without a value and so cannot stand in a function that returns a
        // string. A failure is noted here and the caller goes on.
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return file;
    }

    // A file made by the connection with Key (none when empty) and table t.
    QString Created(const QString &name, const QByteArray &key)
    {
        // The connection lives only in this function. It is gone when the caller gets the file
        // name, so nothing of it holds the file while others open it. Table t has one row, which
        // is why the tests expect a count of 1.
        auto db = NewConnection(Path(name));
        db->CreateDatabase(0, 4096, u"UTF-8"_s, key);
        db->Execute(u"create table t(a); insert into t values(1)"_s);
        return db->FileName();
    }

    // Whether a fresh connection opens the file with the key and reads table t.
    bool OpensWith(const QString &file, const QByteArray &key,
                   TKeyFormat format = TKeyFormat::Current)
    {
        // Key and format are set while the connection is closed, so they are only recorded and
        // then used by the open. On an open connection SetEncryptionKeys would rekey the file
        // instead of trying the key.
        auto db = NewConnection(file);
        db->SetEncryptionKeys(u"main"_s, key);
        db->SetEncryptionKeyFormat(u"main"_s, format);
        try {
            // The query stands inside the try as well, so a key that passes the open but cannot
            // read a page also gives false. Exceptions of other types are not caught and fail the
            // test.
            db->Open();
            db->GetStringValue(u"select count(*) from t"_s);
        } catch (const ESQLiteException &) {
            return false;
        }
        return true;
    }

    // True means that the file is plain, since this shell has no key to offer. The query is needed
    // because SQLite reads the file only when a statement asks for a page; sqlite_master is there
    // to read in a plain database of any content.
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
    // Without a key the encrypted first page does not look like a database header, whether or not
    // the library knows about keys, so both must report SQLite's code 26, "file is not a
    // database".
    for (TLibrary library : {TLibrary::Bundled, TLibrary::Old}) {
        auto db = NewConnection(file, library);
        const auto error = DriverTestSupport::RaisedBy([&] { db->Open(); });
        EXPECT_EQ(error.GetParam(u"ErrorCode"_s), u"26"_s);
        EXPECT_TRUE(error.IsFatal());
        EXPECT_FALSE(db->GetConnected());
    }
    auto old = NewConnection(file, TLibrary::Old);
    // On a closed connection this only records the key, so the refusal comes from Open. The
    // message differs from the one that a rekey on an open connection gives with the same library.
    old->SetEncryptionKeys(u"main"_s, "secret");
    const auto error = DriverTestSupport::RaisedBy([&] { old->Open(); });
    EXPECT_EQ(error.Message(), u"SQLite library does not support encryption."_s);
    EXPECT_TRUE(error.IsFatal());
}

TEST_F(DatabaseKeys, CreatedKeyLocksTheCliOutUntilRekeyedToEmpty)
{
    const QString file = Created(u"k.db"_s, "k1");
    // The shell confirms that CreateDatabase really encrypted the file. Without this, a connection
    // that ignored the key would pass the checks that follow.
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
    // The connection is open, so an empty key is a rekey that decrypts the file. The entry leaves
    // the key table at the same moment, not at the next open.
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
    // No format is given here. The open has to find out by itself that the file is in the
    // SQLCipher 3 format and record that, as the check after the query shows.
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
    // The reconnect alone would not prove that the format was kept, since file and table could
    // have changed to another one together. The sqlcipher shell knows nothing of the table and
    // reads the row only if the file is still in its own format.
    EXPECT_EQ(SQLCipherCli(file, u"PRAGMA key='newer'; select a from t;"_s).Output.trimmed(), u"7"_s);
}

// Each pragma runs on the open connection; a fresh connection given the recorded key
// and format must open the file, which only SQLite's own reading of the value allows.
TEST_F(DatabaseKeys, KeyPragmasRecordTheKeySQLiteApplied)
{
    // The file starts plain and all cases run in turn on one connection, so the first encrypts it
    // and each later one replaces the key of the case before.
    const QString file = Created(u"pragmas.db"_s, QByteArray());
    const struct
    {
        const char *Name;
        QString SQL;
        // The key bytes after SQLite has read the literal: 'it''s' loses one quote and gives it's,
        // hex 41424344 gives ABCD, and the bare number gives its digits as text. The row for
        // 00ff41 passes the length 3, because a QByteArray made from the pointer alone would end
        // at the leading zero byte and be empty.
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
        // The key is taken from the table and not from the case, because the next open depends on
        // the recorded bytes.
        EXPECT_TRUE(OpensWith(file, db->GetEncryptionKeys(u"main"_s)));
    }
    // This reconnect relies on the table alone. It holds the key of the last case, 12345, which
    // replaced all the earlier ones.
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
    // The lookup uses the name as the attach wrote it, without its quotes. An entry filed with the
    // quotes would not be found by this name.
    EXPECT_EQ(db->GetEncryptionKeys(u"Aux"_s), QByteArray("ak"));
    EXPECT_EQ(db->GetStringValue(u"select count(*) from Aux.t"_s), u"1"_s);

    db->Execute(u"pragma Aux.rekey = 'ak2'"_s);
    EXPECT_EQ(db->GetEncryptionKeys(u"Aux"_s), QByteArray("ak2"));
    EXPECT_TRUE(db->GetEncryptionKeys(u"main"_s).isEmpty());
    // The same change through the connection's own method. OpensWith then opens the attached file
    // as a main database, which shows that the file was rekeyed and not just the entry.
    db->SetEncryptionKeys(u"Aux"_s, "ak3");
    EXPECT_TRUE(OpensWith(aux, "ak3"));

    // Brackets here and double quotes in the attach name the same schema, so the entry must be
    // found and dropped with it. A leftover entry would keep HasEncryptionKeys true for a session
    // without keyed files.
    db->Execute(u"detach [Aux]"_s);
    EXPECT_TRUE(db->GetEncryptionKeys(u"Aux"_s).isEmpty());
    EXPECT_FALSE(db->HasEncryptionKeys());
    db->Close();
    db->Open();
    // Main was plain from the start and must still be so: none of the keys for Aux may have
    // reached it.
    EXPECT_TRUE(CliReads(db->FileName()));
}

TEST_F(DatabaseKeys, FailingAttachShowsTheKeyAsAsterisksOnly)
{
    const QString aux = Created(u"masked.db"_s, "secret");
    auto db = NewConnection(Created(u"plain.db"_s, QByteArray()));
    db->Open();
    DatabaseKeysEventLog log;
    log.Attach(*db);

    // The folder does not exist, so SQLite cannot open the file and the statement fails with the
    // key still in its text.
    const QString failing = u"attach '%1' as a key 'secret'"_s.arg(Path(u"no/such/folder.db"_s));
    // The mask has one asterisk for each character of the literal, quotes included: 'secret' is 6
    // + 2 characters and becomes eight asterisks. The rest of the statement stays readable.
    const QString failingMasked = u"attach '%1' as a key ********"_s.arg(Path(u"no/such/folder.db"_s));
    const auto error = DriverTestSupport::RaisedBy([&] { db->Execute(failing); });
    EXPECT_EQ(error.GetParam(u"SQL"_s), failingMasked);
    EXPECT_TRUE(error.Message().contains(u"SQL Statement:\r\n\r\n"_s + failingMasked)) << error.Message().toStdString();
    EXPECT_FALSE(error.Message().contains(u"secret"_s));

    // The key stands in the second statement of a script, so masking only the first statement
    // would let it through.
    const QString working = u"select 1;\nattach '%1' as b key 'secret'"_s.arg(aux);
    db->Execute(working);
    EXPECT_EQ(db->GetEncryptionKeys(u"b"_s), QByteArray("secret"));
    for (const QString &event : {u"BeforePrepare"_s, u"AfterPrepare"_s, u"BeforeExecute"_s,
                                 u"AfterExecute"_s, u"OnProfile"_s}) {
        SCOPED_TRACE(event.toStdString());
        // value() returns a copy. Binding it to a const reference keeps that copy alive until the
        // end of the loop body.
        const QStringList &texts = log.Texts.value(event);
        // The masked text must be present before the absence of the key means anything; an event
        // that stayed silent would pass the second check alone.
        EXPECT_TRUE(texts.join(u'|').contains(u"key ********"_s)) << texts.join(u'|').toStdString();
        EXPECT_FALSE(texts.join(u'|').contains(u"secret"_s)) << texts.join(u'|').toStdString();
    }

    // Each cached statement is searched, whatever text it was stored under. The split cache is
    // asked for the two exact scripts instead, since those are what it would have been given.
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
    // Each statement is malformed and fails in SQLite's parser, so x.db is not attached. They make
    // SQLite quote different places: an unclosed literal, a word after the literal, and a bare
    // word given twice.
    const struct {
        QString SQL;
        // The piece of the key to look for. For 'open sesame' it is one word, so a message showing
        // only part of the key fails as well.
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
        // Four letters are enough to fail, in case a message cuts the quoted text off in the
        // middle of the word.
        EXPECT_FALSE(error.Message().contains(u"sesa"_s)) << error.Message().toStdString();
        // The message must still show the statement in its masked form; dropping it altogether
        // would hide the key too, but leave the user without the place of the error.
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
    // The refused rekey left an entry in the table but did not change the file, which the shell
    // still reads.
    EXPECT_TRUE(CliReads(file));
}

// A library with only the first key form rekeys main alone.
TEST_F(DatabaseKeys, FirstKeyFormRefusesAnAttachedSchema)
{
    const QString copy = Path(u"libsqlite3mc-v1.so"_s);
    ASSERT_TRUE(QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy));
    // Declared before the connection that points to it. Locals are destroyed in reverse order, so
    // the library stays loaded until the connection is gone.
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(copy));
    // Only this driver object loses the entry point; the files made by Created go through another
    // one. What remains is the first form, which takes no schema name and so can only mean main.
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
    // As with a library without keys, the key is recorded before the refusal is raised.
    EXPECT_EQ(db->GetEncryptionKeys(u"aux"_s), QByteArray("two"));

    // The name in capitals must still count as main. Taken for another schema it would be refused
    // like aux, and the file would stay locked.
    db->SetEncryptionKeys(u"MAIN"_s, QByteArray());
    db->Close();
    db.reset();
    EXPECT_TRUE(CliReads(file));
}

// The key statements of one session, each key a text found nowhere else: none may
// reach a statement event, the profile, the log, the parse or the split cache, or a
// statement's own text; the key table must still open every file again.
TEST_F(DatabaseKeys, KeyedSessionLeavesNoKeyTextOutsideSQLite)
{
    const QString file = Created(u"session.db"_s, "sesameOne");
    const QString aux = Created(u"session-aux.db"_s, "sesameAux");
    // The scope starts after the two files have been made, so the log holds the lines of the
    // session and not those of the preparation.
    DatabaseKeysLogScope logScope;
    auto db = NewConnection(file);
    DatabaseKeysEventLog events;
    events.Attach(*db);
    db->SetEncryptionKeys(u"main"_s, "sesameOne");
    db->Open();

    const QStringList statements = {u"pragma \"key\"='sesameOne'"_s, u"PRAGMA main.\"rekey\"='sesameTwo'"_s};
    for (const QString &statement : statements)
        db->Execute(statement);
    // Both values are bound, so the text itself shows no key. It could still show where parameter
    // values are written out, as in the parameter part of a log line.
    const QString attach = u"attach ? as a key ?"_s;
    Jorv::System::TParams attachParams;
    AddTextParams(attachParams, {aux, u"sesameAux"_s});
    db->Execute(attach, attachParams);

    EXPECT_EQ(db->GetEncryptionKeys(u"main"_s), QByteArray("sesameTwo"));
    EXPECT_EQ(db->GetEncryptionKeys(u"a"_s), QByteArray("sesameAux"));
    EXPECT_EQ(db->GetStringValue(u"select count(*) from a.t"_s), u"1"_s);

    const QStringList secrets = {u"sesameOne"_s, u"sesameTwo"_s, u"sesameAux"_s};
    const auto holdsASecret = [&](const QString &text) {
        return std::any_of(secrets.cbegin(), secrets.cend(),
                           [&](const QString &secret) { return text.contains(secret); });
    };
    // With no texts at all the loop below would run zero times and prove nothing, so an empty map
    // ends the test here.
    ASSERT_FALSE(events.Texts.isEmpty());
    for (auto it = events.Texts.cbegin(); it != events.Texts.cend(); ++it)
        EXPECT_FALSE(holdsASecret(it.value().join(u'|'))) << it.key().toStdString() << ": "
                                                          << it.value().join(u'|').toStdString();
    // The literal 'sesameTwo' has 9 + 2 characters and becomes eleven asterisks. This also shows
    // that the rekey statement reached the event and was not simply left out.
    EXPECT_TRUE(events.Texts.value(u"BeforeExecute"_s).join(u'|').contains(u"\"rekey\"=***********"_s))
        << events.Texts.value(u"BeforeExecute"_s).join(u'|').toStdString();
    EXPECT_FALSE(holdsASecret(logScope.Log->Lines.join(u'\n'))) << logScope.Log->Lines.join(u'\n').toStdString();
    for (int i = 0; i < ParseCache().Count(); ++i)
        EXPECT_FALSE(holdsASecret(ParseCache().Entry(i)->GetSQL()));
    for (const QString &statement : statements) {
        EXPECT_FALSE(ScriptSplitCache().Contains(statement));
        // The parser's own statement text must be masked as well, since code that takes its text
        // from there would otherwise pass the key on.
        const auto parser = TSQLiteParser::GetParser(statement);
        ASSERT_NE(parser->GetMainStmt(), nullptr) << statement.toStdString();
        EXPECT_FALSE(holdsASecret(parser->GetMainStmt()->Text())) << parser->GetMainStmt()->Text().toStdString();
    }

    db->Close();
    // The open uses the recorded sesameTwo. Had the table kept sesameOne, this would fail, because
    // the file was rekeyed in between.
    db->Open();
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"1"_s);
    EXPECT_TRUE(OpensWith(file, "sesameTwo"));
    EXPECT_TRUE(OpensWith(aux, "sesameAux"));
}

struct PlainKeyPragmaCase
{
    // Becomes the last part of the test's name, so it must be unique and made only of letters,
    // digits or underscores, as GoogleTest demands.
    const char *Name;
    QString SQL;
};

// GoogleTest finds this overload by the argument's type and prints the case's name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const PlainKeyPragmaCase &c, std::ostream *os)
{
    *os << c.Name;
}

class DatabaseKeysPlainFile : public DatabaseKeys, public ::testing::WithParamInterface<PlainKeyPragmaCase>
{};

// On an open file without key the pragma would make every page unreadable and leave a
// key behind that locks the next open out; it must not reach SQLite at all.
TEST_P(DatabaseKeysPlainFile, KeyPragmaIsRefusedAndTheFileOpensAgain)
{
    const QString file = Created(u"plain.db"_s, QByteArray());
    const QString aux = Created(u"plain-aux.db"_s, QByteArray());
    auto db = NewConnection(file);
    DatabaseKeysEventLog events;
    db->Open();
    db->Execute(u"attach '%1' as aux"_s.arg(aux));
    // Connected only after the attach, so the texts hold just what the refused SQL caused.
    events.Attach(*db);

    const auto error = DriverTestSupport::RaisedBy([&] { db->Execute(GetParam().SQL); });
    // The message has to point to rekey, the statement that does encrypt a plain file, and say why
    // this one was refused, but without repeating the value.
    EXPECT_TRUE(error.Message().contains(u"rekey"_s)) << error.Message().toStdString();
    EXPECT_TRUE(error.Message().contains(u"has no key"_s)) << error.Message().toStdString();
    EXPECT_FALSE(error.Message().contains(u"sesame"_s)) << error.Message().toStdString();
    EXPECT_FALSE(error.IsFatal());
    EXPECT_FALSE(events.Texts.value(u"BeforePrepare"_s).join(u'|').contains(u"key"_s, Qt::CaseInsensitive))
        << "SQLite saw the pragma";
    EXPECT_FALSE(db->HasEncryptionKeys());

    // The error is not fatal, so the same connection must go on reading both files without being
    // reopened.
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"1"_s);
    EXPECT_EQ(db->GetStringValue(u"select count(*) from aux.t"_s), u"1"_s);
    db->Close();
    EXPECT_TRUE(CliReads(file));
    EXPECT_TRUE(CliReads(aux));
    db->Open();
    EXPECT_EQ(db->GetStringValue(u"select count(*) from t"_s), u"1"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseKeysPlainFile,
    ::testing::Values(PlainKeyPragmaCase{"Key", u"PRAGMA key='sesame'"_s},
                      PlainKeyPragmaCase{"QuotedName", u"pragma \"key\" = 'sesame'"_s},
                      PlainKeyPragmaCase{"QuotedSchemaAndBrackets", u"pragma \"main\".[KEY]('sesame')"_s},
                      PlainKeyPragmaCase{"HexKey", u"pragma hexkey = '5345534d45'"_s},
                      PlainKeyPragmaCase{"Explained", u"explain pragma key = 'sesame'"_s},
                      PlainKeyPragmaCase{"AttachedPlainSchema", u"pragma aux.key = 'sesame'"_s},
                      PlainKeyPragmaCase{"InAScript", u"select 1; pragma key = 'sesame'"_s}),
    [](const auto &info) { return std::string(info.param.Name); });

// A key may come bound, by position or by name, as text or as bytes; the table must
// hold what SQLite applied, or the next open fails.
TEST_F(DatabaseKeys, AttachRecordsTheBoundKeySQLiteApplied)
{
    const QString bound = Created(u"bound.db"_s, "boundkey");
    const QString named = Created(u"named.db"_s, QByteArray("\x01\x02", 2));
    // Main has a key of its own that differs from both others. An attach that lost its bound key
    // and fell back on main's could then not read the attached file.
    auto db = NewConnection(Created(u"lender.db"_s, "mainkey"));
    db->SetEncryptionKeys(u"main"_s, "mainkey");
    db->Open();

    Jorv::System::TParams positional;
    AddTextParams(positional, {bound, u"boundkey"_s});
    db->Execute(u"attach ?1 as b key ?2"_s, positional);
    EXPECT_EQ(db->GetEncryptionKeys(u"b"_s), QByteArray("boundkey"));

    Jorv::System::TParams blob;
    // The key is added before the file name, although :f comes first in the statement. Matching
    // must go by name; by position the two key bytes would be taken for the file name.
    Jorv::System::TParam *key = blob.AddParam();
    key->SetName(u":k"_s);
    key->SetDataType(Jorv::System::ftBlob);
    // Bound as bytes, so the recorded key must be exactly 01 02, without a detour through text.
    key->SetValue(Jorv::System::Variant::ByteArray(QByteArray("\x01\x02", 2)));
    Jorv::System::TParam *fileName = blob.AddParam();
    fileName->SetName(u":f"_s);
    fileName->SetDataType(Jorv::System::ftWideString);
    fileName->SetValue(Jorv::System::Variant(named));
    db->Execute(u"attach :f as n key :k"_s, blob);
    EXPECT_EQ(db->GetEncryptionKeys(u"n"_s), QByteArray("\x01\x02", 2));

    db->Close();

    // Fresh connections open both files as main with the expected keys, which proves that these
    // are the files' real keys and not just what the table claims.
    EXPECT_TRUE(OpensWith(bound, "boundkey"));
    EXPECT_TRUE(OpensWith(named, QByteArray("\x01\x02", 2)));
}
