// Opening, creating and closing real files, judged by Debian's sqlite3 shell.
#include "DatabaseTestSupport.h"

#include <QCryptographicHash>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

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

QByteArray DatabaseConnectChecksum(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

ESQLiteException DatabaseConnectFailure(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ESQLiteException &e) {
        return e;
    }
    ADD_FAILURE() << "no ESQLiteException";
    return ESQLiteException(QString());
}

} // namespace

TEST_F(DatabaseConnect, ReadOnlyRefusesWritesWithCode8)
{
    auto db = NewConnection(MadeByCli(QStringLiteral("t.db")));
    db->SetOpenReadOnly(true);
    db->Open();
    ASSERT_TRUE(db->GetConnected());
    EXPECT_EQ(db->GetStringValue(QStringLiteral("select a from t")), QStringLiteral("1"));
    const auto error = DatabaseConnectFailure([&] { db->Execute(QStringLiteral("insert into t values(2)")); });
    EXPECT_EQ(error.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("8"));
    db->Close();
    EXPECT_EQ(Cli(db->FileName(), QStringLiteral("select count(*) from t;")).Output.trimmed(),
              QStringLiteral("1"));
}

TEST_F(DatabaseConnect, MissingFileIsFatalAndNotMade)
{
    const QString file = Path(QStringLiteral("missing.db"));
    auto db = NewConnection(file);
    const auto error = DatabaseConnectFailure([&] { db->Open(); });
    EXPECT_EQ(error.Message(), QStringLiteral("File %1 does not exist").arg(file));
    EXPECT_TRUE(error.IsFatal());
    EXPECT_EQ(error.GetParam(QStringLiteral("File")), file);
    EXPECT_EQ(error.GetParam(QStringLiteral("SQL")), QString());
    EXPECT_FALSE(db->GetConnected());
    EXPECT_EQ(db->Status(), dsUnavailable);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DatabaseConnect, RelativeFileColonNameIsAFileNotAURI)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    MadeByCli(QStringLiteral("./file:x.db"));
    {
        auto db = NewConnection(QStringLiteral("file:x.db"));
        db->Open();
        EXPECT_EQ(db->GetStringValue(QStringLiteral("select a from t")), QStringLiteral("1"));
        db->Execute(QStringLiteral("insert into t values(2)"));
    }
    QDir::setCurrent(previous);
    EXPECT_EQ(Cli(Path(QStringLiteral("file:x.db")), QStringLiteral("select count(*) from t;"))
                  .Output.trimmed(),
              QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.db"))));
}
