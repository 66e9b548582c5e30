// Files a user may be handed: made by the sqlite3 shell, then damaged here in the
// ways such files come (page bytes, header fields, truncation, a page of zeros, a
// statement nested deeper than most tools read). Each case opens the file, reads its
// schema into the model and shows the table's first window, as the program does, and
// checks the words the user is shown.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/AppException.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 DamagedPageSize = 4096;

class DamagedFilesLog : public Jorv::System::ILogger
{
public:
    void Log(const QString &Message, const QString &) override { Lines << Message; }
    void CheckStartupTime(std::chrono::milliseconds) override {}
    QStringList Lines;
};

// What a damage does to the file's bytes.
using TDamage = std::function<void(QByteArray &Bytes)>;

struct TDamagedCase
{
    const char *Name;
    TDamage Damage;
    // Texts the first error the user meets must hold, and texts it must not.
    QStringList Holds;
    QStringList HoldsNot;
};

// Fills page Page (1-based) with a byte past its first Keep bytes (the first page
// holds the file's header in its first 100).
TDamage FillPage(int Page, char Byte, qint64 Keep)
{
    return [Page, Byte, Keep](QByteArray &Bytes) {
        const qint64 start = (Page - 1) * DamagedPageSize;
        for (qint64 i = start + Keep; i < start + DamagedPageSize && i < Bytes.size(); ++i)
            Bytes[i] = Byte;
    };
}

// Fills the cells of page Page with a byte, leaving the page's own header.
TDamage ScribbleOnPage(int Page, char Byte)
{
    return FillPage(Page, Byte, Page == 1 ? 108 : 8);
}

// t(id integer primary key, a text): enough rows for a few dozen pages.
QString DamagedFixtureSQL()
{
    return u"pragma page_size = 4096; create table t(id integer primary key, a text);"
           "with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000)"
           " insert into t select x, printf('%0200d', x) from c;"_s;
}

// Opens FileName, refreshes its model and opens "select * from t", as the program does
// for a table's first window; the first error's message, or empty.
QString FirstErrorOf(const QString &FileName)
{
    auto db = NewConnection(FileName);
    try {
        db->Open();
        TDLSQLiteMetadata model;
        model.SetDatabase(db.get());
        model.SetIgnoreRefreshErrors(false);
        model.Refresh();
        model.SetDatabase(nullptr);
        TDLSQLDataSet ds;
        ds.SetDatabase(db.get());
        ds.SetSQLStr(u"select * from t"_s);
        ds.Open();
        ds.Last();
    } catch (const Jorv::System::Exception &E) {
        return E.Message();
    }
    return {};
}

class DamagedFiles : public testing::TestWithParam<TDamagedCase>
{
protected:
    QTemporaryDir folder;
};

} // namespace

