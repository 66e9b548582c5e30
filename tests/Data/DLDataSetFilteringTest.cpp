// The dataset's filter, its filtered count and numbering, and the key search, judged
// against the sqlite3 shell on the file the rows come from.

#include "DLDataSetFilteringTestSupport.h"
#include "DatabaseTestSupport.h"
#include "OwnThread.h"

#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace DLDataSetFilteringTest;
using DatabaseTestSupport::Cli;

namespace {

// The shell's answer to a query of one column, one value per line.
QStringList filteringCliLines(const QString &File, const QString &SQL)
{
    // Empty lines are dropped, the one after the last newline among them, so a null or empty value
    // is missing from the list. Callers that take element 0 rely on the query giving at least one
    // value.
    const auto run = Cli(File, SQL);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output.split(u'\n', Qt::SkipEmptyParts);
}

// One table of 10,000 rows made by the shell, shared by the filter tests.
class DLDataSetFilteringTable : public ::testing::Test
{
protected:
    // Runs once for each suite built on this fixture, so the parameterized suite derived from it
    // makes a database of its own. The assertion stops the suite early when the shell can't build
    // the table.
    static void SetUpTestSuite()
    {
        FilteringDir = new QTemporaryDir;
        FilteringFile = FilteringDir->filePath(QStringLiteral("t.db"));
        const auto run = Cli(FilteringFile, FilteringTableSQL(10000));
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the database file in it. The pointer is cleared
        // because it is static and the next suite sets it again.
        delete FilteringDir;
        FilteringDir = nullptr;
    }

    // The dataset comes back closed, so a test can choose its filter before or after Open. The
    // order by id gives the store the same row order as the shell queries the tests compare with.
    static std::unique_ptr<TFilteringDataSet> NewDataSet()
    {
        return std::make_unique<TFilteringDataSet>(
            FilteringFile, QStringLiteral("select id, kind, name from t order by id"),
            FilteringTableColumns());
    }

    // The ids of the rows the dataset shows, walking from the first, checking that the
    // record numbers run 1 to n on the way.
    static QStringList WalkIds(TFilteringDataSet &DataSet)
    {
        QStringList ids;
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            ids.append(DataSet.FieldByName(QStringLiteral("Id"))->AsString());
            // The id has just been appended, so the size of the list is the number this row should
            // have among the rows shown.
            EXPECT_EQ(DataSet.RecNo(), ids.size()) << "at id " << ids.last().toStdString();
        }
        return ids;
    }

    static inline QTemporaryDir *FilteringDir = nullptr;
    static inline QString FilteringFile;
};

TEST_F(DLDataSetFilteringTable, FilterCountsNumbersAndHidesTheRowsTheShellSelects)
{
    // The shell is asked with glob because SQLite's own LIKE ignores the case of ASCII letters,
    // while the dataset's LIKE minds it by default.
    const QStringList expected = filteringCliLines(
        FilteringFile, QStringLiteral("select id from t where kind=2 and name glob 'a*' order by id"));
    // A separate count guards the expected list itself, and the minimum below keeps the test from
    // passing on a handful of rows.
    ASSERT_EQ(filteringCliLines(FilteringFile, QStringLiteral("select count(*) from t where kind=2 "
                                                               "and name glob 'a*'")),
              QStringList{QString::number(expected.size())});
    ASSERT_GT(expected.size(), 10);

    auto ds = NewDataSet();
    // Opened without a filter, so that a row to be hidden and a row to be shown can both be
    // bookmarked first.
    ds->Open();
    // A row the filter will hide, found by the shell: its bookmark is a store position.
    const QString hiddenId = filteringCliLines(
        FilteringFile, QStringLiteral("select min(id) from t where not (kind=2 and name glob 'a*')"))[0];
    // An id is used as a record number here, which holds only while the ids run from 1 without
    // gaps; the assertion below checks it for this row.
    ds->SetRecNoValue(hiddenId.toInt());
    ASSERT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsString(), hiddenId);
    const TBookmark hidden = ds->Bookmark();
    ds->SetRecNoValue(expected.first().toInt());
    const TBookmark shown = ds->Bookmark();

    ds->SetFilterText(QStringLiteral("(Kind = 2) AND (Name LIKE 'a%')"));
    // The dataset is already open, so switching the filter on has to recount and renumber its rows
    // at once.
    ds->SetFiltered(true);
    EXPECT_EQ(ds->FilteredCount(), expected.size());
    EXPECT_EQ(ds->RecordCount(), expected.size());
    EXPECT_EQ(ds->UnfilteredCount(), 10000);
    EXPECT_EQ(WalkIds(*ds), expected);

    ds->Last();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsString(), expected.last());
    EXPECT_EQ(ds->RecNo(), expected.size());

    // A bookmark on a hidden row is treated in three ways: BookmarkValid says no, GotoBookmark
    // raises, and TryGotoBookmark quietly stays on the current row, here the last one.
    EXPECT_FALSE(ds->BookmarkValid(hidden));
    EXPECT_THROW(ds->GotoBookmark(hidden), EBookmarkError);
    ds->TryGotoBookmark(hidden);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsString(), expected.last());
    EXPECT_TRUE(ds->BookmarkValid(shown));
    // The bookmark still leads to the same row, but its record number is now its place among the
    // filtered rows, so the first match is row 1.
    ds->GotoBookmark(shown);
    EXPECT_EQ(ds->RecNo(), 1);

    // Off again: every row, numbered by its place in the store.
    ds->SetFiltered(false);
    // The bookmark that was refused under the filter is valid again, so filtering hides a row
    // without spoiling its bookmark.
    EXPECT_EQ(ds->RecordCount(), 10000);
    EXPECT_TRUE(ds->BookmarkValid(hidden));
}

