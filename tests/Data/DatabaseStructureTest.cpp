// The structure of a table as the connection tells it: columns, indexes with the
// primary key first, index definitions, the select of a table dataset and column name
// lists. Debian's shell makes the file and its pragmas judge the answers; an index
// list without "origin" stands in for the libraries that predate that column.
#include "DatabaseTestSupport.h"

#include "Data/RecordSet.h"
#include "System/Platform/Exception.h"

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Each table stands for one way SQLite treats keys. INTEGER PRIMARY KEY is the rowid itself and
// has no index, while INT PRIMARY KEY gets an automatic one. pair_key has a second index over its
// key columns, reversed_key orders its key unlike its columns, pairs has no rowid, and named_rowid
// hides the rowid behind a column of that name. No rows are inserted, as the tests ask about
// structure alone.
const char *const StructureFixtureSQL
    = "create table rowid_key(id INTEGER PRIMARY KEY, a TEXT UNIQUE);"
      "create table text_key(a TEXT PRIMARY KEY, b);"
      "create table pair_key(a, b, c, primary key (a, b));"
      "create index pair_key_ab on pair_key(a, b);"
      "create table int_key(id INT PRIMARY KEY, x);"
      "create table pairs(a, b, primary key (a, b)) without rowid;"
      "create table named_rowid(rowid TEXT, v);"
      "create table sums(a INTEGER, b INTEGER, total INTEGER GENERATED ALWAYS AS (a + b));"
      "create table keyless(x, y);"
      "create unique index keyless_x on keyless(x);"
      "create index keyless_y on keyless(y desc);"
      "create table reversed_key(a, b, primary key (b, a));"
      "create table typed(name VARCHAR(20) NOT NULL DEFAULT 'none', price DECIMAL(10,2), "
      "id GUID, note);"
      "create view rowid_view as select * from rowid_key;";

// The file is built on first use and then shared by all tests here, so a test that altered its
// structure would change the answers of the others. The folder must be initialised before the
// lambda uses it, and being static it lasts until the program ends.
const QString &StructureFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("structure.db"));
        const auto run = Cli(path, QString::fromLatin1(StructureFixtureSQL));
        // EXPECT is needed here because ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }();
    return file;
}

// Gives one entry for each line the shell prints, with the columns of a row separated by "|".
// Empty lines are dropped, so a row consisting of one empty value would be lost.
QStringList StructureCliRows(const QString &SQL)
{
    const auto run = Cli(StructureFixture(), SQL);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output.split(u'\n', Qt::SkipEmptyParts);
}

// A library before "origin": the same index list without that column, so that the
// key can only be told by its columns.
class TStructureOldIndexList : public TDLSQLiteDatabase
{
protected:
    // Being virtual, this replaces the list under the base class's own index methods, which then
    // have to do without "origin". The copy must keep the other columns under their own names.
    std::shared_ptr<Data::IRecordSet> ReadIndexList(const QString &DbPrefix,
                                                    const QString &Name) override
    {
        const std::shared_ptr<Data::IRecordSet> list = TDLSQLiteDatabase::ReadIndexList(DbPrefix, Name);
        std::shared_ptr<Data::IRecordSet> older = Data::NewRecordSet();
        // Maps each new column to its old position. With SQLite's seq, name, unique, origin and
        // partial, it becomes 0, 1, 2, 4, so new column 3 takes its values from old column 4.
        QList<int> kept;
        for (int column = 0; column < list->Names().size(); ++column) {
            if (list->Names()[column] != u"origin") {
                older->AddField(list->Names()[column]);
                kept.append(column);
            }
        }
        for (int row = 0; row < list->RecordCount(); ++row) {
            older->Append();
            for (int i = 0; i < kept.size(); ++i)
                older->SetValue(row, i, list->GetValue(row, kept[i]));
        }
        return older;
    }
};

enum class TStructureIndexList { WithOrigin, WithoutOrigin };

