// What kind of table a name denotes (virtual, shadow, WITHOUT ROWID, STRICT), judged by
// SQLite's own "pragma table_list" run in Debian's shell on the same file, on the
// bundled library with and without that pragma and on SQLite 3.34, which lacks it.
#include "DatabaseTestSupport.h"

#include "Data/QuoteTools.h"

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

// Every module whose shadow tables the name rules know, a CHECK text holding USING in
// a table whose name holds "virtual", a WITHOUT ROWID table, and an FTS5 table whose
// name needs quotes.
const char *const TableKindsFixtureSQL
    = "create virtual table docs using fts5(body);"
      "create virtual table notes using fts4(body);"
      "create virtual table old3 using fts3(body);"
      "create virtual table box using rtree_i32(id, x0, x1);"
      "create virtual table places using rtree(id, x0, x1);"
      "create table virtual_checks(a check (a <> 'USING'));"
      "create table pairs(a primary key, b) without rowid;"
      "create table plain(a);"
      "create view docs_view as select * from plain;"
      "create virtual table \"my docs\" using fts5(body);";

// The members stand in the column order of the oracle's select, because rows are built from the
// split fields by position.
struct TTableKindsRow
{
    QString Name;
    QString Type;
    bool WithoutRowID = false;
    bool Strict = false;
};

// Asks the shell and cuts its output into rows: a line "pairs|table|1|0" becomes name pairs, type
// table, WITHOUT ROWID true, STRICT false. The split relies on names holding neither "|" nor a
// line break. A failing shell is recorded as a test failure but doesn't stop the caller, which may
// then get an empty list.
QList<TTableKindsRow> TableKindsOracle(const QString &File)
{
    const auto run = Cli(File, QStringLiteral("select name, type, wr, strict from pragma_table_list "
                                              "where schema = 'main';"));
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    QList<TTableKindsRow> rows;
    for (const QString &line : run.Output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'|');
        rows.append({fields[0], fields[1], fields[2] == u"1", fields[3] == u"1"});
    }
    return rows;
}

// The first call builds the file, and later calls return the same path, so the tests share one
// database and must leave its schema alone. The static folder keeps the file in place until the
// program ends.
const QString &TableKindsFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("kinds.db"));
        const auto run = Cli(path, QString::fromLatin1(TableKindsFixtureSQL));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }();
    return file;
}

enum class TTableKindsMode { TableList, NameRules, OldLibrary };

struct TTableKindsCase
{
    const char *Name;
    TTableKindsMode Mode;
};

class DatabaseTableKinds : public ::testing::TestWithParam<TTableKindsCase>
{
protected:
    void SetUp() override
    {
        const TTableKindsMode mode = GetParam().Mode;
        db = NewConnection(TableKindsFixture(), mode == TTableKindsMode::OldLibrary
                                                    ? TLibrary::Old
                                                    : TLibrary::Bundled);
        db->Open();
        if (mode == TTableKindsMode::NameRules)
            db->SetSupportsTableList(false);
    }

    bool UsesTableList() const { return GetParam().Mode == TTableKindsMode::TableList; }

    std::unique_ptr<TDLSQLiteDatabase> db;
};

} // namespace

