/*
 * Checks a list-store dataset's navigation, bookmarks, field storage and editing, mostly against
 * rows made by the sqlite3 shell. A typical test lets the shell build a table, opens a dataset
 * with the same fields, loads the shell's listing into its store and compares what the dataset
 * reports with that listing. Fields must be defined before the dataset opens, and rows go in only
 * afterwards, because the loader looks the fields up by name in the open dataset. Tests that need
 * no rows define their own fields and post a record themselves.
 */
#include "DLDataSetTestSupport.h"

#include "System/Platform/Guid.h"

#include <QUuid>

#include <cstring>

using namespace DLDataSetTest;

namespace {

// Members stay in this order for a reason: the fields are defined, the dataset is opened, then the
// rows are loaded, which also puts the cursor on the first row. The dataset is given no outside
// table, so closing it writes nothing back.
struct DLDataSetTestOpen
{
    TDLTestDataSet DataSet;
    explicit DLDataSetTestOpen(const QList<QStringList> &Rows)
    {
        DefineTableFields(DataSet);
        DataSet.Open();
        LoadRows(DataSet, Rows);
    }
};

} // namespace

TEST(DLDataSetTest, WalksTheShellsRowsWithRecordNumbersInBothDirections)
{
    TDLTestCliTable table(40);
    DLDataSetTestOpen open(table.Rows);
    TDLTestDataSet &ds = open.DataSet;

    EXPECT_EQ(QString::number(ds.RecordCount()), table.Scalar(QStringLiteral("select count(*) from t")));
    EXPECT_EQ(ReadRows(ds), table.Rows);

    // Record numbers count from 1. The fortieth Next finds no row to move to, which is what raises
    // Eof, so the loop must end with Eof set and not one step earlier.
    ds.First();
    for (int n = 1; n <= 40; ++n, ds.Next())
        ASSERT_EQ(ds.RecNo(), n);
    EXPECT_TRUE(ds.Eof());

    ds.Last();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), table.Rows.last()[0]);
    QList<QStringList> backwards;
    // Bof rises only when Prior fails on the first row, so that row is still collected once.
    // Prepending turns the walk from last to first back into the shell's ascending order.
    while (!ds.Bof()) {
        backwards.prepend({ds.Fields()[0]->AsString(), ds.Fields()[1]->AsString(),
                           ds.Fields()[2]->AsString()});
        ds.Prior();
    }
    EXPECT_EQ(backwards, table.Rows);
}

TEST(DLDataSetTest, SetRecNoIgnoresZeroTooLargeAndTheCurrentNumber)
{
    TDLTestCliTable table(10);
    DLDataSetTestOpen open(table.Rows);
    TDLTestDataSet &ds = open.DataSet;
    ds.SetRecNoValue(4);
    ASSERT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), table.Rows[3][0]);

    // The handler is attached after the first move, so that move is not counted. Any scroll
    // counted later would mean that a refused number still moved the cursor.
    int scrolls = 0;
    struct TCounter : QObject
    {
        int *Count;
        explicit TCounter(int *c) : Count(c) {}
        void Scrolled(TDataSet *) { ++*Count; }
    } counter(&scrolls);
    ds.SetAfterScroll(TDataSetNotifyEvent(&counter, &TCounter::Scrolled));
    // With ten rows, 0 and -1 lie below the range and 11 lies above it, while 4 is the row the
    // cursor is already on.
    for (int value : {0, -1, 11, 4}) {
        ds.SetRecNoValue(value);
        EXPECT_EQ(ds.RecNo(), 4) << value;
    }
    EXPECT_EQ(scrolls, 0);
}

TEST(DLDataSetTest, EmptyStoreIsAtItsEndAtOnce)
{
    TDLTestDataSet ds;
    DefineTableFields(ds);
    ds.Open();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("name"))->IsNull());
}

TEST(DLDataSetTest, RowsNotLoadedEndTheDataWhenTheCountIsUnknown)
{
    TDLTestCliTable table(12);
    TDLTestDataSet ds;
    DefineTableFields(ds);
    // Both settings go in before Open because the store gets its limit when it is created. All
    // twelve rows are then added, but the store answers null from index 5 on and the dataset's
    // record count is -1, so reading must stop at the first null row: indexes 0 to 4.
    ds.CountValid = false;
    ds.LoadedRows = 5;
    ds.Open();
    LoadRows(ds, table.Rows);
    EXPECT_EQ(ReadRows(ds), table.Rows.mid(0, 5));
    EXPECT_EQ(ds.FCurRec, 12); // The cursor stands at the unfiltered count.
}