struct TFilteringCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char *Name;
    const char *Filter;
    const char *Where; // the shell's condition for the same rows
    bool CaseInsensitive = false;
};

class DLDataSetFilteringCases : public DLDataSetFilteringTable,
                                public ::testing::WithParamInterface<TFilteringCase>
{};

TEST_P(DLDataSetFilteringCases, ShowsTheRowsTheShellSelects)
{
    const TFilteringCase &c = GetParam();
    const QStringList expected = filteringCliLines(
        FilteringFile,
        QStringLiteral("select id from t where %1 order by id").arg(QString::fromUtf8(c.Where)));
    // Text equality compares through the variant, by the locale.
    RunOnAThreadOfItsOwn([&] {
        // The filter is set before Open here, unlike in the test above, so opening must already
        // apply it. The dataset is made, walked and destroyed inside the thread.
        auto ds = NewDataSet();
        ds->SetFilterOptions(c.CaseInsensitive ? TFilterOptions(foCaseInsensitive) : TFilterOptions());
        ds->SetFilterText(QString::fromUtf8(c.Filter));
        ds->SetFiltered(true);
        ds->Open();
        EXPECT_EQ(ds->RecordCount(), expected.size());
        EXPECT_EQ(WalkIds(*ds), expected);
    });
}

// Where is the same condition in SQLite's words, and "0" selects nothing: an unknown name, a bare
// NULL or a syntax error hides every row instead of raising. Arithmetic shows that division keeps
// fractions: Id 9963 gives 2490.75 and passes 2490.5, Id 9962 gives exactly 2490.5 and does not,
// hence id > 9962. A null name makes LIKE null and NOT leaves it null, so NOT LIKE hides that row
// as SQL does.
const TFilteringCase FilteringCases[] = {
    // LIKE minds letter case unless the case-insensitive option is set.
    {"BracketedAndQuotedNames", "([Kind] = 2) OR (\"Name\" LIKE '%7')", "kind=2 or name glob '*7'"},
    {"NullKinds", "Kind IS NULL", "kind is null"},
    {"NotLikeHidesNullNames", "NOT (Name LIKE 'b%')", "not (name glob 'b*')"},
    {"LikeIgnoresCaseWhenAsked", "NOT (Name LIKE 'b%')", "not (name like 'b%')", true},
    {"TextEqualityIgnoresCaseWhenAsked", "Name = 'aAX78'", "name = 'Aax78'", true},
    {"TextOrderIgnoresCaseWhenAsked", "(Name >= 'ZZ') AND (Kind = 1)", "lower(name) >= 'zz' and kind = 1", true},
    {"InAndBetween", "(Kind IN 1, 3) AND (Id BETWEEN 100 AND 2000)",
     "kind in (1, 3) and id between 100 and 2000"},
    {"Arithmetic", "(Kind * 2 + 1 = 5) AND (Id / 4 > 2490.5)", "kind = 2 and id > 9962"},
    {"TextEqualityMindsCase", "Name = 'Aax78'", "name = 'Aax78'"},
    {"UnknownNameHidesEveryRow", "Nope = 1", "0"},
    {"NullHidesEveryRow", "NULL", "0"},
    {"SyntaxErrorHidesEveryRow", "Kind = = 2", "0"},
};

