// The SQLite builds of this checkout: the library the program bundles, the old
// library and the 3.52 shell the tests use. Judged by outside programs where one
// exists (Debian's sqlite3 and sqlcipher, OpenSSL) and by the libraries themselves.

#include "ProgramRun.h"
#include "QtPrinters.h"

#include "SQLiteOracle.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using Source = SQLiteOracle::Source;

// Checks that the SQLite libraries and the shell used here have the versions, options, entry
// points and file formats that the program and its tests count on. SQL runs through SQLiteOracle,
// which picks a library by Source; Exec yields an empty optional on success, and Query yields an
// empty one on failure. Entry points outside that wrapper are looked up with dlsym, and outside
// programs are run to judge encrypted and recovered files. The helper here returns an empty array
// when a file cannot be opened, so callers check the size before cutting the content up.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- the bundled library -------------------------------------------------------

TEST(BundledSQLiteTest, IsSQLite3534WithTheOptionsTheProgramProbesFor)
{
    SQLiteOracle db(Source::Bundled);
    EXPECT_EQ(db.Version(), QStringLiteral("3.53.4"));
    for (const char *option :
         {"ENABLE_FTS3", "ENABLE_FTS3_PARENTHESIS", "ENABLE_FTS4", "ENABLE_FTS5", "ENABLE_RTREE",
          "ENABLE_GEOPOLY", "ENABLE_ICU", "ENABLE_COLUMN_METADATA", "ENABLE_DBPAGE_VTAB",
          "ENABLE_DBSTAT_VTAB", "ENABLE_MATH_FUNCTIONS", "ENABLE_STAT4", "ENABLE_PREUPDATE_HOOK",
          "ENABLE_SESSION", "ENABLE_BYTECODE_VTAB", "ENABLE_UPDATE_DELETE_LIMIT", "THREADSAFE=1",
          "USE_URI"}) {
        // Counting gives a row even for a missing option, so absence shows as 0 and a failed query
        // stays a separate case.
        const auto listed = db.Query(
            QStringLiteral("select count(*) from pragma_compile_options"
                           " where compile_options = '%1'")
                .arg(QLatin1String(option)));
        ASSERT_TRUE(listed) << db.LastError().toStdString();
        EXPECT_EQ(listed->Integer, 1) << option;
    }
}

TEST(BundledSQLiteTest, RunsTheFeatureProbesOfTheDriver)
{
    for (const char *sql :
         {"create virtual table test using fts3(a, b, c)",
          "create virtual table test using fts4(a, b, c)",
          "create virtual table test using fts5(a, b, c)",
          "create virtual table test using rtree(a, b, c)",
          "select icu_load_collation('pl_PL', 'POLISH')",
          "select 1 from pragma_table_list limit 1",
          "create virtual table test using geopoly()",
          "select count(*) from sqlite_dbpage",
          "select count(*) from dbstat",
          "select count(*) from bytecode('select 1')",
          "select sqrt(2)"}) {
        // A new database for each probe, because several of them create a table with the same
        // name, test.
        SQLiteOracle db(Source::Bundled);
        EXPECT_EQ(db.Exec(QString::fromLatin1(sql)), std::nullopt) << sql;
    }
}

// SQLite documents that this option needs a parser generated with it; the parser in
// the amalgamation honours it.
TEST(BundledSQLiteTest, LimitsDeleteAndUpdate)
{
    SQLiteOracle db(Source::Bundled);
    ASSERT_EQ(db.Exec(QStringLiteral("create table t(x)")), std::nullopt);
    ASSERT_EQ(db.Exec(QStringLiteral("insert into t values (1), (2), (3)")), std::nullopt);
    EXPECT_EQ(db.Exec(QStringLiteral("DELETE FROM t ORDER BY rowid LIMIT 1")), std::nullopt);
    EXPECT_EQ(db.Exec(QStringLiteral("update t set x = 0 order by rowid desc limit 1")),
              std::nullopt);
    // The delete takes the lowest rowid, value 1, and the update changes the highest, value 3, to
    // 0. That leaves 2 and 0; without the limits the table would be empty.
    EXPECT_EQ(db.Query(QStringLiteral("select group_concat(x, ',') from t"))->Text,
              QStringLiteral("2,0"));
}