TEST_P(DatabaseTableKinds, EveryTableOfTheFileIsJudgedAsSQLiteJudgesIt)
{
    EXPECT_EQ(db->SupportsTableList(), UsesTableList());
    const QList<TTableKindsRow> rows = TableKindsOracle(TableKindsFixture());
    // The fixture's script names only ten tables and views, so a count above 20 needs the shadow
    // tables in the list as well. Stopping here keeps the loop from passing on an empty or short
    // answer.
    ASSERT_GT(rows.size(), 20);
    for (const TTableKindsRow &row : rows) {
        // The connection takes names as they'd be written in SQL, while the oracle gives them
        // bare, so a name such as my docs_data has to be quoted first.
        const QString name = Jorv::Data::QuoteIdentifierIfNeeded(row.Name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(db->IsVirtualTable(name), row.Type == u"virtual");
        EXPECT_EQ(db->IsWithoutRowID(name), row.WithoutRowID);
        // Shadow tables count as made by CREATE TABLE, views and virtual tables don't. SQLite's
        // own schema table also has the type "table", so the sqlite_ prefix has to rule it out.
        EXPECT_EQ(db->IsCreateTable(name),
                  (row.Type == u"table" || row.Type == u"shadow") && !row.Name.startsWith(u"sqlite_"));
        // The name rules take names as written: a quoted one is never a shadow table.
        const bool shadow = row.Type == u"shadow" && (UsesTableList() || name == row.Name);
        EXPECT_EQ(db->IsShadowTable(name), shadow);
        // The schema prefix goes outside the quotes and must not change the answer.
        EXPECT_EQ(db->IsShadowTable(QStringLiteral("main.") + name), shadow);
        EXPECT_EQ(db->CanModifyTable(name), !shadow && !row.Name.startsWith(u"sqlite_"));
    }
}

TEST_P(DatabaseTableKinds, NameRulesWantTheModuleThatKeepsTheSuffix)
{
    struct TSuffixCase
    {
        const char *Name;
        bool Shadow;
    };
    // None of these tables exists; only the rules answer.
    const TSuffixCase cases[] = {
        {"docs_segdir", false}, // fts3 and fts4 only
        {"old3_stat", false},   // fts4 only
        {"old3_docsize", false},
        {"notes_config", false}, // fts5 only
        {"places_data", false},
        {"plain_content", false}, // not virtual
        {"docs_view_content", false},
        {"nosuch_node", false},
        {"DOCS_SEGDIR", false},
    };
    db->SetSupportsTableList(false);
    for (const TSuffixCase &c : cases)
        EXPECT_EQ(db->IsShadowTable(QString::fromLatin1(c.Name)), c.Shadow) << c.Name;
    // Existing ones, in the other spellings the rules meet.
    EXPECT_TRUE(db->IsFtsShadowTable(QStringLiteral("NOTES_SEGDIR")));
    EXPECT_TRUE(db->IsRtreeShadowTable(QStringLiteral("main.box_parent")));
    // docs_data is a real shadow table, but the brackets stay part of the name and hide it.
    EXPECT_FALSE(db->IsFtsShadowTable(QStringLiteral("[docs_data]")));
    // The same table without brackets: its base is fts5, so the R-tree check must refuse it.
    EXPECT_FALSE(db->IsRtreeShadowTable(QStringLiteral("docs_data")));
}

TEST_P(DatabaseTableKinds, ModulesAsWritten)
{
    QString module;
    EXPECT_TRUE(db->IsVirtualTable(QStringLiteral("box"), module));
    EXPECT_EQ(module, QStringLiteral("rtree_i32"));
    EXPECT_FALSE(db->IsVirtualTable(QStringLiteral("virtual_checks"), module));
    // module still held rtree_i32 from the call before, so this shows that a negative answer
    // clears it.
    EXPECT_EQ(module, QString());
    EXPECT_TRUE(db->IsVirtualTable(QStringLiteral("[my docs]"), module));
    EXPECT_EQ(module, QStringLiteral("fts5"));
    for (const char *fts : {"docs", "notes", "old3", "\"my docs\""})
        EXPECT_TRUE(db->IsFtsVirtualTable(QString::fromLatin1(fts))) << fts;
    for (const char *other : {"places", "plain", "docs_view", "nosuch"})
        EXPECT_FALSE(db->IsFtsVirtualTable(QString::fromLatin1(other))) << other;
}

// The last argument turns each mode's name into the test's suffix, as in
// ModulesAsWritten/NameRules. GoogleTest needs these names unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Libraries, DatabaseTableKinds,
                         ::testing::Values(TTableKindsCase{"TableList", TTableKindsMode::TableList},
                                           TTableKindsCase{"NameRules", TTableKindsMode::NameRules},
                                           TTableKindsCase{"OldLibrary", TTableKindsMode::OldLibrary}),
                         [](const auto &info) { return std::string(info.param.Name); });

namespace {

// Receives the statements the connection prepares.
class TableKindsPrepareLog : public QObject
{
public:
    void Prepared(QObject *, const QString &SQL) { Texts.append(SQL); }
    QStringList Texts;
};

} // namespace

// The STRICT tables live in a file of their own, since SQLite 3.34 also opens the shared fixture
// and couldn't read a schema that holds them.
TEST(DatabaseTableKindsStrict, StrictAndWithoutRowIDAsSQLiteSeesThem)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("strict.db"));
    ASSERT_EQ(Cli(file, QStringLiteral("create table s(a int) strict;"
                                       "create table sw(a int primary key) strict, without rowid;"
                                       "create table loose(a int);"
                                       "create view strict_view as select 1;"))
                  .ExitCode,
              0);
    auto db = NewConnection(file);
    db->Open();
    for (const TTableKindsRow &row : TableKindsOracle(file)) {
        EXPECT_EQ(db->IsStrict(row.Name), row.Strict) << row.Name.toStdString();
        EXPECT_EQ(db->IsWithoutRowID(row.Name), row.WithoutRowID) << row.Name.toStdString();
    }
    // A view and an unknown name must both give a plain false, not an error.
    for (const char *notATable : {"strict_view", "nosuch"}) {
        EXPECT_FALSE(db->IsStrict(QString::fromLatin1(notATable)));
        EXPECT_FALSE(db->IsWithoutRowID(QString::fromLatin1(notATable)));
        EXPECT_FALSE(db->IsCreateTable(QString::fromLatin1(notATable)));
    }
}

TEST(DatabaseTableKindsStrict, TableListSwitchedOffAsksNothing)
{
    auto db = NewConnection(TableKindsFixture());
    db->Open();
    QStringList shadow;
    ASSERT_TRUE(db->GetShadowTableNames(QString(), shadow));
    // Names come back bare, without the quotes SQL would need, and the virtual table itself isn't
    // among them.
    EXPECT_TRUE(shadow.contains(QStringLiteral("my docs_data")));
    EXPECT_FALSE(shadow.contains(QStringLiteral("docs")));

    TableKindsPrepareLog log;
    // The log is attached only after the first listing, whose statements would otherwise be
    // counted.
    db->SetBeforePrepare(TSQLEvent(&log, &TableKindsPrepareLog::Prepared));
    db->SetSupportsTableList(false);
    // Emptied first, so that the check below shows the refused call added nothing.
    shadow.clear();
    EXPECT_FALSE(db->GetShadowTableNames(QStringLiteral("main"), shadow));
    EXPECT_TRUE(shadow.isEmpty());
    EXPECT_TRUE(log.Texts.isEmpty()) << log.Texts.join(u'\n').toStdString();
}