INSTANTIATE_TEST_SUITE_P(Filters, DLDataSetFilteringCases, ::testing::ValuesIn(FilteringCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The handler sees what the text decided and has the last word; a dataset that filters
// on its server evaluates only the handler; Filtered without either filters nothing.
TEST_F(DLDataSetFilteringTable, HandlerTextAndServerFilterCombine)
{
    struct THandler : QObject
    {
        int Calls = 0;
        int AcceptedByText = 0;
        void Filter(TDataSet *DataSet, bool &Accept)
        {
            ++Calls;
            // Accept arrives holding the verdict of the filter text, or true when no text is
            // evaluated, so this counts the rows the text let through.
            AcceptedByText += Accept ? 1 : 0;
            // Keeps a rejection by the text and narrows the rest to even ids.
            Accept = Accept && DataSet->FieldByName(QStringLiteral("Id"))->AsLargeInt() % 2 == 0;
        }
    };
    const int byText = filteringCliLines(FilteringFile, QStringLiteral("select count(*) from t where kind=2"))[0].toInt();
    const int both = filteringCliLines(FilteringFile, QStringLiteral("select count(*) from t where kind=2 and id%2=0"))[0].toInt();

    auto ds = NewDataSet();
    ds->SetFiltered(true);
    ds->Open();
    // Filtered is on, but there is neither text nor handler, so no filter counts as set and all
    // rows stay.
    EXPECT_FALSE(ds->FilterSet());
    EXPECT_EQ(ds->RecordCount(), 10000);

    THandler handler;
    ds->SetOnFilterRecord(TFilterRecordEvent(&handler, &THandler::Filter));
    ds->SetFilterText(QStringLiteral("Kind = 2"));
    EXPECT_EQ(ds->RecordCount(), both);
    // A lower bound only: every row is tested at least once, but setting the handler, the text and
    // moving may test rows again.
    EXPECT_GE(handler.Calls, 10000);
    // Cleared so that the exact comparison below covers the recount alone, in which each row
    // accepted by the text must be seen once.
    handler.Calls = handler.AcceptedByText = 0;
    ds->RecountFiltered();
    EXPECT_EQ(handler.AcceptedByText, byText);

    auto server = NewDataSet();
    // With this flag the filter text is left to the server, so the dataset shows all 10,000 rows
    // although Kind = 2 is set.
    server->ServerFilterOn = true;
    server->SetFilterText(QStringLiteral("Kind = 2"));
    server->SetFiltered(true);
    server->Open();
    EXPECT_EQ(server->RecordCount(), 10000) << "the server's filter is not evaluated here";
    // The handler is set on an open dataset, which is then reopened to fetch through it. The text
    // plays no part, so the even half of the 10,000 ids remains.
    server->SetOnFilterRecord(TFilterRecordEvent(&handler, &THandler::Filter));
    server->Close();
    server->Open();
    EXPECT_EQ(server->RecordCount(), 5000);
}

// A handler's error reaches the caller, and the filter test it broke off is left: the
// fields read the current row again afterwards.
TEST_F(DLDataSetFilteringTable, HandlerErrorPassesOnAndLeavesTheTest)
{
    struct TFailingHandler : QObject
    {
        void Filter(TDataSet *, bool &) { throw EDatabaseError(QStringLiteral("handler failed")); }
    };
    TFailingHandler handler;
    auto ds = NewDataSet();
    ds->SetOnFilterRecord(TFilterRecordEvent(&handler, &TFailingHandler::Filter));
    ds->SetFiltered(true);
    // Opening tests rows against the filter, so the handler already fails here. The error has to
    // come out of Open and leave the dataset closed.
    EXPECT_THROW(ds->Open(), EDatabaseError);
    EXPECT_FALSE(ds->Active());

    // The same dataset is used again on purpose: if the broken-off test were still in force, the
    // fields would read the row under test and not the current one. The first row of kind 2 has id
    // 2, and both values are checked.
    ds->SetOnFilterRecord({});
    ds->SetFilterText(QStringLiteral("Kind = 2"));
    ds->Open();
    ASSERT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Kind"))->AsLargeInt(), 2);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsLargeInt(), 2);
}

// Calculated fields are computed while a fetch tests its rows against the filter (the
// grid's row-number column is one); they must read and write the fetched row.
TEST_F(DLDataSetFilteringTable, CalculatedFieldsOfAFilteredFetchSeeTheFetchedRow)
{
    struct TCalc : QObject
    {
        // Names no row: both fields go through the dataset, so the result is right only if reading
        // Id and writing Twice refer to the same record.
        void Calc(TDataSet *DataSet)
        {
            DataSet->FieldByName(QStringLiteral("Twice"))
                ->SetAsLargeInt(DataSet->FieldByName(QStringLiteral("Id"))->AsLargeInt() * 2);
        }
    };
    TCalc calc;
    auto ds = NewDataSet();
    // The fields are created by hand before Open because the calculated field, which has no column
    // in the query, must stand beside them.
    for (const TFilteringColumn &column : FilteringTableColumns()) {
        // newInstance gives null when the class has no invokable constructor that takes a QObject
        // pointer, which the assertion below catches.
        auto *field = qobject_cast<TField *>(
            DefaultFieldClass(column.Type)->newInstance(Q_ARG(QObject *, ds.get())));
        ASSERT_NE(field, nullptr);
        field->SetFieldName(column.Name);
        field->SetSize(column.Size);
        field->SetDataSet(ds.get());
    }
    auto *twice = new TLargeintField(ds.get());
    twice->SetFieldName(QStringLiteral("Twice"));
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(ds.get());
    ds->SetOnCalcFields(TDataSetNotifyEvent(&calc, &TCalc::Calc));
    ds->SetFilterText(QStringLiteral("Kind = 2"));
    ds->SetFiltered(true);
    ds->Open();
    int rows = 0;
    for (ds->First(); !ds->Eof() && rows < 50; ds->Next(), ++rows)
        ASSERT_EQ(twice->AsLargeInt(), 2 * ds->FieldByName(QStringLiteral("Id"))->AsLargeInt());
    // Makes sure the loop really compared 50 rows; with an empty result it would have passed
    // without checking anything.
    EXPECT_EQ(rows, 50);
}

// ---- the key search

class DLDataSetFilteringLocate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        File = Dir.filePath(QStringLiteral("k.db"));
        // Each of the first five rows serves a case: 1 has trailing blanks in code, 2 has one in
        // wide, 3 an empty BLOB, 4 only nulls, and 5 shares a prefix and the BLOB bytes with row
        // 1. Rows 6 to 12 are filler that lets a search start away from any match.
        const auto run = Cli(File, QStringLiteral(
            "create table k(id integer primary key, code text, wide text, data blob);"
            "insert into k values (1, 'alpha  ', 'Alpha', x'0102'), (2, 'beta', 'beta ', x'01020304'),"
            " (3, 'gamma', 'Gamma', x''), (4, null, null, null), (5, 'Alphabet', 'alphabet', x'0102');"
            "insert into k select value, 'row' || value, 'Row' || value, null"
            " from generate_series(6, 12);"));
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        DataSet = std::make_unique<TFilteringDataSet>(
            File, QStringLiteral("select id, code, wide, data from k order by id"),
            QList<TFilteringColumn>{{QStringLiteral("Id"), ftLargeint, 0},
                                    {QStringLiteral("Code"), ftString, 20},
                                    {QStringLiteral("Wide"), ftWideString, 20},
                                    {QStringLiteral("Data"), ftBlob, 0}});
        DataSet->Open();
    }

    qint64 Id() const { return DataSet->FieldByName(QStringLiteral("Id"))->AsLargeInt(); }

    // Declared before DataSet so that the dataset is destroyed, and done with the file, before the
    // directory is removed.
    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TFilteringDataSet> DataSet;
};

