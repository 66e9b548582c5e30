/*
 * Tests the editing side of TDLTestDataSet: the edit state checks, inserting, deleting and
 * posting, closing during an edit, copying from another dataset and refreshing. Most tests start
 * from a fixture that loads rows into a dataset whose table lives outside it, so a Close followed
 * by Open shows what really reached the store. Small helpers turn exceptions, progress reports and
 * errors shown by the application into values that a test can compare.
 */
#include "DLDataSetTestSupport.h"

#include "System/AppException.h"
#include "System/DataConversion.h"

#include <algorithm>
#include <exception>

using namespace DLDataSetTest;

namespace {

// A table of the shell's rows, kept between opens of a dataset.
struct DLDataSetEditingFixture
{
    TDLTestCliTable Cli;
    // Declared before DataSet, which holds a pointer to it: members are destroyed in reverse
    // order, so the table outlives the dataset.
    QList<TDLTestRow> Table;
    std::unique_ptr<TDLTestDataSet> DataSet;

    // The fields have to be defined before Open, and the rows are loaded into the open dataset.
    // Count is the number of rows.
    explicit DLDataSetEditingFixture(int Count) : Cli(Count)
    {
        DataSet = std::make_unique<TDLTestDataSet>(&Table);
        DefineTableFields(*DataSet);
        DataSet->Open();
        LoadRows(*DataSet, Cli.Rows);
    }
    TField *Field(const char *Name) const { return DataSet->FieldByName(QString::fromLatin1(Name)); }
    QString Id() const { return Field("id")->AsString(); }
};

struct DLDataSetEditingProgress : QObject
{
    QList<qint64> Reports;
    // -1 matches no reported count, so by default the copy runs to its end.
    qint64 CancelAt = -1;
    void Progress(TDLDataSet *, qint64 Copied, bool &Cancel)
    {
        Reports.append(Copied);
        if (Copied == CancelAt)
            Cancel = true;
    }
};

// Installs an application exception handler that keeps the messages it is shown.
struct DLDataSetEditingShownErrors
{
    QStringList Messages;
    // The handler captures this, so the object has to stay in place while it is installed; the
    // destructor takes the handler out again.
    DLDataSetEditingShownErrors()
    {
        SetAppExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception &e) {
                Messages.append(e.Message());
            } catch (...) {
                Messages.append(QStringLiteral("?"));
            }
        });
    }
    ~DLDataSetEditingShownErrors() { SetAppExceptionHandler({}); }
};

// Gives the message of the exception that Action raises, or an empty string when it raises none.
QString dlDataSetEditingErrorOf(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(DLDataSetEditingTest, CheckEditingByStateAndModifiability)
{
    DLDataSetEditingFixture f(3);
    TDLTestDataSet &ds = *f.DataSet;
    EXPECT_EQ(dlDataSetEditingErrorOf([&] { ds.CheckEditing(); }), QStringLiteral("Not editing"));
    ds.Edit();
    EXPECT_EQ(dlDataSetEditingErrorOf([&] { ds.CheckEditing(); }), QString());
    // Read-only is switched on in the middle of an edit, so the state is right and the refusal
    // comes from CanModify. The message follows the state: "Can not edit" here, "Can not insert"
    // after Insert below.
    ds.SetReadOnly(true);
    EXPECT_FALSE(ds.CanModify());
    EXPECT_EQ(dlDataSetEditingErrorOf([&] { ds.CheckEditing(); }), QStringLiteral("Can not edit"));
    ds.Cancel();
    ds.SetReadOnly(false);
    ds.Insert();
    ds.SetReadOnly(true);
    EXPECT_EQ(dlDataSetEditingErrorOf([&] { ds.CheckEditing(); }), QStringLiteral("Can not insert"));
    ds.Cancel();
    // The dataset is still read-only here, but the state is what gets reported once it is closed.
    ds.Close();
    EXPECT_EQ(dlDataSetEditingErrorOf([&] { ds.CheckEditing(); }), QStringLiteral("Not editing"));
}

TEST(DLDataSetEditingTest, AppendInsertAndDeleteMoveTheRowsOfTheStore)
{
    DLDataSetEditingFixture f(5);
    TDLTestDataSet &ds = *f.DataSet;

    ds.Append();
    f.Field("id")->SetAsLargeInt(100);
    ds.Post();
    EXPECT_EQ(f.Id(), QStringLiteral("100"));
    EXPECT_EQ(ds.RecNo(), 6);

    // Insert puts the new row in front of the current one: 200 becomes row 3 and the old row 3
    // moves to 4.
    ds.SetRecNoValue(3);
    ds.Insert();
    f.Field("id")->SetAsLargeInt(200);
    ds.Post();
    EXPECT_EQ(f.Id(), QStringLiteral("200"));
    EXPECT_EQ(ds.RecNo(), 3);
    QStringList ids;
    for (const QStringList &row : ReadRows(ds))
        ids.append(row[0]);
    EXPECT_EQ(ids, QStringList({"1", "2", "200", "3", "4", "5", "100"}));

    // Deleting the last of 7 rows leaves the cursor on the one before it, id 5, now row 6.
    ds.Last();
    ds.Delete();
    EXPECT_EQ(f.Id(), QStringLiteral("5"));
    EXPECT_EQ(ds.RecNo(), 6);

    // The rows survive a close and reopen: they went into the store.
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 6);
    // Deleting from the first row on, until the empty dataset has no current record: record number
    // 0 and null fields.
    while (ds.RecordCount() > 0)
        ds.Delete();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(f.Field("name")->IsNull());
}