TEST(DLDataSetTest, RecNoIsZeroWhileEditingOrInserting)
{
    TDLTestCliTable table(3);
    DLDataSetTestOpen open(table.Rows);
    TDLTestDataSet &ds = open.DataSet;
    // Starts from row 2, so that the number coming back after Cancel can be told from both zero
    // and the first row.
    ds.Next();
    ds.Edit();
    EXPECT_EQ(ds.RecNo(), 0);
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Insert();
    EXPECT_EQ(ds.RecNo(), 0);
    ds.Cancel();
}

TEST(DLDataSetTest, BookmarkOfADeletedRowIsInvalidAndTryGotoStays)
{
    TDLTestCliTable table(8);
    DLDataSetTestOpen open(table.Rows);
    TDLTestDataSet &ds = open.DataSet;
    // A bookmark here holds the row's serial number, not its position, and two bookmarks compare
    // by where their rows now stand: index 2 against index 5, hence a negative result.
    ds.SetRecNoValue(3);
    const TBookmark third = ds.GetBookmark();
    ASSERT_FALSE(third.isEmpty());
    EXPECT_EQ(ds.GetBookmarkStr().size(), third.size());
    ds.SetRecNoValue(6);
    const TBookmark sixth = ds.GetBookmark();
    EXPECT_LT(ds.CompareBookmarks(third, sixth), 0);

    ds.GotoBookmark(third);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), table.Rows[2][0]);
    EXPECT_EQ(ds.GetBookmarkForRecNo(3), third);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(third));
    // The row that was sixth is fifth now, and its bookmark still finds it.
    ds.GotoBookmark(sixth);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), table.Rows[5][0]);

    // Caught by hand because the message is checked as well as the type. Without the explicit
    // failure, a call that throws nothing would pass unnoticed.
    try {
        ds.GotoBookmark(third);
        ADD_FAILURE() << "a deleted row's bookmark was found";
    } catch (const EBookmarkError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Bookmark not found"));
    }
    // Puts the cursor on a known row first, so that staying there after the failed attempt can be
    // seen.
    ds.GotoBookmark(sixth);
    ds.TryGotoBookmark(third);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), table.Rows[5][0]);
}

// The field-data path: what the fields exchange and what the record holds, bridged
// where the platform's fields and the record differ in size or unit.
TEST(DLDataSetTest, FieldValuesReachTheRecordInItsByteForms)
{
    // The date-time oracle: SQLite's julian day counted from 1899-12-30.
    TDLTestCliTable table(1);
    // Comes to about 45351.5733: 45351 whole days, and 13:45:30 is 49530 of 86400 seconds. The
    // shell's text passes through a double, so later checks allow 1e-8 of a day, just under a
    // millisecond.
    const double moment =
        table.Scalar(QStringLiteral("select julianday('2024-02-29 13:45:30') - 2415018.5"))
            .toDouble();

    TDLTestDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("b"), ftBoolean);
    ds.FieldDefs().Add(QStringLiteral("c"), ftCurrency);
    ds.FieldDefs().Add(QStringLiteral("d"), ftDateTime);
    ds.FieldDefs().Add(QStringLiteral("day"), ftDate);
    ds.FieldDefs().Add(QStringLiteral("g"), ftGuid, 38);
    ds.Open();
    TField *b = ds.FieldByName(QStringLiteral("b"));
    TField *c = ds.FieldByName(QStringLiteral("c"));
    TField *d = ds.FieldByName(QStringLiteral("d"));
    TField *day = ds.FieldByName(QStringLiteral("day"));
    TField *g = ds.FieldByName(QStringLiteral("g"));
    const QString guidText = QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}");

    ds.Append();
    b->SetAsBoolean(true);
    c->SetAsFloat(-12.3456);
    d->SetAsDateTime(moment);
    day->SetAsDateTime(moment);
    g->SetAsString(guidText);
    ds.Post();

    TDLRecData *stored = ds.Store()->GetItems(0);
    EXPECT_EQ(stored->GetRawData(b), QByteArray(1, '\x01'));
    // Money is held as a 64-bit integer in ten-thousandths, so -12.3456 becomes -123456 and four
    // decimals survive exactly.
    qint64 scaled = 0;
    std::memcpy(&scaled, stored->GetRawData(c).constData(), 8);
    EXPECT_EQ(scaled, -123456);
    double storedMoment = 0;
    std::memcpy(&storedMoment, stored->GetRawData(d).constData(), 8);
    EXPECT_NEAR(storedMoment, moment, 1e-8);
    // The date field got the same moment as the date-time field but must keep only the whole days,
    // 45351.
    double storedDay = 0;
    std::memcpy(&storedDay, stored->GetRawData(day).constData(), 8);
    EXPECT_EQ(storedDay, std::floor(moment));
    QUuid expected;
    ASSERT_TRUE(TryStringToGuid(guidText, expected));
    EXPECT_EQ(stored->GetRawData(g), GuidToRecordBytes(expected));

    ds.First();
    EXPECT_TRUE(b->AsBoolean());
    EXPECT_DOUBLE_EQ(c->AsFloat(), -12.3456);
    EXPECT_NEAR(d->AsDateTime(), moment, 1e-8);
    EXPECT_EQ(g->AsString(), guidText);
    EXPECT_EQ(g->AsString().size(), 38);

    // Edits show in the active record buffer at once. A false Boolean is a zero byte and still a
    // value, unlike the cleared field, which is Null; Cancel then brings the stored amount back.
    ds.Edit();
    b->SetAsBoolean(false);
    EXPECT_FALSE(b->AsBoolean());
    EXPECT_EQ(ds.GetActiveRecBuf()->GetRawData(b), QByteArray(1, '\0'));
    EXPECT_THROW(g->SetAsString(QStringLiteral("not a guid")), EConvertError);
    c->Clear();
    EXPECT_TRUE(c->IsNull());
    EXPECT_TRUE(ds.FieldIsNull(c));
    ds.Cancel();
    EXPECT_FALSE(c->IsNull());
}

