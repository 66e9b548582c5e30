// Editable results of the SQL dataset: which table and key a result gets, the hidden
// rowid columns a plain select of one table is given, and writing rows back. The shell
// makes the files and judges the rows before and after.
#include "DatabaseTestSupport.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

QString EditingShell(const QString &File, const QString &SQL, bool Header = false)
{
    QStringList arguments;
    if (Header)
        arguments.append(u"-header"_s);
    arguments << File << SQL;
    const auto run = DriverTestSupport::RunShell(arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output;
}

const QString &EditingAnalysisFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(u"analysis.db"_s);
        const auto run = Cli(path, u"create table t(a, b);"
                                   "insert into t values (1, 'one'), (2, 'two'), (null, 'three');"
                                   "create table k(id integer primary key, name text);"
                                   "insert into k values (7, 'seven');"
                                   "create table allaliases(rowid, _rowid_, oid);"
                                   "create table w(a, b, primary key (a, b)) without rowid;"
                                   "insert into w values (1, 2);"
                                   "create table u(k, x);"
                                   "create view v as select a, b from t;"
                                   "create view vx as select a + 1 as n, b from t;"
                                   "create table s(id integer primary key autoincrement, x);"
                                   "insert into s(x) values ('x');"_s);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }();
    return file;
}

// The analysis the open runs on a statement, without the open around it.
class TEditingAnalysisProbe : public TDLSQLDataSet
{
public:
    bool RefuseRewrite = false;

    // The statement the dataset would open.
    QString Analyse(QString SQL)
    {
        FFieldInfoRecs.clear();
        FTableInfoRecs.clear();
        if (Database()->IsSimpleSelect(SQL)) {
            try {
                AddHiddenKeyColumns(SQL);
            } catch (const System::Exception &) {
                FFieldInfoRecs.clear();
                FTableInfoRecs.clear();
            }
        }
        AnalyseKeys();
        return SQL;
    }
    bool Editable() const { return FCanModify; }
    QStringList HiddenNames() const
    {
        QStringList names;
        for (const TFieldInfoRec &field : FFieldInfoRecs) {
            if (field.Hidden)
                names.append(field.FinalName);
        }
        return names;
    }

protected:
    bool AcceptsRewrittenSelect(const QString &SQL) override
    {
        return !RefuseRewrite && TDLSQLDataSet::AcceptsRewrittenSelect(SQL);
    }
};

enum TEditingReason { erNone, erNoSingleTable, erNoKey, erSystemTable };

QString EditingReasonText(TEditingReason Reason)
{
    switch (Reason) {
    case erNone:
        return {};
    case erNoSingleTable:
        return u"The result draws on more than one table, so there is no single row to update."_s;
    case erNoKey:
        return u"The rows cannot be told apart, so there is no way to say which one to update."_s;
    case erSystemTable:
        return u"This is a table SQLite maintains itself."_s;
    }
    return {};
}

struct TEditingKeysCase
{
    const char *Name;
    const char *SQL;
    bool RefuseRewrite;
    const char *Hidden;      // FinalNames of the hidden records, joined by ","
    const char *Keys;        // KeyFieldNames/OriginKeyFieldNames
    const char *Table;       // the internal table name
    TEditingReason Reason;
};

class SQLDataSetEditingKeys : public ::testing::TestWithParam<TEditingKeysCase>
{};