TEST(DLDataSetEditingTest, ClosingInEditStatePostsTheRow)
{
    DLDataSetEditingFixture f(4);
    TDLTestDataSet &ds = *f.DataSet;
    ds.SetRecNoValue(2);
    ds.Edit();
    f.Field("name")->SetAsString(QStringLiteral("kept"));
    // There is no Post before this Close; the new name can reach the table only if closing posts
    // it.
    ds.Close();
    ds.Open();
    ds.SetRecNoValue(2);
    EXPECT_EQ(f.Field("name")->AsString(), QStringLiteral("kept"));
}

TEST(DLDataSetEditingTest, PostFailingOnCloseIsShownAndTheDataSetStillCloses)
{
    DLDataSetEditingFixture f(4);
    TDLTestDataSet &ds = *f.DataSet;
    DLDataSetEditingShownErrors shown;
    ds.Edit();
    f.Field("name")->SetAsString(QStringLiteral("lost"));
    ds.FailPost = true;
    // The failed post does not come out of Close as an exception. It goes to the application's
    // handler, and the edit is dropped.
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(shown.Messages, QStringList{QStringLiteral("disk I/O error while saving the row")});
    ds.FailPost = false;
    ds.Open();
    EXPECT_EQ(f.Field("name")->AsString(), f.Cli.Rows[0][2]);
}

TEST(DLDataSetEditingTest, CopyRecsCopiesEveryRowAndStopsWhenCancelled)
{
    DLDataSetEditingFixture f(1234);
    TDLTestDataSet &source = *f.DataSet;
    // Any row but the first will do: it shows that copying, which walks the source, returns to
    // where the source stood.
    source.SetRecNoValue(77);
    const QString sourceId = f.Id();

    TDLTestDataSet whole;
    DefineTableFields(whole);
    DLDataSetEditingProgress progress;
    whole.CopyRecs(&source, TDLCopyProgressEvent(&progress, &DLDataSetEditingProgress::Progress));
    // Progress comes after every 500 rows, so 1234 rows give two reports and the last 234 none.
    EXPECT_EQ(progress.Reports, QList<qint64>({500, 1000}));
    EXPECT_EQ(ReadRows(whole), f.Cli.Rows);
    EXPECT_EQ(f.Id(), sourceId); // back on the row it stood on

    TDLTestDataSet part;
    DefineTableFields(part);
    DLDataSetEditingProgress cancelling;
    // The report comes after the 500th row is copied, so cancelling there keeps that row and
    // leaves 500.
    cancelling.CancelAt = 500;
    part.CopyRecs(&source, TDLCopyProgressEvent(&cancelling, &DLDataSetEditingProgress::Progress));
    EXPECT_EQ(part.RecNo(), 1); // the copy ends on the first row
    EXPECT_EQ(part.RecordCount(), 500);
    EXPECT_EQ(ReadRows(part), f.Cli.Rows.mid(0, 500));
}

TEST(DLDataSetEditingTest, CopyRecordRefusesAClosedSource)
{
    TDLTestDataSet source;
    DefineTableFields(source);
    TDLTestDataSet target;
    DefineTableFields(target);
    // The target is open, so the closed source is the one reason for the refusal.
    target.Open();
    EXPECT_EQ(dlDataSetEditingErrorOf([&] { target.CopyRecord(&source); }),
              QStringLiteral("Source dataset closed"));
    EXPECT_EQ(dlDataSetEditingErrorOf([&] { target.CopyRecs(&source); }),
              QStringLiteral("Source dataset closed"));
}

