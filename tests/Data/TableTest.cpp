// The table dataset: the tables it creates, empties and drops, judged by what SQLite
// itself reports of the file in Debian's shell, and the rows it selects, judged by the
// same select run in the shell.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/Table.h"

#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;

namespace {

QString TableCliOutput(const QString &File, const QString &SQL)
{
    const auto run = Cli(File, SQL);
    EXPECT_EQ(run.ExitCode, 0) << SQL.toStdString() << ": " << run.Errors.toStdString();
    return run.Output.trimmed();
}

// name|type|notnull|pk of each column as SQLite reads the table's DDL.
QString TableCliColumns(const QString &File, const QString &Table)
{
    return TableCliOutput(File, QStringLiteral("select name, type, \"notnull\", pk from "
                                               "pragma_table_info('%1');")
                                    .arg(Table))
        .replace(u'\n', u' ');
}

// A field definition of each kind of type the table can create a column for, a rowid
// definition that no field backs (so no column), a primary key and an index with a
// case-insensitive and a descending column.
void TableAddDefs(TDLTable &Table)
{
    TFieldDefs &defs = Table.FieldDefs();
    defs.Add(QStringLiteral("rowid"), ftLargeint);
    defs.Add(QStringLiteral("id"), ftInteger, 0, true);
    defs.Add(QStringLiteral("flag"), ftBoolean);
    defs.Add(QStringLiteral("amount"), ftCurrency);
    defs.Add(QStringLiteral("ratio"), ftFloat);
    defs.Add(QStringLiteral("born"), ftDateTime);
    defs.Add(QStringLiteral("title"), ftWideString, 40);
    defs.Add(QStringLiteral("notes"), ftWideMemo);
    defs.Add(QStringLiteral("data"), ftBlob);
    defs.Add(QStringLiteral("uid"), ftGuid);
    defs.Add(QStringLiteral("anything"), ftVariant);
    TIndexDefs &indexes = Table.IndexDefs();
    indexes.Add(QString(), QStringLiteral("id"), ixPrimary | ixUnique);
    TIndexDef *byTitle = indexes.Add(QStringLiteral("by_title"), QStringLiteral("title;ratio"), {});
    byTitle->SetCaseInsFields(QStringLiteral("title"));
    byTitle->SetDescFields(QStringLiteral("ratio"));
}
} // namespace

struct TTableCreateCase
{
    const char *Name;
    TDLColumnTypeStyle Style;
    const char *Columns; // as TableCliColumns gives them
    bool Strict;
};

class TableCreate : public ::testing::TestWithParam<TTableCreateCase>
{
};