// What the tests hand the bundled oracle because Debian's 3.40 cannot judge it.
TEST(BundledSQLiteTest, ReadsSqlThatDebiansLibraryRefuses)
{
    struct Case
    {
        const char *sql;
        const char *result;
    };
    for (const Case &c : {
             Case{"select 1_000", "1000"},
             Case{"select json(jsonb('{\"a\":[1,2]}'))", "{\"a\":[1,2]}"},
             Case{"select group_concat(x, ',' order by x desc) from (select 1 x union select 2)",
                  "2,1"},
             Case{"select concat('a', 1, null)", "a1"},
         }) {
        SQLiteOracle bundled(Source::Bundled);
        const auto value = bundled.Query(QString::fromUtf8(c.sql));
        ASSERT_TRUE(value) << c.sql << ": " << bundled.LastError().toStdString();
        // Results are compared as text, so an integer such as 1000 from 1_000 is converted first.
        EXPECT_EQ(value->Type == SQLITE_TEXT ? value->Text : QString::number(value->Integer),
                  QString::fromUtf8(c.result))
            << c.sql;
        // The same statement must fail in Debian's library. Once that library accepts it, this
        // check fails and shows that the bundled one is no longer needed as judge for it.
        SQLiteOracle debian;
        EXPECT_NE(debian.Exec(QString::fromUtf8(c.sql)), std::nullopt) << c.sql;
    }
}

