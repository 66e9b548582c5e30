// Opening, creating and closing real files, judged by Debian's sqlite3 shell.
#include "DatabaseTestSupport.h"

#include <QCryptographicHash>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

// Each test has its own folder, removed afterwards. Files come from a shell wherever possible, and
// results are read back by a shell, so the connection does not vouch for itself.
class DatabaseConnect : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return folder.filePath(name); }

    // A file the shell made: table t with one row.
    QString MadeByCli(const QString &name)
    {
        const QString file = Path(name);
        const auto run = Cli(file, QStringLiteral("create table t(a); insert into t values(1);"));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return file;
    }

    QTemporaryDir folder;
};

// Hashes the whole content, so two equal values mean that the steps between them left the file
// unchanged.
QByteArray DatabaseConnectChecksum(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST_F(DatabaseConnect, ReadOnlyRefusesWritesWithCode8)
{
    auto db = NewConnection(MadeByCli(QStringLiteral("t.db")));
    // Has to be set before Open, which decides how the file is opened.
    db->SetOpenReadOnly(true);
    db->Open();
    ASSERT_TRUE(db->GetConnected());
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select a from t")), QStringLiteral("1"));
    // RaisedBy runs the call and hands back the exception it raised. Code 8 is SQLITE_READONLY.
    const auto error = DriverTestSupport::RaisedBy([&] { db->Execute(QStringLiteral("insert into t values(2)")); });
    EXPECT_EQ(error.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("8"));
    db->Close();
    EXPECT_EQ(Cli(db->FileName(), QStringLiteral("select count(*) from t;")).Output.trimmed(),
              QStringLiteral("1"));
}

TEST_F(DatabaseConnect, MissingFileIsFatalAndNotMade)
{
    const QString file = Path(QStringLiteral("missing.db"));
    auto db = NewConnection(file);
    // The missing file is reported by name in both the message and the File parameter. No
    // statement was involved, so the SQL parameter is empty.
    const auto error = DriverTestSupport::RaisedBy([&] { db->Open(); });
    EXPECT_EQ(error.Message(), QStringLiteral("File %1 does not exist").arg(file));
    EXPECT_TRUE(error.IsFatal());
    EXPECT_EQ(error.GetParam(QStringLiteral("File")), file);
    EXPECT_EQ(error.GetParam(QStringLiteral("SQL")), QString());
    EXPECT_FALSE(db->GetConnected());
    EXPECT_EQ(db->Status(), dsUnavailable);
    // SQLite can create a missing file when it opens one, so the refusal must also leave nothing
    // behind.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DatabaseConnect, RelativeFileColonNameIsAFileNotAURI)
{
    const QString previous = QDir::currentPath();
    // The name under test is relative, so it only finds the file while the folder is the current
    // directory.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    MadeByCli(QStringLiteral("./file:x.db"));
    {
        // The block ends the connection before the current directory is changed back.
        auto db = NewConnection(QStringLiteral("file:x.db"));
        db->Open();
        EXPECT_EQ(db->GetStringValue(QStringLiteral("select a from t")), QStringLiteral("1"));
        db->Execute(QStringLiteral("insert into t values(2)"));
    }
    QDir::setCurrent(previous);
    EXPECT_EQ(Cli(Path(QStringLiteral("file:x.db")), QStringLiteral("select count(*) from t;"))
                  .Output.trimmed(),
              QStringLiteral("2"));
    // As a URI the name would have meant x.db, so that file must not have been made.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.db"))));
}

TEST_F(DatabaseConnect, CreatedFileHasItsParametersAndIsUsedLikeAnOpenedOne)
{
    const QString file = Path(QStringLiteral("new.db"));
    auto db = NewConnection(file);
    // Set before the file is created, because the table below declares iunicode, which the library
    // does not bring along.
    db->SetAutoInstallGenericCollations(true);
    // Auto vacuum 1, pages of 8192 bytes, UTF-16le and no key. The shell reads the first three
    // back from the closed file below.
    db->CreateDatabase(1, 8192, QStringLiteral("UTF-16le"), {});
    ASSERT_TRUE(db->GetConnected());
    // 1200 is the Windows code page number of UTF-16 little endian.
    EXPECT_EQ(db->GetEncoding().CodePage(), 1200);
    EXPECT_EQ(db->Databases(), QStringList{QStringLiteral("main=") + QFileInfo(file).absoluteFilePath()});
    EXPECT_FALSE(db->SchemaVersion().isEmpty());
    db->Execute(QStringLiteral("create table c(v text collate iunicode); insert into c values('b'),('B')"));
    // b and B count as two values, so iunicode tells case apart.
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select count(distinct v) from c")), QStringLiteral("2"));
    db->Close();
    EXPECT_EQ(Cli(file, QStringLiteral("pragma auto_vacuum; pragma page_size; pragma encoding;"))
                  .Output.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("1"), QStringLiteral("8192"), QStringLiteral("UTF-16le")}));

    // Taken after Close, so the file is at rest and any later difference comes from the refused
    // call.
    const QByteArray before = DatabaseConnectChecksum(file);
    // An existing file is not overwritten: the call fails, leaves the connection closed and does
    // not touch a byte.
    const auto error = DriverTestSupport::RaisedBy(
        [&] { db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), {}); });
    EXPECT_EQ(error.Message(), QStringLiteral("File %1 already exists").arg(file));
    EXPECT_TRUE(error.IsFatal());
    EXPECT_FALSE(db->GetConnected());
    EXPECT_EQ(DatabaseConnectChecksum(file), before);
}