TEST(DLDataSetEditingTest, AssignFieldsTakesTheVisibleFieldsStructure)
{
    DLDataSetEditingFixture f(2);
    // A hidden field is left out, so three fields give two definitions, and the "old" definition
    // added below is replaced.
    f.Field("kind")->SetVisible(false);
    TDLTestDataSet copy;
    copy.FieldDefs().Add(QStringLiteral("old"), ftInteger);
    QList<TField *> fields;
    for (int i = 0; i < f.DataSet->FieldCount(); ++i)
        fields.append(f.DataSet->Fields()[i]);
    copy.AssignFields(fields);
    ASSERT_EQ(copy.FieldDefs().Count(), 2);
    EXPECT_EQ(copy.FieldDefs().Items(0)->Name(), QStringLiteral("id"));
    EXPECT_EQ(copy.FieldDefs().Items(0)->Size(), 0);
    EXPECT_EQ(copy.FieldDefs().Items(1)->Name(), QStringLiteral("name"));
    EXPECT_EQ(copy.FieldDefs().Items(1)->DataType(), ftWideString);
    EXPECT_EQ(copy.FieldDefs().Items(1)->Size(), 20);
    copy.Open();
    copy.CopyRecs(f.DataSet.get());
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.FieldByName(QStringLiteral("name"))->AsString(), f.Cli.Rows[0][2]);
}

TEST(DLDataSetEditingTest, RefreshWithoutKeysKeepsTheRecordNumber)
{
    DLDataSetEditingFixture f(20);
    TDLTestDataSet &ds = *f.DataSet;
    ds.SetRecNoValue(13);
    ds.Refresh();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecNo(), 13);
    EXPECT_EQ(f.Id(), f.Cli.Rows[12][0]);
}

namespace {

// Reopening hands the rows back in the opposite order, as a result sorted anew would.
class DLDataSetEditingReversingDataSet : public TDLTestDataSet
{
public:
    explicit DLDataSetEditingReversingDataSet(QList<TDLTestRow> *Table)
        : TDLTestDataSet(Table)
        , FRows(Table)
    {}
    // Closing has to happen here: once this destructor is done, a Close from the base destructor
    // would no longer reach the InternalClose below.
    ~DLDataSetEditingReversingDataSet() override { Close(); }

protected:
    void InternalClose() override
    {
        // The base class closes first, so the rows are not turned round under a dataset that is
        // still open.
        TDLTestDataSet::InternalClose();
        std::reverse(FRows->begin(), FRows->end());
    }

private:
    QList<TDLTestRow> *FRows;
};

} // namespace

TEST(DLDataSetEditingTest, RefreshWithKeysFindsTheRowAgainWhereverItMoved)
{
    TDLTestCliTable cli(20);
    for (const bool withKeys : {false, true}) {
        SCOPED_TRACE(withKeys ? "with keys" : "without keys");
        QList<TDLTestRow> table;
        DLDataSetEditingReversingDataSet ds(&table);
        DefineTableFields(ds);
        ds.Open();
        LoadRows(ds, cli.Rows);
        if (withKeys)
            ds.SetKeyFieldNames(QStringLiteral("id"));
        ds.SetRecNoValue(13);
        ASSERT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(), cli.Rows[12][0]);
        ds.Refresh();
        // Row 13 of 20 is row 8 once the order is turned round.
        EXPECT_EQ(ds.RecNo(), withKeys ? 8 : 13);
        // Without keys the cursor stays at number 13, where the reversed table now holds the
        // former row 8, index 7.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsString(),
                  withKeys ? cli.Rows[12][0] : cli.Rows[7][0]);
    }
}

// The active row shows the store's row without a copy of its own: an edit must reach
// the store only by Post, and Cancel must leave the store's row as it was.
TEST(DLDataSetEditingTest, EditOfTheShownRowReachesTheStoreOnlyByPost)
{
    DLDataSetEditingFixture f(3);
    TDLTestDataSet &ds = *f.DataSet;
    ds.SetRecNoValue(2);
    TField *name = f.Field("name");
    const QString stored = f.Cli.Rows[1][2];
    // Reads the name straight from the stored record, past the field and the active buffer, so the
    // two can be compared during an edit.
    const auto storeName = [&] {
        return BytesToUTF16String(ds.Store()->GetItems(ds.FCurRec)->GetRawData(name));
    };
    // If the buffer had values of its own, the edit below could not touch the store and the test
    // would prove nothing.
    ASSERT_TRUE(ds.GetActiveRecBuf()->SharesValues());
    ASSERT_EQ(name->AsString(), stored);

    ds.Edit();
    name->SetAsString(QStringLiteral("edited"));
    EXPECT_EQ(name->AsString(), QStringLiteral("edited"));
    EXPECT_EQ(storeName(), stored);
    ds.Cancel();
    EXPECT_EQ(storeName(), stored);
    EXPECT_EQ(name->AsString(), stored);

    ds.Edit();
    name->SetAsString(QStringLiteral("posted"));
    EXPECT_EQ(storeName(), stored);
    ds.Post();
    EXPECT_EQ(storeName(), QStringLiteral("posted"));
    // Leaves row 2 and comes back, so that the name is read from a freshly fetched record.
    ds.First();
    ds.Next();
    EXPECT_EQ(name->AsString(), QStringLiteral("posted"));
}