TEST_P(SQLDataSetEditingKeys, TableKeyAndReason)
{
    const TEditingKeysCase &c = GetParam();
    auto db = NewConnection(EditingAnalysisFixture());
    db->Open();
    db->Attach(EditingAnalysisFixture(), u"my db"_s, {});
    TEditingAnalysisProbe probe;
    probe.SetDatabase(db.get());
    probe.RefuseRewrite = c.RefuseRewrite;
    const QString sql = QString::fromLatin1(c.SQL);
    const QString opened = probe.Analyse(sql);

    EXPECT_EQ(probe.HiddenNames().join(u','), QString::fromLatin1(c.Hidden));
    EXPECT_EQ(probe.KeyFieldNames() + u'/' + probe.OriginKeyFieldNames(),
              QString::fromLatin1(c.Keys));
    EXPECT_EQ(probe.InternalTableName(), QString::fromLatin1(c.Table));
    EXPECT_EQ(probe.CannotModifyReason(), EditingReasonText(c.Reason));
    EXPECT_EQ(probe.Editable(), c.Reason == erNone);
    if (probe.HiddenNames().isEmpty()) {
        EXPECT_EQ(opened, sql) << "a statement without hidden columns is opened as written";
    }
    // Every key names a field of the result, and every origin key a column of the table.
    QStringList fields;
    for (const TFieldInfoRec &field : probe.FieldInfoRecs())
        fields.append(field.FinalName);
    for (const QString &key : probe.KeyFieldNames().split(u';', Qt::SkipEmptyParts))
        EXPECT_TRUE(fields.contains(Data::DequoteIdentifier(key))) << key.toStdString();
    if (probe.TableInfoRecs().size() == 1) {
        const TTableInfoRec &table = probe.TableInfoRecs().first();
        QStringList columns
            = EditingShell(EditingAnalysisFixture(),
                           u"attach '%1' as [my db]; select name from pragma_table_info('%2', '%3');"_s
                               .arg(EditingAnalysisFixture(), Data::DequoteIdentifier(table.TableName),
                                    Data::DequoteIdentifier(table.DatabaseName.isEmpty()
                                                                ? u"main"_s
                                                                : table.DatabaseName)))
                  .split(u'\n', Qt::SkipEmptyParts);
        columns.append(u"rowid"_s);
        for (const QString &key : probe.OriginKeyFieldNames().split(u';', Qt::SkipEmptyParts))
            EXPECT_TRUE(columns.contains(Data::DequoteIdentifier(key))) << key.toStdString();
    }
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SQLDataSetEditingKeys,
    ::testing::Values(
        TEditingKeysCase{"star", "select * from t", false, "stelvane._t_rowid_0",
                         "stelvane._t_rowid_0/rowid", "t", erNone},
        TEditingKeysCase{"selected_rowid", "select rowid, * from t", false, "", "rowid/rowid",
                         "t", erNone},
        TEditingKeysCase{"one_column_aliased_table", "select x.b from t x", false,
                         "stelvane._t_rowid_0", "stelvane._t_rowid_0/rowid", "t", erNone},
        TEditingKeysCase{"quoted_schema", "select * from [my db].t", false,
                         "stelvane.mydb_t_rowid_0", "stelvane.mydb_t_rowid_0/rowid",
                         "[my db].t", erNone},
        TEditingKeysCase{"integer_key_still_gets_rowid", "select * from k", false,
                         "stelvane._k_rowid_0", "stelvane._k_rowid_0/rowid", "k", erNone},
        TEditingKeysCase{"without_rowid", "select * from w", false, "", "[a];[b]/[a];[b]", "w",
                         erNone},
        TEditingKeysCase{"every_rowid_name_taken", "select * from allaliases", false, "", "/",
                         "allaliases", erNoKey},
        TEditingKeysCase{"join", "select a, k from t join u on a = k", false, "", "/", "",
                         erNoSingleTable},
        TEditingKeysCase{"two_tables", "select * from t, u", false, "", "/", "",
                         erNoSingleTable},
        TEditingKeysCase{"expression", "select a + 1 from t", false, "", "/", "",
                         erNoSingleTable},
        TEditingKeysCase{"sqlite_sequence", "select * from sqlite_sequence", false,
                         "stelvane._sqlite_sequence_rowid_0",
                         "stelvane._sqlite_sequence_rowid_0/rowid", "sqlite_sequence",
                         erSystemTable},
        TEditingKeysCase{"view_of_plain_columns", "select * from v", false, "", "[a];[b]/[a];[b]",
                         "v", erNone},
        TEditingKeysCase{"view_qualified_and_twice", "select v.a, a from v", false, "",
                         "[a];[a_1]/[a];[a]", "v", erNone},
        // A row is found by the view's own columns, whatever the result calls them.
        TEditingKeysCase{"view_columns_renamed", "select a as b, b as a from v", false, "",
                         "[b];[a]/[a];[b]", "v", erNone},
        // Refused, the statement is keyed as it was written, or not at all.
        TEditingKeysCase{"refused_integer_key", "select * from k", true, "", "[id]/[id]", "k",
                         erNone},
        TEditingKeysCase{"refused_no_key", "select * from t", true, "", "/", "t", erNoKey}),
    [](const auto &info) { return std::string(info.param.Name); });