TEST_P(TableCreate, WritesTheColumnTypesAndIndexesSQLiteReadsBack)
{
    const TTableCreateCase &c = GetParam();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("t.db"));
    TableCliOutput(file, QStringLiteral("pragma user_version = 1;"));
    auto db = NewConnection(file);
    db->Open();
    TDLTable table;
    table.SetDatabase(db.get());
    table.SetTableName(QStringLiteral("x"));
    table.SetColumnTypeStyle(c.Style);
    TableAddDefs(table);
    table.CreateTable();
    db->Close();

    const QString schema = TableCliOutput(file, QStringLiteral(".schema x"));
    EXPECT_EQ(TableCliColumns(file, QStringLiteral("x")), QString::fromLatin1(c.Columns)) << schema.toStdString();
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select strict from pragma_table_list where name = 'x';")),
              c.Strict ? u"1" : u"0")
        << schema.toStdString();
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select name, desc, coll from "
                                                  "pragma_index_xinfo('by_title') where key;"))
                  .replace(u'\n', u' '),
              u"title|0|NOCASE ratio|1|BINARY")
        << schema.toStdString();
    const auto wrongType = Cli(file, QStringLiteral("insert into x(id, ratio) values (1, 'abc');"));
    if (c.Strict) {
        EXPECT_NE(wrongType.ExitCode, 0);
        EXPECT_TRUE(wrongType.Errors.contains(u"cannot store TEXT value in REAL column"))
            << wrongType.Errors.toStdString();
    } else {
        EXPECT_EQ(wrongType.ExitCode, 0) << wrongType.Errors.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, TableCreate,
    ::testing::Values(
        TTableCreateCase{"StrictTable", ctsStrictTable,
                         "id|INTEGER|1|1 flag|INTEGER|0|0 amount|REAL|0|0 ratio|REAL|0|0 "
                         "born|TEXT|0|0 title|TEXT|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|BLOB|0|0 anything|ANY|0|0",
                         true},
        TTableCreateCase{"StrictTypesLeaveAnyUntyped", ctsStrictTypes,
                         "id|INTEGER|1|1 flag|INTEGER|0|0 amount|REAL|0|0 ratio|REAL|0|0 "
                         "born|TEXT|0|0 title|TEXT|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|BLOB|0|0 anything||0|0",
                         false},
        TTableCreateCase{"Descriptive", ctsDescriptive,
                         "id|INTEGER|1|1 flag|BOOLEAN|0|0 amount|CURRENCY|0|0 ratio|REAL|0|0 "
                         "born|DATETIME|0|0 title|TEXT|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|GUID|0|0 anything|TEXT|0|0",
                         false},
        TTableCreateCase{"DescriptiveSized", ctsDescriptiveSized,
                         "id|INTEGER|1|1 flag|BOOLEAN|0|0 amount|CURRENCY|0|0 ratio|FLOAT|0|0 "
                         "born|DATETIME|0|0 title|TEXT(40)|0|0 notes|TEXT|0|0 data|BLOB|0|0 "
                         "uid|GUID|0|0 anything|TEXT|0|0",
                         false}),
    [](const auto &info) { return std::string(info.param.Name); });

// Dates and GUIDs take the STRICT type of the form the process stores them in.
TEST(TableStrictTypes, FollowTheStorageSettings)
{
    struct TSettingsCase
    {
        TTimeType TimeType;
        TNumTimeType NumTimeType;
        TGuidType GuidType;
        TSQLiteStrictType Date;
        TSQLiteStrictType Guid;
    };
    const TSettingsCase cases[] = {
        {ttTextISO8601, ntUnixTimeSec, gtText, stText, stText},
        {ttNumeric, ntJulianDay, gtTextWithBraces, stReal, stText},
        {ttNumeric, ntBorland, gtBlob, stReal, stBlob},
        {ttNumeric, ntUnixTimeMilliSec, gtBlob, stInt, stBlob},
        {ttNumeric, ntMicrosoftTicks, gtBlob, stInt, stBlob},
    };
    const TSQLiteStorageSettings saved = SQLiteStorageSettings();
    for (const TSettingsCase &c : cases) {
        SQLiteStorageSettings().TimeType = c.TimeType;
        SQLiteStorageSettings().NumTimeType = c.NumTimeType;
        SQLiteStorageSettings().GuidType = c.GuidType;
        for (const TFieldType type : {ftDate, ftTime, ftDateTime, ftTimeStamp})
            EXPECT_EQ(FieldTypeToStrictType(type), c.Date) << int(c.TimeType) << int(c.NumTimeType);
        EXPECT_EQ(FieldTypeToStrictType(ftGuid), c.Guid) << int(c.GuidType);
    }
    SQLiteStorageSettings() = saved;
}

TEST(TableStatements, EmptyAndDeleteReachTheFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("t.db"));
    TableCliOutput(file, QStringLiteral("create table [my t](a); insert into [my t] values (1), (2);"));
    auto db = NewConnection(file);
    db->Open();
    TDLTable table;
    table.SetDatabase(db.get());
    table.SetTableName(QStringLiteral("[my t]"));
    EXPECT_TRUE(table.Exists());
    table.EmptyTable();
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select count(*) from [my t];")), u"0");
    table.DeleteTable();
    EXPECT_FALSE(table.Exists());
    EXPECT_EQ(TableCliOutput(file, QStringLiteral("select count(*) from sqlite_master;")), u"0");
}
