// The rows of later windows of the SQL dataset read as the shell reads them, whatever
// the rows of earlier windows held in the same fields: NULL after a value, short text
// after long, a number after none, a BLOB left unloaded after one held whole.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <QStringList>
#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

struct TWindowRowsMaxBlobSizeGuard
{
    int Saved = MaxBlobSize();
    ~TWindowRowsMaxBlobSizeGuard() { SetMaxBlobSize(Saved); }
};

// 1,700 rows, more than three windows; the patterns' periods share no factor with the
// window size, so every field of a record meets each kind of value after each other.
QString WindowRowsFixture(const QTemporaryDir &Folder)
{
    const QString path = Folder.filePath(u"windows.db"_s);
    const auto run = Cli(
        path, u"create table w(id integer primary key, t text, n integer, b blob);"
              "with recursive c(i) as (select 1 union all select i + 1 from c where i < 1700)"
              " insert into w select i,"
              " case i % 3 when 0 then null when 1 then printf('%.24c%d', 'x', i) else 's' || i end,"
              " case i % 5 when 0 then null when 1 then -i * 1000003 else i end,"
              " case i % 7 when 0 then null when 1 then randomblob(3000)"
              "   when 2 then zeroblob(0) else randomblob(i % 7 * 9) end"
              " from c;"_s);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return path;
}

} // namespace

TEST(SQLDataSetWindowRows, EveryWindowReadsAsTheShellWhateverTheRowsBeforeHeld)
{
    const TWindowRowsMaxBlobSizeGuard guard;
    SetMaxBlobSize(1000);
    QTemporaryDir folder;
    const QString file = WindowRowsFixture(folder);
    // Per row: the text, the number and the BLOB's length, each "-" for NULL, then
    // whether the BLOB is above the large-value threshold.
    const auto shell = Cli(file, u"select ifnull(t, '-'), ifnull(n, '-'), ifnull(length(b), '-'),"
                                 " ifnull(length(b) > 1000, 0) from w order by id;"_s);
    ASSERT_EQ(shell.ExitCode, 0) << shell.Errors.toStdString();
    const QStringList expected = shell.Output.trimmed().split(u'\n');
    ASSERT_EQ(expected.size(), 1700);

    auto db = NewConnection(file);
    db->Open();
    TDLSQLDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetSQLStr(u"select * from w"_s);
    ds.Open();
    TField *t = ds.FieldByName(u"t"_s);
    TField *n = ds.FieldByName(u"n"_s);
    TField *b = ds.FieldByName(u"b"_s);
    int row = 0;
    int deferred = 0;
    while (!ds.Eof() && row < expected.size()) {
        QByteArray held;
        ds.GetRawFieldData(b, held);
        const bool large = expected[row].endsWith(u"|1"_s);
        const QString blob = b->IsNull() ? u"-"_s : QString::number(large ? 3000 : held.size());
        // A BLOB above the threshold is left to be loaded on demand: nothing of it held.
        if (large) {
            ++deferred;
            EXPECT_TRUE(held.isEmpty()) << "row " << row + 1;
        }
        const QString actual = u"%1|%2|%3|%4"_s.arg(t->IsNull() ? u"-"_s : t->AsString(),
                                                     n->IsNull() ? u"-"_s : QString::number(n->AsLargeInt()),
                                                     blob, large ? u"1"_s : u"0"_s);
        EXPECT_EQ(actual, expected[row]) << "row " << row + 1;
        ++row;
        ds.Next();
    }
    EXPECT_EQ(row, 1700);
    EXPECT_TRUE(ds.Eof());
    EXPECT_GT(deferred, 200);
    ds.Close();
}