// Every call opens a fresh connection on the shared file. The driver and the file name have to be
// set before Open, which works with both.
std::unique_ptr<TDLSQLiteDatabase> StructureConnection(TStructureIndexList Kind)
{
    std::unique_ptr<TDLSQLiteDatabase> db = Kind == TStructureIndexList::WithOrigin
                                                ? std::make_unique<TDLSQLiteDatabase>()
                                                : std::make_unique<TStructureOldIndexList>();
    db->SetSQLite3Driver(&Driver(TLibrary::Bundled));
    db->SetFileName(StructureFixture());
    db->Open();
    return db;
}

// The expected texts further down show these flags as numbers: ixPrimary is 1 and ixUnique 2, so a
// key with both prints as 3.
constexpr System::TIndexOptions StructurePrimary = System::ixPrimary | System::ixUnique;
constexpr System::TIndexOptions StructureUnique = System::ixUnique;

// Comparing texts makes a failure readable and also checks the order of the entries, which matters
// because the key has to come first. The key of a rowid table has no name and shows as "/3".
QString StructureDescribe(const TIndexRecordArray &Records)
{
    QStringList items;
    for (const TIndexRecord &record : Records)
        items.append(QStringLiteral("%1/%2").arg(record.IndexName).arg(int(record.Options)));
    return items.join(u' ');
}

// Adds the columns to the form above: the rowid key becomes "(id)/3", and a named index over two
// columns "pair_key_ab(a;b)/0".
QString StructureDescribe(const System::TIndexDefs &Defs)
{
    QStringList items;
    for (int i = 0; i < Defs.Count(); ++i)
        items.append(QStringLiteral("%1(%2)/%3")
                         .arg(Defs[i]->Name(), Defs[i]->Fields())
                         .arg(int(Defs[i]->Options())));
    return items.join(u' ');
}

// Records lists the expected entries in the order GetIndexes must return them.
struct TStructureIndexCase
{
    const char *Table;
    TStructureIndexList Kind;
    TIndexRecordArray Records;
};

class DatabaseStructureIndexes : public ::testing::TestWithParam<TStructureIndexCase>
{};

TEST_P(DatabaseStructureIndexes, PutTheKeyFirstAndListEveryIndexOnce)
{
    const TStructureIndexCase &c = GetParam();
    const auto db = StructureConnection(c.Kind);
    TIndexRecordArray records;
    db->GetIndexes(QString::fromLatin1(c.Table), records);
    EXPECT_EQ(StructureDescribe(records), StructureDescribe(c.Records));

    // Every named entry is one of SQLite's indexes of the table, each once; with
    // "origin", the named key is the index SQLite marks "pk".
    QStringList names;
    // Stays empty when the key is the rowid, whose entry has no name, or when the table has no
    // key. SQLite lists no "pk" index in either case, so the comparison with sqliteKey holds there
    // too.
    QString namedKey;
    for (const TIndexRecord &record : std::as_const(records)) {
        if (!record.IndexName.isEmpty())
            names.append(record.IndexName);
        if (record.Options.testFlag(System::ixPrimary))
            namedKey = record.IndexName;
    }
    QStringList sqliteNames;
    QString sqliteKey;
    for (const QString &line : StructureCliRows(
             QStringLiteral("select name, origin from pragma_index_list('%1');").arg(c.Table))) {
        sqliteNames.append(line.section(u'|', 0, 0));
        if (line.section(u'|', 1) == u"pk")
            sqliteKey = line.section(u'|', 0, 0);
    }
    // GetIndexes moves the key to the front while the shell gives SQLite's order, so both lists
    // are sorted first. Since duplicates survive sorting, an index listed twice would still fail
    // the comparison.
    names.sort();
    sqliteNames.sort();
    EXPECT_EQ(names, sqliteNames);
    // Without "origin" the choice rests on the columns and may differ from SQLite's own: for
    // pair_key it falls on pair_key_ab, while SQLite marks the automatic index.
    if (c.Kind == TStructureIndexList::WithOrigin) {
        EXPECT_EQ(namedKey, sqliteKey);
    }
}