TEST(DLDataSetTest, OldValuesComeFromTheStoreWhileEditing)
{
    TDLTestCliTable table(2);
    DLDataSetTestOpen open(table.Rows);
    TDLTestDataSet &ds = open.DataSet;
    TField *name = ds.FieldByName(QStringLiteral("name"));
    ds.Edit();
    name->SetAsString(QStringLiteral("changed"));
    EXPECT_EQ(name->AsString(), QStringLiteral("changed"));
    // The edit lives in the active buffer until it is posted, so the old value is still the stored
    // one, "hd1" for the first row.
    EXPECT_EQ(name->OldValue().AsString(), table.Rows[0][2]);
    ds.Cancel();
}

TEST(DLDataSetTest, FieldListReadsQuotedNamesAndRefusesUnknownOnes)
{
    TDLTestDataSet ds;
    DefineTableFields(ds);
    ds.Open();
    QList<TField *> list;
    // Spaces, brackets and quotes around names are stripped. The names are listed in another order
    // than the fields were defined in, so the result must follow the text.
    ds.GetFieldList(list, QStringLiteral(" [id] ; \"name\";kind"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->FieldName(), QStringLiteral("id"));
    EXPECT_EQ(list[1]->FieldName(), QStringLiteral("name"));
    EXPECT_EQ(list[2]->FieldName(), QStringLiteral("kind"));
    list.clear();
    ds.GetFieldList(list, QString());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_THROW(ds.GetFieldList(list, QStringLiteral("id;nosuch")), EDatabaseError);
}

TEST(DLDataSetTest, FieldClassesOnlyForTypesTheStoreHolds)
{
    TDLTestDataSet ds;
    EXPECT_EQ(ds.GetFieldClass(ftSmallint), nullptr);
    EXPECT_EQ(ds.GetFieldClass(ftWideString), DefaultFieldClass(ftWideString));
    // The platform makes no field where the dataset gives no class.
    ds.FieldDefs().Add(QStringLiteral("s"), ftSmallint);
    ds.FieldDefs().Add(QStringLiteral("w"), ftWideString, 5);
    ds.Open();
    EXPECT_EQ(ds.FindField(QStringLiteral("s")), nullptr);
    EXPECT_NE(ds.FindField(QStringLiteral("w")), nullptr);
}

TEST(DLDataSetTest, FreeFunctionsGiveThePlainAnswers)
{
    TDLTestDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("g"), ftGuid, 38);
    ds.Open();
    TField *g = ds.FieldByName(QStringLiteral("g"));
    ds.Append();
    g->SetAsString(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    ds.Post();
    EXPECT_EQ(GetFieldGuidText(g, true), QStringLiteral("'{00112233-4455-6677-8899-AABBCCDDEEFF}'"));
    EXPECT_EQ(GetFieldGuidText(g, false), QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));

    // The outputs start with stale contents because a refusal must also reset them: false alone
    // would not show that the caller is left with an empty or Null result. The last call passes no
    // field at all, and that too must be answered with false.
    QString text = QStringLiteral("stale");
    QString literal = QStringLiteral("stale");
    Variant value = Variant(1);
    QByteArray bytes("stale");
    EXPECT_FALSE(TrySuspiciousValueAsText(g, text));
    EXPECT_FALSE(TrySuspiciousValueAsSQL(g, literal));
    EXPECT_FALSE(TrySuspiciousValueAsVariant(g, value));
    EXPECT_FALSE(TrySuspiciousValueAsBytes(nullptr, bytes));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(literal.isEmpty());
    EXPECT_TRUE(value.IsNull());
    EXPECT_TRUE(bytes.isEmpty());
}