struct TFilteringLocateCase
{
    const char *Name;
    const char *Fields;
    // A single value for one field, or an array with one element for each name in Fields, where
    // names are separated by semicolons.
    Variant Values;
    TLocateOptions Options;
    qint64 FoundId; // 0: not found
};

class DLDataSetFilteringLocateCases : public DLDataSetFilteringLocate,
                                      public ::testing::WithParamInterface<TFilteringLocateCase>
{};

TEST_P(DLDataSetFilteringLocateCases, FindsTheRowOrStaysWhereItWas)
{
    const TFilteringLocateCase &c = GetParam();
    // No case expects id 7, so a search that stays put can't be mistaken for one that found its
    // row.
    DataSet->SetRecNoValue(7);
    // Key values compare through the variant, texts by the locale.
    bool found = false;
    RunOnAThreadOfItsOwn(
        [&] { found = DataSet->Locate(QString::fromUtf8(c.Fields), c.Values, c.Options); });
    EXPECT_EQ(found, c.FoundId != 0);
    EXPECT_EQ(Id(), c.FoundId != 0 ? c.FoundId : 7);
}

// The bytes are wrapped in an array of one element, so that they count as one key value for one
// field. Defined above the table because the table copies it when it is initialized.
const Variant FilteringBytes0102 = Variant::ArrayOf({Variant::ByteArray(QByteArray("\x01\x02", 2))});

