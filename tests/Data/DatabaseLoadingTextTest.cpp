// Texts of a UTF-8 database reach the records of an SQL dataset as UTF-16 bytes that
// are exactly SQLite's own conversion (sqlite3_column_text16 of the same value), for
// valid UTF-8 and for bytes that are none: the shell stores them, the library judges.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

TEST(DatabaseLoadingText, EveryTextReadsAsTheLibraryConvertsIt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"texts.db"_s);
    // Valid ASCII and multi-byte text, an embedded NUL, and bytes that are no UTF-8: a
    // stray 0xFF, a lone continuation byte, an overlong "/", a surrogate written as
    // UTF-8, a character cut at the end; and one long text past any small buffer.
    ASSERT_EQ(Cli(file, u"create table u(id integer primary key, x text);"
                        "insert into u values (1, 'plain'), (2, 'é€😀'), (3, cast(x'610062' as text)),"
                        " (4, cast(x'61ff62' as text)), (5, cast(x'80' as text)),"
                        " (6, cast(x'c0af' as text)), (7, cast(x'eda080' as text)),"
                        " (8, cast(x'41e282' as text)), (9, printf('%.*c', 5000, 'é')),"
                        " (10, ''), (11, null);"_s)
                  .ExitCode,
              0);
    auto db = NewConnection(file);
    db->Open();

    QList<QByteArray> expected;
    {
        TSQLite3Driver &driver = *db->SQLite3Driver();
        sqlite3_stmt *stmt = nullptr;
        const QString sql = u"select x from u order by id"_s;
        ASSERT_EQ(driver.sqlite3_prepare16_v2(db->Handle(), sql.utf16(), -1, &stmt, nullptr), 0);
        while (driver.sqlite3_step(stmt) == SQLiteRow) {
            const auto *text = static_cast<const char *>(driver.sqlite3_column_text16(stmt, 0));
            expected.append(QByteArray(text, text ? driver.sqlite3_column_bytes16(stmt, 0) : 0));
        }
        driver.sqlite3_finalize(stmt);
    }
    ASSERT_EQ(expected.size(), 11);

    TDLSQLDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetSQLStr(u"select * from u order by id"_s);
    ds.Open();
    Jorv::System::TField *x = ds.FieldByName(u"x"_s);
    int row = 0;
    while (!ds.Eof()) {
        SCOPED_TRACE(row + 1);
        QByteArray held;
        ds.GetRawFieldData(x, held);
        ASSERT_LT(row, expected.size());
        EXPECT_EQ(held.toHex(), expected[row].toHex());
        EXPECT_EQ(x->IsNull(), row + 1 == 11);
        ++row;
        ds.Next();
    }
    EXPECT_EQ(row, 11);
}
