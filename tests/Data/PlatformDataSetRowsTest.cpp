// The dataset base walking the rows of tables made by the sqlite3 shell: the rows it
// yields must be exactly those the shell prints for the same table.

#include "System/PlatformTestDataSet.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace PlatformTest;

namespace {

QString platformRowsShell(const QString &file, const QString &sql)
{
    QProcess shell;
    shell.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")), {file, sql});
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
        throw std::runtime_error("sqlite3 failed: " + shell.readAllStandardError().toStdString());
    return QString::fromUtf8(shell.readAllStandardOutput());
}

// The table's rows as Debian's libsqlite3 reads them, with one column per result column.
TTestRowsDataSet *platformRowsOf(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "select * from t", -1, &stmt, nullptr);
    QList<TTestColumn> columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const QString declared = QString::fromUtf8(sqlite3_column_decltype(stmt, i)).toLower();
        const TFieldType type = declared == u"integer" ? ftLargeint
                                : declared == u"real"  ? ftFloat
                                                       : ftWideString;
        columns.append({QString::fromUtf8(sqlite3_column_name(stmt, i)), type, 200});
    }
    QList<QList<Variant>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QList<Variant> row;
        for (int i = 0; i < columns.size(); ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL: row.append(Variant::Null()); break;
            case SQLITE_INTEGER: row.append(Variant(qint64(sqlite3_column_int64(stmt, i)))); break;
            case SQLITE_FLOAT: row.append(Variant(sqlite3_column_double(stmt, i))); break;
            default:
                row.append(Variant(QString::fromUtf16(
                    static_cast<const char16_t *>(sqlite3_column_text16(stmt, i)),
                    sqlite3_column_bytes16(stmt, i) / 2)));
            }
        }
        rows.append(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return new TTestRowsDataSet(columns, rows);
}

// A record as the shell's list mode writes it: NULL as nothing, reals in SQLite's own
// "%!.15g" form (so 3.0 and 1.0e+300), which its printf gives us.
QString platformRowsLine(TDataSet &dataSet)
{
    QStringList cells;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *field = dataSet.Fields()[i];
        if (field->IsNull())
            cells << QString();
        else if (field->DataType() == ftFloat) {
            char *text = sqlite3_mprintf("%!.15g", field->AsFloat());
            cells << QString::fromUtf8(text);
            sqlite3_free(text);
        }
        else
            cells << field->AsString();
    }
    return cells.join(u'|');
}

struct TPlatformRowsCase
{
    const char *Name;
    const char *Inserts;
    int Rows;
};

class PlatformDataSetRows : public testing::TestWithParam<TPlatformRowsCase>
{};

TEST_P(PlatformDataSetRows, NextWalksExactlyTheRowsTheShellPrints)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        << "the sqlite3 shell is missing: scripts/install-deps.sh installs it";
    const TPlatformRowsCase &c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.db"));
    platformRowsShell(file, QStringLiteral("create table t(id integer, name text, price real);")
                                + QString::fromUtf8(c.Inserts));
    const QString printed = platformRowsShell(file, QStringLiteral("select * from t"));

    std::unique_ptr<TTestRowsDataSet> dataSet(platformRowsOf(file));
    dataSet->Open();
    EXPECT_EQ(dataSet->RecordCount(), c.Rows);
    EXPECT_TRUE(dataSet->Bof());
    EXPECT_EQ(dataSet->Eof(), c.Rows == 0);
    QString walked;
    int recNo = 0;
    while (!dataSet->Eof()) {
        EXPECT_EQ(dataSet->RecNo(), ++recNo);
        walked += platformRowsLine(*dataSet) + u'\n';
        dataSet->Next();
    }
    EXPECT_EQ(walked, printed);
    EXPECT_EQ(dataSet->RecNo(), c.Rows) << "at the end the last row stays current";

    // Back to the start in one move, then a bookmark round trip from the middle.
    EXPECT_EQ(dataSet->MoveBy(-c.Rows), c.Rows == 0 ? 0 : 1 - c.Rows);
    EXPECT_TRUE(dataSet->Bof() || c.Rows == 1);
    if (c.Rows == 0)
        return;
    dataSet->MoveBy(c.Rows / 2);
    const QString middle = platformRowsLine(*dataSet);
    const TBookmark mark = dataSet->GetBookmark();
    dataSet->Last();
    dataSet->GotoBookmark(mark);
    EXPECT_EQ(platformRowsLine(*dataSet), middle);
    EXPECT_EQ(dataSet->RecNo(), c.Rows / 2 + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PlatformDataSetRows,
    testing::Values(
        TPlatformRowsCase{"Empty", "", 0},
        TPlatformRowsCase{"OneRow", "insert into t values (1, 'one', 2.5);", 1},
        TPlatformRowsCase{"ManyRows",
                          "insert into t values (1, 'one', 2.5), (2, NULL, 0.125), "
                          "(3, 'Grüße | pipe', NULL), (-9007199254740993, '', -1e-7), "
                          "(NULL, 'last', 1e300), (6, 'x', 3);",
                          6}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