TEST_P(DamagedFiles, TheErrorSaysWhatHappenedAndWhatToDo)
{
    const TDamagedCase &c = GetParam();
    const QString file = folder.filePath(u"damaged.db"_s);
    ASSERT_EQ(Cli(file, DamagedFixtureSQL()).ExitCode, 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    c.Damage(bytes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    const QString message = FirstErrorOf(file);
    ASSERT_FALSE(message.isEmpty());
    for (const QString &text : c.Holds)
        EXPECT_TRUE(message.contains(text)) << "lacks \"" << text.toStdString() << "\" in:\n"
                                            << message.toStdString();
    for (const QString &text : c.HoldsNot)
        EXPECT_FALSE(message.contains(text)) << "holds \"" << text.toStdString() << "\" in:\n"
                                             << message.toStdString();
}

namespace {
const QString DamagedAdvice = u"Database \u2192 Check and Repair can help."_s;
const QString DamagedMalformed = u"database disk image is malformed"_s;
const QString DamagedProbe = u"sqlite_master limit 0, 0"_s;
} // namespace

INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, DamagedFiles,
    testing::Values(
        // The cells of every page of t past the first ones: the window meets them.
        TDamagedCase{"PageBytes",
                     [](QByteArray &Bytes) {
                         for (int page = 3; page * DamagedPageSize <= Bytes.size(); ++page)
                             ScribbleOnPage(page, '\xff')(Bytes);
                     },
                     {DamagedMalformed, u"select * from t"_s, DamagedAdvice},
                     {DamagedProbe}},
        TDamagedCase{"ZeroPage", FillPage(30, 0, 0),
                     {DamagedMalformed, u"select * from t"_s, DamagedAdvice},
                     {DamagedProbe}},
        // The schema table's page: the open meets it, and says so without the probe.
        TDamagedCase{"SchemaPage", ScribbleOnPage(1, '\x7f'),
                     {u"malformed"_s, DamagedAdvice}, {DamagedProbe, u"SQL Statement"_s}},
        TDamagedCase{"Truncated",
                     [](QByteArray &Bytes) { Bytes.truncate(Bytes.size() / 2); },
                     {DamagedMalformed, DamagedAdvice}, {DamagedProbe}},
        // A page size of 3 bytes: not a database at all.
        TDamagedCase{"HeaderPageSize",
                     [](QByteArray &Bytes) {
                         Bytes[16] = 0;
                         Bytes[17] = 3;
                     },
                     {u"not a database"_s}, {DamagedProbe, u"SQL Statement"_s}},
        TDamagedCase{"HeaderMagic", [](QByteArray &Bytes) { Bytes[0] = 'X'; },
                     {u"not a database"_s}, {DamagedProbe, u"SQL Statement"_s}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// SQLite 3.53 reads parentheses about 2,490 deep; a table it created that way has its
// columns and its DDL in the model, without an error. The program's own library makes
// it: Debian's shell (3.40) stops at 100 levels.
TEST(DamagedFilesParser, AStatementNested2000DeepLoadsIntoTheModel)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"deep.db"_s);
    const QString deep = QString(2000, u'(') + u'1' + QString(2000, u')');
    ASSERT_EQ(Cli(file, u"create table other(a);"_s).ExitCode, 0);
    auto db = NewConnection(file);
    db->Open();
    db->Execute(u"create table t(id integer primary key, a default (%1))"_s.arg(deep));
    db->Close();
    db->Open();
    TDLSQLiteMetadata model;
    model.SetDatabase(db.get());
    model.SetIgnoreRefreshErrors(false);
    EXPECT_NO_THROW(model.Refresh());
    Jorv::DbCommon::TBaseTableInfo *t = nullptr;
    ASSERT_TRUE(model.FindTable(u"t"_s, t));
    QStringList columns;
    t->GetFieldNames(columns);
    EXPECT_EQ(columns, QStringList({u"id"_s, u"a"_s}));
    model.SetDatabase(nullptr);
}

// A stored text the parser refuses: one line with the reason and the table's name,
// not a listing of the whole statement.
TEST(DamagedFilesParser, AStoredTextTheParserRefusesGivesOneLineWithTheTable)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"refused.db"_s);
    const QString deep = QString(3000, u'(') + u'1' + QString(3000, u')');
    ASSERT_EQ(Cli(file, u"create table t(id integer primary key, a);"_s).ExitCode, 0);
    auto db = NewConnection(file);
    db->Open();
    // Written through writable_schema, which SQLite reads only when it loads the schema
    // again: the connection keeps the table as it was, the model reads the new text.
    db->Execute(u"pragma writable_schema = on"_s);
    db->Execute(u"update sqlite_master set sql = 'CREATE TABLE t(id integer primary key, "
                "a check (%1 > 0))' where name = 't'"_s.arg(deep));
    db->Execute(u"pragma writable_schema = off"_s);
    TDLSQLiteMetadata model;
    model.SetDatabase(db.get());
    model.SetIgnoreRefreshErrors(false);
    Jorv::System::SetAppExceptionHandler([](std::exception_ptr) {});
    QString message;
    try {
        model.Refresh();
    } catch (const Jorv::System::Exception &E) {
        message = E.Message();
    }
    Jorv::System::SetAppExceptionHandler({});
    model.SetDatabase(nullptr);
    const qsizetype at = message.indexOf(u"Error refreshing schema for table \"t\": "_s);
    ASSERT_GE(at, 0) << message.toStdString();
    const QString line = message.mid(at).trimmed();
    EXPECT_FALSE(line.contains(u'\n')) << line.left(400).toStdString();
    EXPECT_LT(line.size(), 300) << line.left(400).toStdString();
}

// A file of 0 bytes is a new, empty database to SQLite: the log says so.
TEST(DamagedFilesLogTest, AnEmptyFileSaysSoInTheLog)
{
    using Jorv::System::TLogging;
    QTemporaryDir folder;
    const QString file = folder.filePath(u"empty.db"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto log = std::make_shared<DamagedFilesLog>();
    const bool wasActive = TLogging::Active();
    const bool sinksWereActive = TLogging::SinksActive();
    TLogging::RegisterLogger(log);
    TLogging::SetActive(true);
    TLogging::SetSinksActive(true);
    auto db = NewConnection(file);
    db->Open();
    db->Close();
    TLogging::UnregisterLogger(log);
    TLogging::SetActive(wasActive);
    TLogging::SetSinksActive(sinksWereActive);
    EXPECT_EQ(log->Lines.filter(u"the file is empty: it opens as a new, empty database"_s).size(), 1)
        << log->Lines.join(u'\n').toStdString();
}