// The rowid key is expected as a nameless first entry, since no index exists for it. A table that
// does not exist gives an empty list rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Tables, DatabaseStructureIndexes,
    ::testing::Values(
        TStructureIndexCase{"rowid_key", TStructureIndexList::WithOrigin,
                            {{QString(), StructurePrimary},
                             {QStringLiteral("sqlite_autoindex_rowid_key_1"), StructureUnique}}},
        TStructureIndexCase{"text_key", TStructureIndexList::WithOrigin,
                            {{QStringLiteral("sqlite_autoindex_text_key_1"), StructurePrimary}}},
        TStructureIndexCase{"pair_key", TStructureIndexList::WithOrigin,
                            {{QStringLiteral("sqlite_autoindex_pair_key_1"), StructurePrimary},
                             {QStringLiteral("pair_key_ab"), {}}}},
        // Both indexes cover the key columns: the first in SQLite's order takes the key.
        TStructureIndexCase{"pair_key", TStructureIndexList::WithoutOrigin,
                            {{QStringLiteral("pair_key_ab"), StructurePrimary},
                             {QStringLiteral("sqlite_autoindex_pair_key_1"), StructureUnique}}},
        TStructureIndexCase{"int_key", TStructureIndexList::WithOrigin,
                            {{QStringLiteral("sqlite_autoindex_int_key_1"), StructurePrimary}}},
        TStructureIndexCase{"int_key", TStructureIndexList::WithoutOrigin,
                            {{QStringLiteral("sqlite_autoindex_int_key_1"), StructurePrimary}}},
        TStructureIndexCase{"pairs", TStructureIndexList::WithoutOrigin,
                            {{QStringLiteral("sqlite_autoindex_pairs_1"), StructurePrimary}}},
        TStructureIndexCase{"keyless", TStructureIndexList::WithOrigin,
                            {{QStringLiteral("keyless_x"), StructureUnique},
                             {QStringLiteral("keyless_y"), {}}}},
        TStructureIndexCase{"missing", TStructureIndexList::WithOrigin, {}}),
    [](const auto &info) {
        // The suffix keeps the names unique, which GoogleTest demands: pair_key and int_key occur
        // with both kinds and become, for example, pair_key_origin and pair_key_columns.
        return std::string(info.param.Table)
               + (info.param.Kind == TStructureIndexList::WithOrigin ? "_origin" : "_columns");
    });

TEST(DatabaseStructure, IndexDefinitionsCarryTheColumnsSQLiteLists)
{
    // Unlike GetIndexes, UpdateIndexDefs does not move a named key to the front: pair_key_ab
    // precedes the automatic index even when that one is the key. The flags differ as well.
    // Without "origin", pair_key_ab prints as 1, primary but not unique, where GetIndexes gives
    // the index it picks both flags.
    struct TCase
    {
        const char *Table;
        TStructureIndexList Kind;
        const char *Expected;
    };
    // Without "origin" every index over the key columns is marked as the key.
    const TCase cases[] = {
        {"rowid_key", TStructureIndexList::WithOrigin,
         "(id)/3 sqlite_autoindex_rowid_key_1(a)/2"},
        {"pair_key", TStructureIndexList::WithOrigin,
         "pair_key_ab(a;b)/0 sqlite_autoindex_pair_key_1(a;b)/3"},
        {"pair_key", TStructureIndexList::WithoutOrigin,
         "pair_key_ab(a;b)/1 sqlite_autoindex_pair_key_1(a;b)/3"},
        {"keyless", TStructureIndexList::WithOrigin, "keyless_y(y)/0 keyless_x(x)/2"},
        {"missing", TStructureIndexList::WithOrigin, ""},
    };
    for (const TCase &c : cases) {
        const auto db = StructureConnection(c.Kind);
        System::TIndexDefs defs;
        // An entry left from earlier use must be gone afterwards, also for the missing table,
        // whose expected text is empty. So the definitions are replaced, not added to.
        defs.Add(QStringLiteral("stale"), QStringLiteral("x"), {});
        db->UpdateIndexDefs(QString::fromLatin1(c.Table), defs);
        EXPECT_EQ(StructureDescribe(defs), QString::fromLatin1(c.Expected)) << c.Table;
        for (int i = 0; i < defs.Count(); ++i) {
            if (defs[i]->Name().isEmpty())
                continue;
            const QStringList columns = StructureCliRows(
                QStringLiteral("select name from pragma_index_info('%1');").arg(defs[i]->Name()));
            EXPECT_EQ(defs[i]->Fields(), columns.join(u';')) << defs[i]->Name().toStdString();
        }
    }
}

