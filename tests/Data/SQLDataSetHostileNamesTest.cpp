// Editing and counting through the SQL dataset where the table, its columns, its key
// and the attached schema carry names that look quoted, hold quotes, blanks, line
// breaks, "=" or backticks: every write reaches the row the dataset shows and the
// background count counts the table the statement names. Debian's sqlite3 shell
// makes the files and reads back what was written.
#include "DatabaseTestSupport.h"
#include "TestEventLoop.h"

#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

struct THostileNameCase
{
    const char *Label;
    QString Name;
};

void PrintTo(const THostileNameCase &c, std::ostream *os)
{
    *os << c.Label;
}

// Shows whether the background count has started and been delivered.
class THostileCountProbe : public TDLSQLDataSet
{
public:
    bool CountStarted() const { return FCountMailbox != nullptr; }
    bool CountSettled() const { return FCountMailbox && FCountMailbox.use_count() == 1; }
};

// The attached schema, its rowid table, its column and the key of a WITHOUT ROWID
// table all have the case's name; the rowid table holds more rows than the first
// window, so that the count runs on its own thread.
class SQLDataSetHostileNames : public TWithCoreApplication<::testing::TestWithParam<THostileNameCase>>
{
protected:
    void SetUp() override
    {
        main = folder.filePath(u"main.db"_s);
        other = folder.filePath(u"other.db"_s);
        ASSERT_EQ(Cli(main, u"create table plain(x);"_s).ExitCode, 0);
        const QString n = N();
        const auto made = Cli(other, QStringLiteral(
            "create table %1 (%1, v integer);"
            "with recursive c(i) as (select 1 union all select i + 1 from c where i < %2)"
            " insert into %1 select 'r' || i, i from c;"
            "create table k (%1 text primary key, v integer) without rowid;"
            "insert into k values ('k1', 1), ('k2', 2), ('k3', 3);").arg(n).arg(Rows));
        ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        db = NewConnection(main);
        db->Open();
        db->Execute(u"attach %1 as %2"_s.arg(ShellText(other), n));
    }
    void TearDown() override
    {
        ds.reset();
        db.reset();
    }

    const QString &Name() const { return GetParam().Name; }
    QString N() const { return ShellName(Name()); }

    void Open(const QString &SQL, bool BackgroundCount = false)
    {
        ds = std::make_unique<THostileCountProbe>();
        ds->SetDatabase(db.get());
        ds->SetRecordCounting(!BackgroundCount);
        ds->SetSQLStr(SQL);
        ds->Open();
    }
    // The shell's rows of the other file, one line each, the values hex-coded so that
    // line breaks in them survive.
    QString Shell(const QString &SQL) const
    {
        const auto run = Cli(other, SQL);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return run.Output;
    }
    Jorv::System::TField *Field(const QString &FieldName) const { return ds->FieldByName(FieldName); }

    static constexpr int Rows = 700;
    QTemporaryDir folder;
    QString main;
    QString other;
    std::unique_ptr<TDLSQLiteDatabase> db;
    std::unique_ptr<THostileCountProbe> ds;
};

// The rowid table: its hidden key column, its column of the hostile name, the table
// and the schema name in every statement the edits write.
TEST_P(SQLDataSetHostileNames, EditInsertAndDeleteOfARowidTableWriteTheRowsShown)
{
    Open(u"select * from %1.%1"_s.arg(N()));
    ASSERT_TRUE(ds->CanModify()) << ds->CannotModifyReason().toStdString();
    ASSERT_NE(Field(Name()), nullptr);

    ds->Next();
    ASSERT_EQ(Field(Name())->AsString(), u"r2"_s);
    ds->Edit();
    Field(Name())->SetAsString(u"edited"_s);
    Field(u"v"_s)->SetAsInteger(-2);
    ds->Post();
    EXPECT_EQ(Shell(u"select rowid, %1, v from %1 where rowid <= 3;"_s.arg(N())),
              u"1|r1|1\n2|edited|-2\n3|r3|3\n"_s);
    EXPECT_EQ(Field(Name())->AsString(), u"edited"_s);

    ds->Append();
    Field(Name())->SetAsString(u"new"_s);
    Field(u"v"_s)->SetAsInteger(1000);
    ds->Post();
    EXPECT_EQ(Shell(u"select count(*), sum(%1 = 'new' and v = 1000) from %1;"_s.arg(N())),
              u"%1|1\n"_s.arg(Rows + 1));

    ds->First();
    ds->Delete();
    EXPECT_EQ(Shell(u"select count(*), min(rowid) from %1;"_s.arg(N())), u"%1|2\n"_s.arg(Rows));
}

