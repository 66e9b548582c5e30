// The dataset base walking the rows of tables made by the sqlite3 shell, read through
// the connection's record set: the rows it yields must be exactly those the shell
// prints for the same table.

#include "DatabaseTestSupport.h"
#include "Data/RecordSet.h"
#include "System/PlatformTestDataSet.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>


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

// The table's rows as the connection's record set hands them out: every value as
// SQLite's text of it, NULL as the empty text (which the shell prints for it too).
TTestRowsDataSet *platformRowsOf(const QString &file)
{
    auto db = DatabaseTestSupport::NewConnection(file);
    db->Open();
    const std::shared_ptr<Jorv::Data::IRecordSet> recordSet
        = db->GetRecordSet(QStringLiteral("select * from t"));
    QList<TTestColumn> columns;
    for (const QString &name : recordSet->Names())
        columns.append({name, ftWideString, 200});
    QList<QList<Variant>> rows;
    for (const QStringList &rec : recordSet->Recs()) {
        QList<Variant> row;
        for (const QString &value : rec)
            row.append(Variant(value));
        rows.append(row);
    }
    return new TTestRowsDataSet(columns, rows);
}

// A record as the shell's list mode writes it: NULL as nothing.
QString platformRowsLine(TDataSet &dataSet)
{
    QStringList cells;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *field = dataSet.Fields()[i];
        cells << (field->IsNull() ? QString() : field->AsString());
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