// Columns declared with collations the library lacks, each holding a pair that shows
// how it sorts or compares.
TEST_F(DatabaseConnect, GenericCollationsInstallOnDemand)
{
    // The shell cannot declare collations it lacks; the connection makes the tables.
    const QString file = MadeByCli(QStringLiteral("c.db"));
    auto db = NewConnection(file);
    db->SetAutoInstallGenericCollations(true);
    db->Open();
    db->Execute(QStringLiteral(
        "create table n(v text collate numericstring); insert into n values('10'),('9'),('x');"
        "create table u(v text collate IUNICODE); insert into u values('a'),('A');"
        "create table o(v text collate whatever); insert into o values('a'),('A');"));
    // The first session already had the collations when it made the tables. A new session starts
    // without them and has to install them when the queries ask.
    db->Close();
    db->Open();
    QStringList order;
    db->ReadColumnValues(QStringLiteral("select v from n order by v"), order, 0);
    // As plain text 10 would sort before 9. By number 9 comes first, and x, which is no number,
    // goes last.
    EXPECT_EQ(order, (QStringList{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("x")}));
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select count(distinct v) from u")), QStringLiteral("2"));
    // The unknown name gets a collation that ignores case, so a and A count as one, while iunicode
    // above keeps them as two.
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select count(distinct v) from o")), QStringLiteral("1"));
    db->Close();

    // Changed while the connection is closed, so the next session begins without the collations of
    // the last one.
    db->SetAutoInstallGenericCollations(false);
    db->Open();
    for (const char *table : {"n", "u", "o"}) {
        const auto error = DriverTestSupport::RaisedBy([&] {
            // Sorting by v is what makes SQLite ask for the collation of the column.
            db->GetStringValue(QStringLiteral("select v from %1 order by v").arg(QLatin1String(table)));
        });
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("no such collation sequence")))
            << error.Message().toStdString();
    }
}