// Code, a string field, ignores trailing blanks: the stored "alpha" with two blanks is found with
// none or three. Wide, a wide string field, compares exactly and pays no heed to the options, so
// "beta" misses "beta ". Where rows 1 and 5 both match, as with the case-insensitive prefix ALPH,
// row 1 wins, since the search from row 7 goes on at the top. A bare Null finds nothing, but a
// Null inside an array finds row 4. A wrong number of values or an unconvertible text is a miss,
// not an error.
const TFilteringLocateCase FilteringLocateCases[] = {
    {"StoredBlanksSearchedWithout", "Code", Variant("alpha"), {}, 1},
    {"StoredBlanksSearchedWith", "Code", Variant("alpha   "), {}, 1},
    {"StringCaseMatters", "Code", Variant("ALPHA"), {}, 0},
    {"StringWithoutCase", "Code", Variant("ALPHA"), loCaseInsensitive, 1},
    {"PartialKeyIsAPrefix", "Code", Variant("Alph"), loPartialKey, 5},
    {"PartialKeyInsideIsNot", "Code", Variant("lpha"), loPartialKey, 0},
    {"PartialKeyEmptyText", "Code", Variant(""), loPartialKey, 0},
    {"PartialWithoutCase", "Code", Variant("ALPH"), loPartialKey | loCaseInsensitive, 1},
    {"WideStringIsExact", "Wide", Variant("beta"), loCaseInsensitive, 0},
    {"WideStringWithItsBlank", "Wide", Variant("beta "), {}, 2},
    {"WideStringIgnoresOptions", "Wide", Variant("ALPHA"), loCaseInsensitive | loPartialKey, 0},
    {"NullKey", "Code", Variant::Null(), {}, 0},
    {"NullKeyInArray", "Code", Variant::ArrayOf({Variant::Null()}), {}, 4},
    {"IntegerAsText", "Id", Variant("3"), {}, 3},
    {"SmallInteger", "Id", Variant(qint16(3)), {}, 3},
    {"TextThatIsNoNumber", "Id", Variant("three"), {}, 0},
    {"TextFieldWithNumberKey", "Code", Variant(5), {}, 0},
    {"TextThatConvertsToNoNumber", "Wide", Variant(5), {}, 0},
    {"TwoFieldsTwoValues", "Id;Code", Variant::ArrayOf({Variant(2), Variant("beta")}), {}, 2},
    {"TwoFieldsOneValue", "Id;Code", Variant(1), {}, 0},
    {"BlobSameBytes", "Data", FilteringBytes0102, {}, 1},
    {"BlobOtherLength", "Data",
     Variant::ArrayOf({Variant::ByteArray(QByteArray("\x01\x02\x03", 3))}), {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, DLDataSetFilteringLocateCases,
                         ::testing::ValuesIn(FilteringLocateCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DLDataSetFilteringLocate, UnknownKeyFieldRaisesBeforeMoving)
{
    DataSet->SetRecNoValue(3);
    // Id exists and Nope does not, so one bad name is enough to refuse the whole key. Position and
    // control state must be as before afterwards.
    EXPECT_THROW(DataSet->Locate(QStringLiteral("Id;Nope"), Variant::ArrayOf({1, 2}), {}),
                 EDatabaseError);
    EXPECT_THROW(DataSet->Lookup(QStringLiteral("Nope"), 1, QStringLiteral("Id")), EDatabaseError);
    EXPECT_EQ(Id(), 3);
    EXPECT_FALSE(DataSet->ControlsDisabled());
}

// From the last row with a limit of 2 the search compares that row, then rows 1 and 2.
TEST_F(DLDataSetFilteringLocate, LocateWithinComparesTheStartAndTheFirstRowsOnly)
{
    const qint64 lastId = filteringCliLines(File, QStringLiteral("select max(id) from k"))[0].toLongLong();
    DataSet->Last();
    // Id 3 exists, but with a limit of 2 the search ends at row 2 and the cursor goes back to the
    // last row.
    EXPECT_FALSE(DataSet->LocateWithin(QStringLiteral("Id"), 3, {}, 2));
    EXPECT_EQ(Id(), lastId);
    // Found at once, because the starting row is itself compared.
    EXPECT_TRUE(DataSet->LocateWithin(QStringLiteral("Id"), lastId, {}, 2));
    EXPECT_EQ(Id(), lastId);
    // Row 2 is the last one within the limit, so it is still found.
    EXPECT_TRUE(DataSet->LocateWithin(QStringLiteral("Id"), 2, {}, 2));
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(DataSet->RecNo(), 2);
}

TEST_F(DLDataSetFilteringLocate, LookupMovesToTheRowAndGivesItsValues)
{
    DataSet->First();
    // Several result names give an array in the order of the names; a single name, as below, gives
    // the plain value. The cursor stays on the row that was found.
    const Variant values = DataSet->Lookup(QStringLiteral("Code"), "gamma", QStringLiteral("Id;Wide"));
    ASSERT_TRUE(values.IsArray());
    EXPECT_EQ(values.Element(0), Variant(3));
    EXPECT_EQ(values.Element(1), Variant("Gamma"));
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(DataSet->RecNo(), 3);

    EXPECT_EQ(DataSet->Lookup(QStringLiteral("Id"), 5, QStringLiteral("Wide")), Variant("alphabet"));
    // A miss gives Null and does not move, so the cursor is still on row 5 from the lookup before.
    EXPECT_TRUE(DataSet->Lookup(QStringLiteral("Id"), 99, QStringLiteral("Wide")).IsNull());
    EXPECT_EQ(Id(), 5);
}

// The search walks the rows that pass the filter, and an empty result has no row to
// match even a Null key.
TEST_F(DLDataSetFilteringLocate, SearchSeesOnlyFilteredRows)
{
    DataSet->SetFilterText(QStringLiteral("Id > 3"));
    DataSet->SetFiltered(true);
    // Id 2 is in the table, but the filter hides it from the search.
    EXPECT_FALSE(DataSet->Locate(QStringLiteral("Id"), 2, {}));
    EXPECT_TRUE(DataSet->Locate(QStringLiteral("Code"), Variant::ArrayOf({Variant::Null()}), {}));
    EXPECT_EQ(Id(), 4);
    // Id 4 is the first row that passes Id > 3, so it has record number 1.
    EXPECT_EQ(DataSet->RecNo(), 1);

    // The text changes while the filter is on, so the rows are tested anew without a reopen, and
    // none of the 12 ids passes.
    DataSet->SetFilterText(QStringLiteral("Id > 100"));
    EXPECT_TRUE(DataSet->IsEmpty());
    EXPECT_FALSE(DataSet->Locate(QStringLiteral("Code"), Variant::ArrayOf({Variant::Null()}), {}));
}

} // namespace