// The rewritten select shows the table's own rows, each beside its rowid under the
// hidden column's name.
TEST(SQLDataSetEditingHidden, RewrittenSelectShowsEachRowWithItsRowid)
{
    const QString file = EditingAnalysisFixture();
    auto db = NewConnection(file);
    db->Open();
    TEditingAnalysisProbe probe;
    probe.SetDatabase(db.get());
    const struct
    {
        const char *SQL;
        const char *Same; // the same rows, by the shell
    } cases[] = {
        {"select * from t", "select a, b, rowid as [stelvane._t_rowid_0] from t"},
        {"select b from t x where x.a > 1 order by b",
         "select b, rowid as [stelvane._t_rowid_0] from t where a > 1 order by b"},
        {"  select b, a from t;  ", "select b, a, rowid as [stelvane._t_rowid_0] from t"},
    };
    for (const auto &c : cases) {
        const QString opened = probe.Analyse(QString::fromLatin1(c.SQL));
        EXPECT_NE(opened, QString::fromLatin1(c.SQL).trimmed());
        EXPECT_EQ(EditingShell(file, opened + u';', true),
                  EditingShell(file, QString::fromLatin1(c.Same) + u';', true))
            << opened.toStdString();
    }
}

// Fields made before opening choose the columns; the hidden key gets a field of its own.
TEST(SQLDataSetEditingHidden, FieldsMadeBeforeOpeningGetTheHiddenKeyField)
{
    const QString file = EditingAnalysisFixture();
    auto db = NewConnection(file);
    db->Open();
    TEditingAnalysisProbe probe;
    probe.SetDatabase(db.get());
    auto *b = new System::TWideStringField(&probe);
    b->SetFieldName(u"b"_s);
    b->SetDataSet(&probe);
    const QString opened = probe.Analyse(u"select * from t"_s);
    EXPECT_EQ(EditingShell(file, opened + u';', true),
              EditingShell(file, u"select b, rowid as [stelvane._t_rowid_0] from t;"_s, true));
    System::TField *hidden = probe.FindField(u"stelvane._t_rowid_0"_s);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->DataType(), System::ftLargeint);
    EXPECT_FALSE(hidden->Visible());
    EXPECT_TRUE(hidden->ReadOnly());
    EXPECT_EQ(hidden->Origin(), u"[t].[rowid]");
    EXPECT_EQ(probe.KeyFieldNames(), u"stelvane._t_rowid_0");

    // A second analysis finds the field there and makes no other.
    probe.Analyse(u"select * from t"_s);
    EXPECT_EQ(probe.FieldCount(), 2);
}

TEST(SQLDataSetEditingHidden, KeepIdentifierCharsDropsWhatAnIdentifierCannotHold)
{
    EXPECT_EQ(KeepIdentifierChars(u"\"my db\".[t-1]_x"_s), u"mydbt1_x");
    EXPECT_EQ(KeepIdentifierChars(u"Zähler`€"_s), u"Zähler€");
    EXPECT_EQ(KeepIdentifierChars(QString()), QString());
}

} // namespace
