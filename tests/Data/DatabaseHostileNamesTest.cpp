// Names whose own characters look like quotes, brackets, blanks, line breaks or "=":
// every schema question of the connection must mean the object so named, never the
// one its dequoted spelling names. Debian's sqlite3 shell makes the files and gives
// the answers each question is held to.
#include "DatabaseTestSupport.h"

#include "Data/QuoteTools.h"

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

struct HostileName
{
    const char *Label;
    QString Name;
};

void PrintTo(const HostileName &c, std::ostream *os)
{
    *os << c.Label;
}

// What the connection's questions take: a name as SQL, quoted as the program quotes
// raw names.
QString AsSQL(const QString &Schema, const QString &Name)
{
    return Jorv::Data::QuoteIdentifierAlways(Schema) + u'.' + Jorv::Data::QuoteIdentifierAlways(Name);
}

QStringList Dequoted(const QStringList &Names)
{
    QStringList raw;
    for (const QString &name : Names)
        raw.append(Jorv::Data::DequoteIdentifier(name));
    return raw;
}

// Each in a schema of its own name, which holds a table of that name with a column of
// that name and a trigger of that name, a WITHOUT ROWID table keyed by the column,
// one keyed by a table constraint, and a full-text table with shadow tables; main
// holds a table with an index of that name.
class DatabaseHostileNames : public ::testing::TestWithParam<HostileName>
{
protected:
    void SetUp() override
    {
        const QString n = ShellName(GetParam().Name);
        main = folder.filePath(u"main.db"_s);
        schemaFile = folder.filePath(u"schema.db"_s);
        ASSERT_EQ(Cli(main, u"create table t(v); create index %1 on t(v);"_s.arg(n)).ExitCode, 0);
        const auto made = Cli(schemaFile, QStringLiteral(
            "create table %1 (%1, v);"
            "create trigger %1 after insert on %1 begin select 1; end;"
            "create table k (%1 text primary key, v) without rowid;"
            "create table k2 (v, %1, primary key (v, %1)) without rowid;"
            "create virtual table f using fts5(%1);").arg(n));
        ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        db = NewConnection(main);
        db->Open();
        db->Execute(u"attach %1 as %2"_s.arg(ShellText(schemaFile), n));
    }

    // The shell's answer, one value per row, read through hex so that line breaks
    // in names survive.
    QStringList Shell(const QString &SQL)
    {
        const auto run = Cli(main, u"attach %1 as %2; %3"_s.arg(ShellText(schemaFile), ShellName(Name()), SQL));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        QStringList values;
        for (const QString &line : run.Output.split(u'\n', Qt::SkipEmptyParts))
            values.append(QString::fromUtf8(QByteArray::fromHex(line.trimmed().toLatin1())));
        return values;
    }

    const QString &Name() const { return GetParam().Name; }
    QString Schema() const { return ShellName(Name()); }
    QString SchemaText() const { return ShellText(Name()); }

    QTemporaryDir folder;
    QString main;
    QString schemaFile;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

TEST_P(DatabaseHostileNames, SchemaListsNameTheObjectsSQLiteHas)
{
    QStringList schemas;
    db->GetDatabaseNames(schemas);
    EXPECT_TRUE(schemas.contains(Name())) << schemas.join(u'|').toStdString();

    TDLSQLiteDatabase::TMarkedNames tables;
    db->GetTableNames(Name(), tables, false, true, false);
    QStringList tableNames;
    for (const auto &table : tables)
        tableNames.append(table.Name);
    QStringList expected = Shell(u"select hex(name) from %1.sqlite_master where type = 'table' "
                                 "and name not like 'sqlite|_%' escape '|'"_s.arg(Schema()));
    QStringList got = Dequoted(tableNames);
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);

    QStringList triggers;
    db->GetTriggerNames(Name(), triggers, false);
    EXPECT_EQ(Dequoted(triggers), QStringList{Name()});
    // The lists of one table give raw names.
    QStringList tableTriggers;
    db->GetTriggerNames(AsSQL(Name(), Name()), tableTriggers);
    EXPECT_EQ(tableTriggers, QStringList{Name()});

    QStringList indexes;
    db->GetIndexNames(u"main"_s, indexes, false, false);
    EXPECT_EQ(Dequoted(indexes), QStringList{Name()});
    QStringList tableIndexes;
    db->GetIndexNames(u"main.t"_s, tableIndexes);
    EXPECT_EQ(tableIndexes, QStringList{Name()});
}