TEST(BundledSQLiteTest, ExportsTheOptionalEntryPointsTheDriverBinds)
{
    void *library = SQLiteOracle::LibraryHandle(Source::Bundled);
    // Stops here on a null handle: glibc takes null as RTLD_DEFAULT, and dlsym would then search
    // the whole process and could find the names in another SQLite.
    ASSERT_NE(library, nullptr);
    for (const char *name :
         {"sqlite3_key", "sqlite3_key_v2", "sqlite3_rekey", "sqlite3_rekey_v2",
          "sqlite3_backup_init", "sqlite3_backup_pagecount", "sqlite3_recover_init",
          "sqlite3_recover_init_sql", "sqlite3_recover_finish", "sqlite3_expert_new",
          "sqlite3_expert_destroy", "sqlite3_keyword_count", "sqlite3_keyword_name",
          "sqlite3_keyword_check", "sqlite3_column_table_name16", "sqlite3_column_origin_name16",
          "sqlite3_error_offset", "sqlite3_changes64", "sqlite3_txn_state", "sqlite3_profile"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
}

// The index advisor and the recovery extension are built in, not only exported.
TEST(BundledSQLiteTest, AdvisesAnIndexAndRecoversADatabase)
{
    using Open = int (*)(const char *, sqlite3 **);
    using Close = int (*)(sqlite3 *);
    using Exec = int (*)(sqlite3 *, const char *, int (*)(void *, int, char **, char **), void *,
                         char **);
    using ExpertNew = void *(*)(sqlite3 *, char **);
    using ExpertSql = int (*)(void *, const char *, char **);
    using ExpertAnalyze = int (*)(void *, char **);
    using ExpertReport = const char *(*)(void *, int, int);
    using ExpertDestroy = void (*)(void *);
    using RecoverInitSql = void *(*)(sqlite3 *, const char *,
                                     int (*)(void *, const char *), void *);
    using RecoverRun = int (*)(void *);
    using RecoverFinish = int (*)(void *);
    // Functions are called through pointers looked up in this one library, so no call can land in
    // another SQLite loaded by the process. The pointer types above must match the C signatures,
    // as the casts check nothing.
    void *library = SQLiteOracle::LibraryHandle(Source::Bundled);
    auto open = reinterpret_cast<Open>(dlsym(library, "sqlite3_open"));
    auto close = reinterpret_cast<Close>(dlsym(library, "sqlite3_close"));
    auto exec = reinterpret_cast<Exec>(dlsym(library, "sqlite3_exec"));

    sqlite3 *db = nullptr;
    ASSERT_EQ(open(":memory:", &db), SQLITE_OK);
    // Rows enough for the advisor to find an index worth it.
    ASSERT_EQ(exec(db,
                   "create table t(a, b);"
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000)"
                   " insert into t select i, 'v' || i from n;",
                   nullptr, nullptr, nullptr),
              SQLITE_OK);

    char *error = nullptr; // set only on failure; the advisor insists on somewhere to put it
    void *expert = reinterpret_cast<ExpertNew>(dlsym(library, "sqlite3_expert_new"))(db, &error);
    ASSERT_NE(expert, nullptr) << error;
    ASSERT_EQ(reinterpret_cast<ExpertSql>(dlsym(library, "sqlite3_expert_sql"))(
                  expert, "select * from t where b = 'x'", &error),
              SQLITE_OK)
        << error;
    ASSERT_EQ(reinterpret_cast<ExpertAnalyze>(dlsym(library, "sqlite3_expert_analyze"))(expert,
                                                                                       &error),
              SQLITE_OK)
        << error;
    // Asks about statement 0, the one statement added above. The text belongs to the advisor, so
    // it is read before the destroy call frees it.
    const char *indexes = reinterpret_cast<ExpertReport>(
        dlsym(library, "sqlite3_expert_report"))(expert, 0, 2 /* EXPERT_REPORT_INDEXES */);
    // Matches only the start of the index name, because the advisor adds a suffix of its own.
    EXPECT_NE(QString::fromUtf8(indexes).indexOf(QStringLiteral("CREATE INDEX t_idx")), -1)
        << indexes;
    reinterpret_cast<ExpertDestroy>(dlsym(library, "sqlite3_expert_destroy"))(expert);

    QStringList script;
    // Captures nothing, so it converts to a plain C function pointer; the list arrives through the
    // context argument. Each statement is copied into a QString, and returning SQLITE_OK lets the
    // recovery go on.
    auto collect = [](void *context, const char *sql) {
        static_cast<QStringList *>(context)->append(QString::fromUtf8(sql));
        return SQLITE_OK;
    };
    void *recover = reinterpret_cast<RecoverInitSql>(dlsym(library, "sqlite3_recover_init_sql"))(
        db, "main", collect, &script);
    ASSERT_NE(recover, nullptr);
    // The result is not looked at here because the finish call returns any error the run met.
    reinterpret_cast<RecoverRun>(dlsym(library, "sqlite3_recover_run"))(recover);
    EXPECT_EQ(reinterpret_cast<RecoverFinish>(dlsym(library, "sqlite3_recover_finish"))(recover),
              SQLITE_OK);
    // Closed after the finish call, since the recovery handle works on this connection until then.
    close(db);

    // The script is replayed in Debian's library, statement by statement in the order given, so a
    // second SQLite confirms that it is ordinary SQL.
    SQLiteOracle copy;
    for (const QString &statement : script)
        EXPECT_EQ(copy.Exec(statement), std::nullopt) << statement.toStdString();
    const auto rows =
        copy.Query(QStringLiteral("select count(*) || ',' || sum(a) || ',' || max(b) from t"));
    ASSERT_TRUE(rows) << script.join(QLatin1Char('\n')).toStdString();
    // The sum of 1 to 1000 is 500500. The largest b is v999 and not v1000 because text compares
    // character by character, and 9 sorts after 1.
    EXPECT_EQ(rows->Text, QStringLiteral("1000,500500,v999"));
}

// --- keys ------------------------------------------------------------------------

class BundledSQLiteKeysTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A database keyed with `key` through the bundled library; `uriParameters`
    // chooses a cipher configuration other than the default.
    QString MakeKeyedDatabase(const QString &name, const QString &key,
                              const QString &uriParameters = {})
    {
        const QString path = m_dir.filePath(name);
        {
            // The inner scope closes the connection before the path is returned, so callers read a
            // finished file. Both parts go into one arg call, which keeps a percent sign in the
            // path from being taken as a placeholder.
            SQLiteOracle db(Source::Bundled,
                            QStringLiteral("file:%1%2").arg(path, uriParameters));
            // The key is set before anything touches the file, as SQLCipher needs it for the first
            // page. It goes into a quoted SQL string, so it must not contain a single quote. The
            // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
            EXPECT_EQ(db.Exec(QStringLiteral("pragma key = '%1'").arg(key)), std::nullopt);
            EXPECT_EQ(db.Exec(QStringLiteral("create table t(x)")), std::nullopt);
            EXPECT_EQ(db.Exec(QStringLiteral("insert into t values ('kept secret')")),
                      std::nullopt);
        }
        return path;
    }

    // `openssl kdf` PBKDF2 with HMAC-SHA512.
    QByteArray Pbkdf2Sha512(const QByteArray &password, const QByteArray &salt, int iterations)
    {
        // Password and salt are passed as hex because both can hold arbitrary bytes: the second
        // derivation uses a raw 32-byte key as its password.
        const TProgramRun r = RunProgram(
            QStringLiteral("openssl"),
            {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"),
             QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA512"), QStringLiteral("-kdfopt"),
             QStringLiteral("hexpass:") + QString::fromLatin1(password.toHex()),
             QStringLiteral("-kdfopt"),
             QStringLiteral("hexsalt:") + QString::fromLatin1(salt.toHex()),
             QStringLiteral("-kdfopt"), QStringLiteral("iter:%1").arg(iterations),
             QStringLiteral("PBKDF2")});
        EXPECT_EQ(r.ExitCode, 0) << r.Errors.constData();
        // OpenSSL prints the key as hex pairs with colons between them, which are removed before
        // decoding.
        return QByteArray::fromHex(r.Output.trimmed().replace(':', ""));
    }

    QTemporaryDir m_dir;
};