TEST(DatabaseStructure, IndexFieldsFollowKeyPositionsOrTheIndex)
{
    const auto db = StructureConnection(TStructureIndexList::WithOrigin);
    // An empty index name asks for the primary key. The columns are appended to the list, which is
    // why "kept" stays in front in each result.
    const auto fields = [&](const char *Table, const char *Index) {
        QStringList list{QStringLiteral("kept")};
        db->GetIndexFields(QString::fromLatin1(Table), QString::fromLatin1(Index), list);
        return list.join(u',');
    };
    // The table declares a before b, but its key is (b, a). The answer follows the position in the
    // key, not the order of the columns.
    EXPECT_EQ(fields("reversed_key", ""), u"kept,b,a");
    EXPECT_EQ(fields("rowid_key", ""), u"kept,id");
    // A table without a primary key adds nothing and raises no error.
    EXPECT_EQ(fields("keyless", ""), u"kept");
    EXPECT_EQ(fields("rowid_key", "sqlite_autoindex_rowid_key_1"), u"kept,a");
    EXPECT_EQ(fields("keyless", "keyless_x"), u"kept,x");
}

TEST(DatabaseStructure, IndexNamesLeaveOutTheAutomaticIndexes)
{
    const auto db = StructureConnection(TStructureIndexList::WithOrigin);
    QStringList names;
    // The three calls collect into one list. rowid_key contributes nothing, because its one index
    // is automatic, and pair_key just the index that was created by name. The schema prefix
    // "main." is accepted. The overload filling records, tested above, does keep automatic
    // indexes, as they may carry the key.
    db->GetIndexes(QStringLiteral("keyless"), names);
    db->GetIndexes(QStringLiteral("rowid_key"), names);
    db->GetIndexes(QStringLiteral("main.pair_key"), names);
    EXPECT_EQ(names, (QStringList{u"keyless_x"_s, u"keyless_y"_s, u"pair_key_ab"_s}));
}

TEST(DatabaseStructure, FieldsAgreeWithTableInfo)
{
    const auto db = StructureConnection(TStructureIndexList::WithOrigin);
    TFieldRecordArray fields;
    db->GetFields(QStringLiteral("typed"), fields);
    // The word notnull is an SQL keyword and has to be quoted to be read as a column. Defaults are
    // compared as SQL text, so that of name keeps its quotes: 'none'.
    const QStringList info = StructureCliRows(
        QStringLiteral("select name, type, \"notnull\", ifnull(dflt_value, '') from "
                       "pragma_table_info('typed');"));
    // This has to be an ASSERT, because the loop uses one index for both lists and would run past
    // the end of a shorter info.
    ASSERT_EQ(fields.size(), info.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QStringList parts = info[i].split(u'|');
        EXPECT_EQ(fields[i].FieldName, parts[0]);
        EXPECT_EQ(fields[i].FullSQLType, parts[1]);
        EXPECT_EQ(fields[i].Required, parts[2] == u"1");
        EXPECT_EQ(fields[i].DefaultValue, parts[3]);
    }
    // The declared type is split up: VARCHAR(20) gives the bare name VARCHAR and size 20, and
    // DECIMAL(10,2) gives scale 2, while FullSQLType keeps the whole text.
    EXPECT_EQ(fields[0].SQLType, u"VARCHAR");
    EXPECT_EQ(fields[0].DataType, System::ftWideString);
    EXPECT_EQ(fields[0].Size, 20);
    EXPECT_EQ(fields[1].SQLType, u"DECIMAL");
    EXPECT_EQ(fields[1].Scale, 2);
    EXPECT_EQ(fields[2].DataType, System::ftGuid);

    // The array still holds the four columns of typed and must come back empty. A missing table is
    // thus an empty answer, but a closed connection raises an error.
    db->GetFields(QStringLiteral("missing"), fields);
    EXPECT_TRUE(fields.isEmpty());
    db->Close();
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->GetFields(QStringLiteral("typed"), fields); })
                  .Message(),
              u"Database not connected.");
}