TEST_P(DatabaseHostileNames, ShadowTablesAreThoseOfTheNamedSchema)
{
    QStringList shadow;
    ASSERT_TRUE(db->GetShadowTableNames(Name(), shadow));
    QStringList expected = Shell(u"select hex(name) from pragma_table_list where schema = %1 "
                                 "and type = 'shadow'"_s.arg(SchemaText()));
    ASSERT_FALSE(expected.isEmpty());
    shadow.sort();
    expected.sort();
    EXPECT_EQ(shadow, expected);
    EXPECT_TRUE(db->IsShadowTable(AsSQL(Name(), u"f_data"_s)));
}

TEST_P(DatabaseHostileNames, ColumnsAndKeysAreThoseSQLiteReports)
{
    const QStringList columns = Shell(u"select hex(name) from pragma_table_info(%1, %2)"_s.arg(SchemaText(), SchemaText()));
    QStringList got;
    db->GetFieldNamesFromTable(AsSQL(Name(), Name()), got);
    EXPECT_EQ(got, columns);
    got.clear();
    db->GetDataFieldNamesFromTable(Jorv::Data::QuoteIdentifierAlways(Name()),
                                   Jorv::Data::QuoteIdentifierAlways(Name()), got);
    EXPECT_EQ(got, columns);
    got.clear();
    db->GetDataFieldNamesFromTable(AsSQL(Name(), Name()), got);
    EXPECT_EQ(got, columns);

    for (const QString &table : {u"k"_s, u"k2"_s}) {
        SCOPED_TRACE(table.toStdString());
        const QStringList key = Shell(u"select hex(name) from pragma_table_info('%1', %2) where pk > 0 order by pk"_s
                                          .arg(table, SchemaText()));
        QStringList keyNames;
        Jorv::Data::SplitIdentifierList(db->GetKeyFieldNames(AsSQL(Name(), table)), keyNames, u';');
        EXPECT_EQ(keyNames, key) << db->GetKeyFieldNames(AsSQL(Name(), table)).toStdString();
        QStringList indexFields;
        db->GetIndexFields(AsSQL(Name(), table), QString(), indexFields);
        EXPECT_EQ(indexFields, key);
        EXPECT_TRUE(db->IsWithoutRowID(AsSQL(Name(), table)));
    }
    EXPECT_FALSE(db->IsWithoutRowID(AsSQL(Name(), Name())));

    QStringList indexColumns;
    db->GetIndexFields(u"main.t"_s, Name(), indexColumns);
    EXPECT_EQ(indexColumns, QStringList{u"v"_s});
}

TEST_P(DatabaseHostileNames, LookupsFindTheObjectAndItsStoredSQL)
{
    const QString table = AsSQL(Name(), Name());
    EXPECT_TRUE(db->TableExists(table));
    EXPECT_TRUE(db->ObjectExists(table));
    EXPECT_FALSE(db->ViewExists(table));
    const QStringList sql = Shell(u"select hex(sql) from %1.sqlite_master where name = %2 and type = 'table'"_s
                                      .arg(Schema(), SchemaText()));
    ASSERT_EQ(sql.size(), 1);
    EXPECT_EQ(db->GetObjectDDL(QString(), table), sql.first());
    EXPECT_FALSE(db->GetTriggerDDL(table, Jorv::Data::QuoteIdentifierAlways(Name()), false).isEmpty());
    // The dequoted spelling is another name, of nothing.
    const QString plain = Jorv::Data::DequoteIdentifier(Name());
    if (plain != Name())
        EXPECT_FALSE(db->TableExists(AsSQL(Name(), plain)));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DatabaseHostileNames,
    ::testing::Values(HostileName{"Bracketed", u"[x]"_s}, HostileName{"DoubleQuoted", u"\"q\""_s},
                      HostileName{"ClosingBracketInside", u"a]b"_s},
                      HostileName{"DoubleQuoteInside", u"a\"b"_s}, HostileName{"Blanks", u" a b "_s},
                      HostileName{"LineBreaks", u"a\r\nb\nc"_s}, HostileName{"Equals", u"a=b"_s},
                      HostileName{"BacktickQuoted", u"`t`"_s}, HostileName{"SingleQuoted", u"'s'"_s}),
    [](const auto &info) { return std::string(info.param.Label); });

} // namespace