// SQLCipher 4: a 16-byte salt opens the file; each 4096-byte page ends in a 16-byte
// IV and a 64-byte HMAC-SHA512; the key is PBKDF2-HMAC-SHA512 of the passphrase with
// 256000 rounds, the HMAC key two rounds over the key with the salt masked by 0x3a.
// Checked with OpenSSL, which knows nothing of SQLite.
TEST_F(BundledSQLiteKeysTest, WritesPagesInSQLCipher4Format)
{
    const QByteArray file = ReadFile(MakeKeyedDatabase(QStringLiteral("v4.db"),
                                                       QStringLiteral("pass phrase")));
    // The offsets below assume whole 4096-byte pages and at least one of them.
    ASSERT_EQ(file.size() % 4096, 0);
    ASSERT_GE(file.size(), 4096);
    EXPECT_FALSE(file.startsWith("SQLite format 3"));
    const QByteArray salt = file.left(16);
    // Page 1 without the salt in front and the 80 reserved bytes at the end: 4096 - 16 - 80 = 4000
    // bytes, or 250 AES blocks. The IV follows at 4016 and the HMAC at 4032.
    const QByteArray cipherText = file.mid(16, 4096 - 16 - 80);
    const QByteArray iv = file.mid(4096 - 80, 16);
    const QByteArray storedHmac = file.mid(4096 - 64, 64);

    const QByteArray key = Pbkdf2Sha512("pass phrase", salt, 256000);
    ASSERT_EQ(key.size(), 32);
    QByteArray maskedSalt = salt;
    for (char &c : maskedSalt)
        c = char(c ^ 0x3a);
    // The derived key itself is the password here, not the passphrase.
    const QByteArray hmacKey = Pbkdf2Sha512(key, maskedSalt, 2);
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha512, hmacKey);
    // The order counts: encrypted bytes, then IV, then page number. Any other order gives a
    // different HMAC.
    hmac.addData(cipherText);
    hmac.addData(iv);
    // The length is given because the literal contains zero bytes; without it the array would end
    // after the first byte.
    hmac.addData(QByteArray("\x01\x00\x00\x00", 4)); // page number, little-endian
    EXPECT_EQ(hmac.result().toHex().toStdString(), storedHmac.toHex().toStdString());

    // The data is whole blocks without padding, so -nopad is needed; otherwise openssl would try
    // to strip padding from the last block and fail.
    const TProgramRun plain = RunProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"),
         QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key.toHex()),
         QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())},
        cipherText);
    ASSERT_EQ(plain.ExitCode, 0) << plain.Errors.constData();
    // The database header from byte 16 on: page size 4096, 80 reserved bytes per
    // page, the fixed payload fractions 64, 32, 32.
    EXPECT_EQ(plain.Output.left(8).toHex().toStdString(), "1000010150402020");
}