TEST(DatabaseStructure, SelectTextsShowTheRowidFirstUnderAFreeName)
{
    const auto db = StructureConnection(TStructureIndexList::WithOrigin);
    const QStringList columns{u"a"_s};
    struct TCase
    {
        const char *Table;
        const QStringList *Fields;
        const char *Expected;
    };
    // Without a field list the select takes "*". The alias matters for rowid_key: SQLite would
    // otherwise name that result column after id, the column that is the rowid. In named_rowid the
    // name rowid belongs to a real column, so _rowid_ is used. A table without rowid, a view and
    // an unknown name get a plain select.
    const TCase cases[] = {
        {"rowid_key", nullptr, "select rowid as rowid, * from [rowid_key]"},
        {"rowid_key", &columns, "select rowid as rowid, [a] from [rowid_key]"},
        {"named_rowid", nullptr, "select _rowid_ as _rowid_, * from [named_rowid]"},
        {"pairs", nullptr, "select * from [pairs]"},
        {"rowid_view", nullptr, "select * from [rowid_view]"},
        {"missing", nullptr, "select * from [missing]"},
    };
    for (const TCase &c : cases) {
        const QString sql = db->GetSelectSQL(QString::fromLatin1(c.Table), c.Fields);
        EXPECT_EQ(sql, QString::fromLatin1(c.Expected));
        // Running the text in the shell proves that SQLite accepts it. The missing table is left
        // out, since its select is bound to fail there.
        if (QString::fromLatin1(c.Table) != u"missing") {
            const auto run = Cli(StructureFixture(), sql + u';');
            EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        }
    }
}

TEST(DatabaseStructure, ColumnNamesOfStatementsAndTables)
{
    const auto db = StructureConnection(TStructureIndexList::WithOrigin);
    QStringList list{u"stale"_s};
    // The list is replaced, and just the first statement counts: the column of "select 2" does not
    // appear. A statement without result columns, such as the delete, leaves the list empty, while
    // one that does not parse raises SQLite's error.
    db->GetFieldNamesFromSQL(QStringLiteral("select 1 as x, a from rowid_key; select 2"), list);
    EXPECT_EQ(list, (QStringList{u"x"_s, u"a"_s}));
    db->GetFieldNamesFromSQL(QStringLiteral("delete from keyless"), list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(DriverTestSupport::RaisedBy([&] {
                    db->GetFieldNamesFromSQL(QStringLiteral("select from"), list);
                }).Message().contains(u"syntax error"));

    db->GetFieldNamesFromTable(QStringLiteral("named_rowid"), list);
    EXPECT_EQ(list, (QStringList{u"rowid"_s, u"v"_s}));
    // The stored columns leave the generated one out, as table_info does.
    QStringList stored{u"kept"_s};
    // In contrast to the call on a statement's text, this one appends, so "kept" remains. The
    // fixed size of 3 (kept, a, b) backs up the comparison with the shell: with the generated
    // column total it would be 4.
    db->GetDataFieldNamesFromTable(QStringLiteral("main.sums"), stored);
    EXPECT_EQ(stored, QStringList{u"kept"_s} + StructureCliRows(
                                                  QStringLiteral("select name from pragma_table_info('sums');")));
    EXPECT_EQ(stored.size(), 3);
}

} // namespace