// The key of the WITHOUT ROWID table is the column of the hostile name: the rows are
// found by it, also when an edit changes it.
TEST_P(SQLDataSetHostileNames, EditInsertAndDeleteByAKeyOfTheNameWriteTheRowsShown)
{
    Open(u"select * from %1.k"_s.arg(N()));
    ASSERT_TRUE(ds->CanModify()) << ds->CannotModifyReason().toStdString();
    ASSERT_NE(Field(Name()), nullptr);

    ds->Next();
    ASSERT_EQ(Field(Name())->AsString(), u"k2"_s);
    ds->Edit();
    Field(u"v"_s)->SetAsInteger(20);
    ds->Post();
    ds->Edit();
    Field(Name())->SetAsString(u"k2b"_s);
    ds->Post();
    EXPECT_EQ(Shell(u"select %1, v from k order by %1;"_s.arg(N())), u"k1|1\nk2b|20\nk3|3\n"_s);

    ds->Append();
    Field(Name())->SetAsString(u"k4"_s);
    Field(u"v"_s)->SetAsInteger(4);
    ds->Post();
    EXPECT_EQ(Shell(u"select %1, v from k order by %1;"_s.arg(N())), u"k1|1\nk2b|20\nk3|3\nk4|4\n"_s);

    ds->First();
    ASSERT_EQ(Field(Name())->AsString(), u"k1"_s);
    ds->Delete();
    EXPECT_EQ(Shell(u"select %1 from k order by %1;"_s.arg(N())), u"k2b\nk3\nk4\n"_s);
}

// The count thread opens a connection of its own and attaches the user's schemas by
// name: the schema of the hostile name must be the file it names. The user's
// connection holds one more row, not yet committed: a count that failed on the thread
// and was redone there would show it.
TEST_P(SQLDataSetHostileNames, BackgroundCountCountsTheTableOfTheNamedSchema)
{
    db->Execute(u"begin"_s);
    db->Execute(u"insert into %1.%1 values ('pending', 0)"_s.arg(N()));

    Open(u"select * from %1.%1"_s.arg(N()), true);
    EXPECT_FALSE(ds->ValidRecordCount());
    ASSERT_TRUE(ds->CountStarted());
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return ds->CountSettled(); }, 120000));
    ASSERT_TRUE(ds->ValidRecordCount());
    EXPECT_EQ(QString::number(ds->LastRecNo()) + u'\n', Shell(u"select count(*) from %1;"_s.arg(N())));
    ds.reset();
    db->Execute(u"rollback"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SQLDataSetHostileNames,
    ::testing::Values(THostileNameCase{"Bracketed", u"[x]"_s}, THostileNameCase{"DoubleQuoted", u"\"q\""_s},
                      THostileNameCase{"ClosingBracketInside", u"a]b"_s},
                      THostileNameCase{"DoubleQuoteInside", u"a\"b"_s},
                      THostileNameCase{"Blank", u" "_s}, THostileNameCase{"BlanksAround", u" a b "_s},
                      THostileNameCase{"LineBreak", u"a\nb"_s}, THostileNameCase{"Equals", u"a=b"_s},
                      THostileNameCase{"BacktickQuoted", u"`t`"_s},
                      THostileNameCase{"BacktickInside", u"a`b"_s}),
    [](const auto &info) { return std::string(info.param.Label); });

} // namespace