// Debian's sqlcipher is SQLCipher 3.4, which cannot read SQLCipher 4's format; a
// database the bundled library writes in SQLCipher 3's format is its to read, with
// the key alone.
TEST_F(BundledSQLiteKeysTest, DebiansSqlcipherReadsADatabaseWithTheSameKeyOnly)
{
    const QString path = MakeKeyedDatabase(QStringLiteral("v3.db"), QStringLiteral("s3cr3t"),
                                           QStringLiteral("?cipher=sqlcipher&legacy=3"));
    struct Case
    {
        const char *name;
        QByteArray script;
        bool opens;
    };
    for (const Case &c : {
             Case{"same key", "PRAGMA key='s3cr3t';\nselect x from t;\n", true},
             Case{"no key", "select x from t;\n", false},
             Case{"another key", "PRAGMA key='secret';\nselect x from t;\n", false},
         }) {
        const TProgramRun r = RunProgram(QStringLiteral("sqlcipher"), {path}, c.script);
        if (c.opens) {
            EXPECT_EQ(r.ExitCode, 0) << c.name << ": " << r.Errors.constData();
            EXPECT_EQ(r.Output.trimmed().toStdString(), "kept secret") << c.name;
        } else {
            EXPECT_NE(r.ExitCode, 0) << c.name;
            // Two wordings are accepted, since the text for this error differs between SQLite
            // versions.
            EXPECT_TRUE(r.Errors.contains("file is encrypted or is not a database") ||
                        r.Errors.contains("file is not a database"))
                << c.name << ": " << r.Errors.constData();
        }
    }
}

TEST_F(BundledSQLiteKeysTest, OpensItsKeyedDatabaseWithTheKeyOnly)
{
    const QString path = MakeKeyedDatabase(QStringLiteral("again.db"), QStringLiteral("k"));
    SQLiteOracle withKey(Source::Bundled, path);
    ASSERT_EQ(withKey.Exec(QStringLiteral("pragma key = 'k'")), std::nullopt);
    EXPECT_EQ(withKey.Query(QStringLiteral("select x from t"))->Text,
              QStringLiteral("kept secret"));
    // A second connection to the same file while the first is still open: the key belongs to a
    // connection, so the open one does not help it.
    SQLiteOracle withoutKey(Source::Bundled, path);
    EXPECT_FALSE(withoutKey.Query(QStringLiteral("select x from t")));
    EXPECT_NE(withoutKey.LastError().indexOf(QStringLiteral("not a database")), -1);
}

// --- the old library -------------------------------------------------------------