TEST_F(DatabaseConnect, SQLCipher3FileOpensWithItsKeyAndStaysAsItWas)
{
    const QString file = Path(QStringLiteral("enc.db"));
    ASSERT_EQ(SQLCipherCli(file, QStringLiteral("PRAGMA key='secret'; create table t(a);"
                                                "insert into t values(1);"))
                  .ExitCode,
              0);
    // Every attempt below, with the right key, a wrong one or none, is measured against this state
    // at the end.
    const QByteArray before = DatabaseConnectChecksum(file);

    auto db = NewConnection(file);
    db->SetEncryptionKeys(QStringLiteral("main"), QByteArrayLiteral("secret"));
    db->Open();
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select a from t")), QStringLiteral("1"));
    // The test gave only the key, so the format was found by Open and recorded.
    EXPECT_EQ(db->GetEncryptionKeyFormat(QStringLiteral("main")), TKeyFormat::SQLCipher3);
    db->Close();
    db->Open(); // the recorded format comes first now
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
    db->Close();

    auto wrong = NewConnection(file);
    wrong->SetEncryptionKeys(QStringLiteral("main"), QByteArrayLiteral("guess"));
    const auto error = DriverTestSupport::RaisedBy([&] { wrong->Open(); });
    // 26 is SQLITE_NOTADB: with a wrong key the first page does not decrypt to a database header.
    EXPECT_EQ(error.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("26"));
    EXPECT_TRUE(error.IsFatal());
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral(
        "File is encrypted or not a SQLite3 database or encryption key does not match")));
    EXPECT_FALSE(wrong->GetConnected());
    EXPECT_EQ(wrong->Status(), dsAccessError);

    auto keyless = NewConnection(file);
    // Without a key the same code comes back, as SQLite cannot tell an encrypted file from one
    // that is no database.
    const auto keylessError = DriverTestSupport::RaisedBy([&] { keyless->Open(); });
    EXPECT_EQ(keylessError.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("26"));
    EXPECT_TRUE(keylessError.IsFatal());

    // A library without keys sees a file it cannot read, and refuses a key.
    auto old = NewConnection(file, TLibrary::Old);
    const auto oldError = DriverTestSupport::RaisedBy([&] { old->Open(); });
    EXPECT_EQ(oldError.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("26"));
    EXPECT_TRUE(oldError.IsFatal());
    // Only the key is new here, and it changes the error from an unreadable file to a plain
    // refusal of encryption.
    old->SetEncryptionKeys(QStringLiteral("main"), QByteArrayLiteral("secret"));
    const auto oldKeyError = DriverTestSupport::RaisedBy([&] { old->Open(); });
    EXPECT_EQ(oldKeyError.Message(), QStringLiteral("SQLite library does not support encryption."));
    EXPECT_TRUE(oldKeyError.IsFatal());
    EXPECT_FALSE(old->GetConnected());

    EXPECT_EQ(DatabaseConnectChecksum(file), before);
    // The shell that made the file still opens it with the same key, so it was not converted to
    // another format.
    EXPECT_EQ(SQLCipherCli(file, QStringLiteral("PRAGMA key='secret'; select count(*) from t;"))
                  .Output.trimmed(),
              QStringLiteral("1"));
}

TEST_F(DatabaseConnect, SQLite2FileIsReportedAsUnsupported)
{
    const QString file = Path(QStringLiteral("old.db"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header text of an SQLite 2 file, filled up with zero bytes to 4096. Nothing after the
    // header is a real database.
    f.write(QByteArray("** This file contains an SQLite 2.1 database **").leftJustified(4096, '\0'));
    f.close();
    auto db = NewConnection(file);
    const auto error = DriverTestSupport::RaisedBy([&] { db->Open(); });
    EXPECT_EQ(error.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("26"));
    // The code is 26, as for any file that is no SQLite 3 database, so only the message tells the
    // old version apart.
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Database version is not supported")));
    EXPECT_EQ(TDLSQLiteDatabase::GetSQLiteFileVersion(file), 2);
    EXPECT_EQ(TDLSQLiteDatabase::GetSQLiteFileVersion(MadeByCli(QStringLiteral("v3.db"))), 3);
    // A missing file gives 0, which is neither of the versions 2 and 3 checked above.
    EXPECT_EQ(TDLSQLiteDatabase::GetSQLiteFileVersion(Path(QStringLiteral("none.db"))), 0);
}