TEST(OldSQLiteTest, IsSQLite334WithWindowFunctionsAndNothingNewer)
{
    SQLiteOracle probe(Source::Old);
    EXPECT_EQ(probe.Version(), QStringLiteral("3.34.0"));
    void *library = SQLiteOracle::LibraryHandle(Source::Old);
    // These two entry points must be missing, so that the old library really stands for one
    // without them.
    for (const char *name : {"sqlite3_error_offset", "sqlite3_changes64"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    for (const char *name : {"sqlite3_db_readonly", "sqlite3_column_table_name16",
                             "sqlite3_keyword_count", "sqlite3_backup_init"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;

    struct Case
    {
        const char *sql;
        bool runs;
    };
    // The cases that must fail use syntax or tables newer than 3.34. Table t has a column y and
    // two columns in all, so drop column and returning fail for their syntax and not for a mistake
    // in the statement.
    for (const Case &c : {
             Case{"select row_number() over (order by x) from t", true},
             Case{"create virtual table f using fts4(a)", true},
             Case{"create virtual table f using fts5(a)", true},
             Case{"create virtual table r using rtree(id, x0, x1)", true},
             Case{"select 1 from pragma_table_list limit 1", false},
             Case{"create table s(a int) strict", false},
             Case{"alter table t drop column y", false},
             Case{"insert into t values (1, 2) returning x", false},
         }) {
        // A new database for each case, because two of them create a table named f.
        SQLiteOracle db(Source::Old);
        ASSERT_EQ(db.Exec(QStringLiteral("create table t(x, y)")), std::nullopt);
        // Exec holds a value when there was an error, so the negation reads as "it ran".
        EXPECT_EQ(!db.Exec(QString::fromLatin1(c.sql)).has_value(), c.runs) << c.sql;
    }
}

// --- the 3.52 shell ----------------------------------------------------------------

TEST(SQLiteShell352Test, IsSQLite352WithWhatDebiansShellLacks)
{
    const QString shell = SQLiteOracle::Shell(Source::Bundled);
    const TProgramRun version = RunProgram(shell, {QStringLiteral("-version")});
    // The trailing space ends the version number. The shell is a build of its own: its version
    // differs from the 3.53.4 of the bundled library.
    EXPECT_TRUE(version.Output.startsWith("3.52.0 ")) << version.Output.constData();
    const TProgramRun values = RunProgram(
        shell, {QStringLiteral(":memory:"),
                QStringLiteral("select json(jsonb('[1,{\"a\":2}]')), 1_000, sqrt(4)")});
    // The shell separates columns with a bar. The square root is a real number and prints as 2.0,
    // while 1_000 is an integer.
    EXPECT_EQ(values.Output.trimmed().toStdString(), "[1,{\"a\":2}]|1000|2.0")
        << values.Errors.constData();
}

// `.recover` reads the pages of a file that Debian's shell wrote, and Debian's shell
// builds the same content from what it gives.
TEST(SQLiteShell352Test, RecoversADatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath(QStringLiteral("original.db"));
    const QString recovered = dir.filePath(QStringLiteral("recovered.db"));
    // Returns only what the shell printed; the exit code is dropped, so an error shows up as
    // output that does not match.
    const auto debian = [](const QString &database, const QByteArray &script) {
        return RunProgram(QStringLiteral("sqlite3"), {database}, script).Output.toStdString();
    };
    // The third value is a blob with a zero byte, which would be cut short if the recovery treated
    // it as text. The index gives it something beyond table rows to restore.
    ASSERT_EQ(RunProgram(QStringLiteral("sqlite3"), {original},
                         "create table t(a integer primary key, b text);"
                         "insert into t(b) values ('one'), ('two'), (x'00ff');"
                         "create index t_b on t(b);")
                  .ExitCode,
              0);

    const TProgramRun dump =
        RunProgram(SQLiteOracle::Shell(Source::Bundled), {original, QStringLiteral(".recover")});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Errors.constData();
    // The file does not exist yet; the shell creates it and runs the recovered SQL from standard
    // input.
    ASSERT_EQ(RunProgram(QStringLiteral("sqlite3"), {recovered}, dump.Output).ExitCode, 0);

    // quote() prints text and blobs differently, so a blob that came back as text would show, and
    // the zero byte stays visible as hex.
    const QByteArray content = "select a, quote(b) from t order by a;";
    EXPECT_EQ(debian(recovered, content), "1|'one'\n2|'two'\n3|X'00FF'\n");
    EXPECT_EQ(debian(recovered, "pragma integrity_check;"), "ok\n");
    // The integer primary key is the rowid and has no index of its own, so t_b is the one name
    // expected.
    EXPECT_EQ(debian(recovered, "select name from sqlite_schema where type = 'index';"), "t_b\n");
}

} // namespace
