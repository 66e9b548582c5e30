/*
 * Tests datasets, their fields, data links and memory streams, using small tables of rows held in
 * memory. Many tests share a helper that joins a dataset, a data source and a link, opens the
 * dataset and empties the log; the test then acts and compares the cursor, the stored rows and the
 * log. Dataset handlers and link overrides write into the same list, so their order relative to
 * each other is checked too. Several tests vary the number of records the link buffers, because
 * cursor and stored rows must come out the same for any window.
 */
#include "PlatformTestDataSet.h"

#include "System/Platform/DataLink.h"
#include "System/Platform/NumberText.h"
#include "System/Platform/Stream.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace PlatformTest;

namespace {

QList<QList<Variant>> platformRows(int count)
{
    // Ids count from 1, so the id of an untouched row equals its record number; the navigation
    // tests compare the two.
    QList<QList<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({Variant(i), Variant(QStringLiteral("row %1").arg(i))});
    return rows;
}

// The order matters: Rows()[r][0] is the id and Rows()[r][1] the name.
const QList<TTestColumn> platformColumns{{QStringLiteral("id"), ftInteger},
                                         {QStringLiteral("name"), ftWideString, 20}};

// Records what the dataset and one data link hear, in order.
class TPlatformEventLog : public QObject
{
public:
    QStringList Events;

    // Each handler is this object paired with a method, so the log has to outlive the dataset's
    // use of it.
    void Attach(TDataSet &dataSet)
    {
        dataSet.SetBeforeEdit({this, &TPlatformEventLog::beforeEdit});
        dataSet.SetAfterEdit({this, &TPlatformEventLog::afterEdit});
        dataSet.SetBeforeInsert({this, &TPlatformEventLog::beforeInsert});
        dataSet.SetAfterInsert({this, &TPlatformEventLog::afterInsert});
        dataSet.SetOnNewRecord({this, &TPlatformEventLog::newRecord});
        dataSet.SetBeforePost({this, &TPlatformEventLog::beforePost});
        dataSet.SetAfterPost({this, &TPlatformEventLog::afterPost});
        dataSet.SetBeforeCancel({this, &TPlatformEventLog::beforeCancel});
        dataSet.SetAfterCancel({this, &TPlatformEventLog::afterCancel});
        dataSet.SetBeforeDelete({this, &TPlatformEventLog::beforeDelete});
        dataSet.SetAfterDelete({this, &TPlatformEventLog::afterDelete});
        dataSet.SetBeforeScroll({this, &TPlatformEventLog::beforeScroll});
        dataSet.SetAfterScroll({this, &TPlatformEventLog::afterScroll});
    }

private:
    void beforeEdit(TDataSet *) { Events << "BeforeEdit"; }
    void afterEdit(TDataSet *) { Events << "AfterEdit"; }
    void beforeInsert(TDataSet *) { Events << "BeforeInsert"; }
    void afterInsert(TDataSet *) { Events << "AfterInsert"; }
    void newRecord(TDataSet *) { Events << "OnNewRecord"; }
    void beforePost(TDataSet *) { Events << "BeforePost"; }
    void afterPost(TDataSet *) { Events << "AfterPost"; }
    void beforeCancel(TDataSet *) { Events << "BeforeCancel"; }
    void afterCancel(TDataSet *) { Events << "AfterCancel"; }
    void beforeDelete(TDataSet *) { Events << "BeforeDelete"; }
    void afterDelete(TDataSet *) { Events << "AfterDelete"; }
    void beforeScroll(TDataSet *) { Events << "BeforeScroll"; }
    void afterScroll(TDataSet *) { Events << "AfterScroll"; }
};

// Writes each notification the link receives into a list owned by the caller. The "link:" prefix
// lets a test filter these entries from the dataset's own events.
class TPlatformLoggingLink : public TDataLink
{
public:
    // Only a reference is kept, so the list must live longer than the link.
    explicit TPlatformLoggingLink(QStringList &events) : m_events(events) {}
    int DataSetChanges = 0;

protected:
    void ActiveChanged() override { m_events << "link:ActiveChanged"; }
    void EditingChanged() override { m_events << "link:EditingChanged"; }
    void CheckBrowseMode() override { m_events << "link:CheckBrowseMode"; }
    void DataSetChanged() override
    {
        ++DataSetChanges;
        m_events << "link:DataSetChanged";
    }
    void DataSetScrolled(int distance) override
    {
        m_events << QStringLiteral("link:DataSetScrolled(%1)").arg(distance);
    }
    void RecordChanged(TField *field) override
    {
        // A null field is logged as "nil"; entering the edit state produces one, while a write to
        // a field names that field.
        m_events << QStringLiteral("link:RecordChanged(%1)").arg(field ? field->FieldName() : "nil");
    }
    void UpdateData() override { m_events << "link:UpdateData"; }

private:
    QStringList &m_events;
};

// The dataset with a data source and a link whose window has a chosen size.
struct TPlatformLinkedRows
{
    explicit TPlatformLinkedRows(int rows, int window = 1)
        : DataSet(platformColumns, platformRows(rows)), Link(Log.Events)
    {
        // Source, window size and link are in place before the opening, so the first fetch already
        // knows the window.
        Source.SetDataSet(&DataSet);
        Link.SetBufferCount(window);
        Link.SetDataSource(&Source);
        DataSet.Open();
        // Attached only after the opening, so the handlers log nothing of it. The link was
        // listening already, and clearing the list removes its entries.
        Log.Attach(DataSet);
        Log.Events.clear();
    }

    QString Name() { return DataSet.FieldByName("name")->AsString(); }

    // Declared first because Link is constructed with a reference to its list. Members are
    // destroyed in reverse order, so the list is still there while the others go.
    TPlatformEventLog Log;
    TTestRowsDataSet DataSet;
    TDataSource Source;
    TPlatformLoggingLink Link;
};

// ---- navigation

enum class TPlatformStep { First, Last, MoveBy };

// One step and the state expected after it. Distance has a meaning only for MoveBy.
struct TPlatformMove
{
    TPlatformStep Step;
    int Distance;
    int Moved; // what MoveBy answers
    bool Bof;
    bool Eof;
    // Zero when there is no current record.
    int RecNo;
};

struct TPlatformNavigationCase
{
    const char *Name;
    int Rows;
    bool BofAtOpen;
    bool EofAtOpen;
    QList<TPlatformMove> Moves;
};

// Each test gets a navigation case and a window size, so every case runs under every window.
class PlatformDataSetNavigation
    : public testing::TestWithParam<std::tuple<TPlatformNavigationCase, int>>
{};

TEST_P(PlatformDataSetNavigation, BofEofRecNoAndMoveByFollowTheCursor)
{
    const auto &[c, window] = GetParam();
    TPlatformLinkedRows rows(c.Rows, window);
    TTestRowsDataSet &dataSet = rows.DataSet;
    EXPECT_EQ(dataSet.Bof(), c.BofAtOpen);
    EXPECT_EQ(dataSet.Eof(), c.EofAtOpen);
    EXPECT_EQ(dataSet.RecordCount(), c.Rows);
    for (const TPlatformMove &move : c.Moves) {
        // First and Last return no distance, so this stays 0 for them, as the tables expect.
        int moved = 0;
        switch (move.Step) {
        case TPlatformStep::First: dataSet.First(); break;
        case TPlatformStep::Last: dataSet.Last(); break;
        case TPlatformStep::MoveBy: moved = dataSet.MoveBy(move.Distance); break;
        }
        // The trace lasts until the end of the loop body and names the step in any failure below
        // it.
        SCOPED_TRACE(testing::Message() << "step " << int(move.Step) << " by " << move.Distance);
        EXPECT_EQ(moved, move.Moved);
        EXPECT_EQ(dataSet.Bof(), move.Bof);
        EXPECT_EQ(dataSet.Eof(), move.Eof);
        EXPECT_EQ(dataSet.RecNo(), move.RecNo);
        // Without a record the number is 0 and the field must read as null; otherwise the id
        // equals the record number.
        if (move.RecNo > 0)
            EXPECT_EQ(dataSet.FieldByName("id")->AsInteger(), move.RecNo);
        else
            EXPECT_TRUE(dataSet.FieldByName("id")->IsNull());
    }
}

using enum TPlatformStep;
// In the seven-row case MoveBy(10) from row 4 gets only 3 rows further and sets Eof at row 7;
// MoveBy(-10) from row 5 answers -4 and sets Bof. Arriving exactly on the last row with MoveBy(6)
// leaves Eof false, and only the attempt to go beyond it sets the flag. Last sets it at once.
const TPlatformNavigationCase platformNavigationCases[] = {
    {"NoRows", 0, true, true,
     {{MoveBy, 1, 0, true, true, 0}, {MoveBy, -1, 0, true, true, 0}, {Last, 0, 0, true, true, 0},
      {First, 0, 0, true, true, 0}}},
    {"OneRow", 1, true, false,
     {{MoveBy, 1, 0, false, true, 1}, {MoveBy, 1, 0, false, true, 1}, {MoveBy, -1, 0, true, false, 1},
      {Last, 0, 0, false, true, 1}, {First, 0, 0, true, false, 1}}},
    {"SevenRows", 7, true, false,
     {{MoveBy, 3, 3, false, false, 4}, {MoveBy, 10, 3, false, true, 7}, {MoveBy, -2, -2, false, false, 5},
      {MoveBy, -10, -4, true, false, 1}, {Last, 0, 0, false, true, 7}, {MoveBy, -1, -1, false, false, 6},
      {First, 0, 0, true, false, 1}, {MoveBy, 6, 6, false, false, 7}, {MoveBy, 1, 0, false, true, 7}}},
};

// Three cases times three windows make nine tests. The window of 10 is larger than any of the
// tables.
INSTANTIATE_TEST_SUITE_P(
    Windows, PlatformDataSetNavigation,
    testing::Combine(testing::ValuesIn(platformNavigationCases), testing::Values(1, 3, 10)),
    [](const auto &info) {
        // Gives names such as SevenRows_Window3.
        return std::string(std::get<0>(info.param).Name) + "_Window"
               + std::to_string(std::get<1>(info.param));
    });

TEST(PlatformDataSet, BookmarkReturnsToItsRowFromAnyWindow)
{
    for (const int window : {1, 4}) {
        TPlatformLinkedRows rows(9, window);
        TTestRowsDataSet &dataSet = rows.DataSet;
        // From row 1 this leads to row 6, the record number expected after the return.
        dataSet.MoveBy(5);
        const TBookmark mark = dataSet.GetBookmark();
        ASSERT_EQ(mark.size(), 4);
        EXPECT_TRUE(dataSet.BookmarkValid(mark));
        // The cursor has to leave the marked row first, or the return would prove nothing.
        dataSet.Last();
        dataSet.GotoBookmark(mark);
        EXPECT_EQ(dataSet.RecNo(), 6) << "window " << window;
        EXPECT_EQ(rows.Name(), "row 6");
        dataSet.Next();
        EXPECT_EQ(rows.Name(), "row 7") << "the window around the bookmark holds its neighbours";
    }
}

TEST(PlatformDataSet, LinkWindowScrollsOnlyWhenTheActiveRecordLeavesIt)
{
    TPlatformLinkedRows rows(6, 3);
    rows.DataSet.Next();
    rows.DataSet.Next();
    rows.DataSet.Next();
    // The window first covers rows 1 to 3. Two steps stay inside it and report a distance of 0;
    // the third needs row 4, so the window moves by one to rows 2 to 4.
    EXPECT_EQ(rows.Log.Events.filter("link:DataSet"),
              QStringList({"link:DataSetScrolled(0)", "link:DataSetScrolled(0)",
                           "link:DataSetScrolled(1)"}));
    // The index counts within the window: row 4 is the last of its three records. The link's
    // record count is likewise that of the window and not the table's six.
    EXPECT_EQ(rows.Link.ActiveRecord(), 2);
    EXPECT_EQ(rows.Link.RecordCount(), 3);
    // Choosing a record in the link moves the dataset's current record as well, which the name
    // below shows.
    rows.Link.SetActiveRecord(0);
    EXPECT_EQ(rows.Name(), "row 2") << "the first record of the window after one scroll";
}

// ---- editing and its events

TEST(PlatformDataSet, EditFieldChangePostInTheOrderTheLinksExpect)
{
    TPlatformLinkedRows rows(3);
    // Edits the second row, so that a write to the wrong row would show; the events of this move
    // are discarded.
    rows.DataSet.Next();
    rows.Log.Events.clear();
    rows.DataSet.Edit();
    rows.DataSet.FieldByName("name")->SetAsString("changed");
    // While the edit is pending the stored value can still be read next to the new one.
    EXPECT_EQ(rows.DataSet.FieldByName("name")->OldValue().AsString(), "row 2");
    rows.DataSet.Post();
    // The order lets each party act in time: links are asked for their data before BeforePost
    // runs, so that handler sees the final record. The state change reaches the links before the
    // refreshed data does, and AfterPost comes last.
    EXPECT_EQ(rows.Log.Events,
              QStringList({"link:CheckBrowseMode", "BeforeEdit", "link:EditingChanged",
                           "link:RecordChanged(nil)", "AfterEdit", "link:RecordChanged(name)",
                           "link:UpdateData", "link:CheckBrowseMode", "BeforePost",
                           "link:EditingChanged", "link:DataSetChanged", "AfterPost"}));
    EXPECT_EQ(rows.DataSet.Rows()[1][1].AsString(), "changed");
    EXPECT_EQ(rows.DataSet.State(), dsBrowse);
    EXPECT_EQ(rows.Name(), "changed");
}

TEST(PlatformDataSet, CancelRestoresTheRecordAndDeleteScrolls)
{
    TPlatformLinkedRows rows(3);
    rows.DataSet.Edit();
    rows.DataSet.FieldByName("name")->SetAsString("lost");
    rows.DataSet.Cancel();
    EXPECT_EQ(rows.Name(), "row 1");
    // Checks the stored row besides the field, since the field shows only the record buffer.
    EXPECT_EQ(rows.DataSet.Rows()[0][1].AsString(), "row 1");
    rows.Log.Events.clear();

    rows.DataSet.Delete();
    // Scroll events fire although the cursor stays at the first position, because another record
    // has become the current one there.
    EXPECT_EQ(rows.Log.Events,
              QStringList({"link:CheckBrowseMode", "BeforeDelete", "BeforeScroll",
                           "link:DataSetChanged", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(rows.DataSet.RecordCount(), 2);
    EXPECT_EQ(rows.Name(), "row 2");
}

TEST(PlatformDataSet, CancelEventsComeBetweenCheckAndResync)
{
    TPlatformLinkedRows rows(2);
    rows.DataSet.Edit();
    // Drops the events of Edit, so that only those of Cancel are compared.
    rows.Log.Events.clear();
    rows.DataSet.Cancel();
    // No UpdateData appears: a cancel does not ask the links for values that are about to be
    // thrown away.
    EXPECT_EQ(rows.Log.Events,
              QStringList({"link:CheckBrowseMode", "BeforeCancel", "link:EditingChanged",
                           "link:DataSetChanged", "AfterCancel"}));
}

TEST(PlatformDataSet, InsertGoesBeforeTheActiveRecordWhateverTheWindow)
{
    // With a window of five the cursor rests on the last buffer fetched, not on the
    // active record; the new row must still land before the active one.
    TPlatformLinkedRows rows(6, 5);
    // Makes row 3 the active one, at index 2 of the stored rows.
    rows.DataSet.MoveBy(2);
    rows.Log.Events.clear();
    rows.DataSet.Insert();
    // Unlike a delete, an insert raises no scroll events.
    EXPECT_EQ(rows.Log.Events,
              QStringList({"link:CheckBrowseMode", "BeforeInsert", "link:EditingChanged", "OnNewRecord",
                           "link:DataSetChanged", "AfterInsert"}));
    EXPECT_EQ(rows.DataSet.RecNo(), 0) << "no record number while inserting";
    rows.DataSet.FieldByName("id")->SetAsInteger(99);
    rows.DataSet.Post();
    ASSERT_EQ(rows.DataSet.Rows().size(), 7);
    // The new row takes index 2 and pushes the old third row to index 3; the cursor stays on the
    // new row, now number 3.
    EXPECT_EQ(rows.DataSet.Rows()[2][0].AsInteger(), 99);
    EXPECT_EQ(rows.DataSet.Rows()[3][0].AsInteger(), 3);
    EXPECT_EQ(rows.DataSet.FieldByName("id")->AsInteger(), 99);
    EXPECT_EQ(rows.DataSet.RecNo(), 3);
}

TEST(PlatformDataSet, AppendAddsAtTheEndAndCancelLeavesNoRow)
{
    // Starts without rows, so the first append has no active record to relate to.
    TPlatformLinkedRows rows(0, 3);
    rows.DataSet.Append();
    // The abandoned record must leave no trace, neither in the table nor for the appends that
    // follow.
    rows.DataSet.Cancel();
    EXPECT_TRUE(rows.DataSet.IsEmpty());
    rows.DataSet.Append();
    rows.DataSet.FieldByName("id")->SetAsInteger(1);
    rows.DataSet.Post();
    rows.DataSet.Append();
    rows.DataSet.FieldByName("id")->SetAsInteger(2);
    rows.DataSet.Post();
    EXPECT_EQ(rows.DataSet.Rows().size(), 2);
    // The second append lands behind the first although the window has room for both rows.
    EXPECT_EQ(rows.DataSet.Rows()[1][0].AsInteger(), 2);
    EXPECT_EQ(rows.DataSet.RecNo(), 2);
}

TEST(PlatformDataSet, WritingOutsideEditingAndReadOnlyDatasetsAreRefused)
{
    TPlatformLinkedRows rows(2);
    // The lookup ignores case; the column is called "name".
    TField *name = rows.DataSet.FieldByName("NAME");
    EXPECT_THROW(name->SetAsString("x"), EDatabaseError);
    // Post is refused as well when nothing is being edited.
    EXPECT_THROW(rows.DataSet.Post(), EDatabaseError);
    rows.DataSet.ReadOnlyRows = true;
    EXPECT_THROW(rows.DataSet.Edit(), EDatabaseError);
    EXPECT_THROW(rows.DataSet.Delete(), EDatabaseError);
    // The refused delete has left both rows in place.
    EXPECT_EQ(rows.DataSet.Rows().size(), 2);
    rows.DataSet.ReadOnlyRows = false;
    name->SetReadOnly(true);
    // The dataset itself may be edited again; only the write to this one field is refused.
    rows.DataSet.Edit();
    EXPECT_THROW(name->SetAsString("x"), EDatabaseError);
}

// Error handler whose answer the test sets beforehand, with a count of its calls.
class TPlatformErrorAction : public QObject
{
public:
    TDataAction Action = daFail;
    int Calls = 0;
    void onError(TDataSet *, EDatabaseError &, TDataAction &action)
    {
        ++Calls;
        // The parameter is a reference, and what is written here decides how the failed operation
        // ends.
        action = Action;
    }
};

TEST(PlatformDataSet, PostErrorHandlerDecidesWhetherTheErrorIsRaised)
{
    TPlatformLinkedRows rows(1);
    // A required field that is cleared makes Post fail, which is the error the handler gets.
    rows.DataSet.FieldByName("id")->SetRequired(true);
    TPlatformErrorAction handler;
    rows.DataSet.SetOnPostError({&handler, &TPlatformErrorAction::onError});
    rows.DataSet.Edit();
    rows.DataSet.FieldByName("id")->Clear();
    // The handler still answers daFail, so the original error is raised. With daAbort the same
    // failure ends in EAbort.
    EXPECT_THROW(rows.DataSet.Post(), EDatabaseError);
    handler.Action = daAbort;
    EXPECT_THROW(rows.DataSet.Post(), EAbort);
    EXPECT_EQ(handler.Calls, 2);
    EXPECT_EQ(rows.DataSet.State(), dsEdit) << "a failed post stays in edit state";
}

TEST(PlatformDataSet, DisabledControlsHearOneDataSetChangeAfterManyMoves)
{
    TPlatformLinkedRows rows(8, 3);
    rows.DataSet.DisableControls();
    rows.DataSet.Next();
    // A second, nested disable: the first EnableControls below only undoes this one, and the link
    // stays silent through Last and First.
    rows.DataSet.DisableControls();
    rows.DataSet.MoveBy(4);
    rows.DataSet.EnableControls();
    rows.DataSet.Last();
    rows.DataSet.First();
    EXPECT_EQ(rows.Link.DataSetChanges, 0);
    rows.DataSet.EnableControls();
    // The moves made in between are not replayed; one change notification stands for all of them.
    EXPECT_EQ(rows.Link.DataSetChanges, 1);
    EXPECT_FALSE(rows.Log.Events.filter("link:").contains("link:DataSetScrolled(0)"));
    EXPECT_EQ(rows.Log.Events.filter("link:"), QStringList({"link:DataSetChanged"}));
}

TEST(PlatformDataSet, CloseReachesLinksEvenWhileControlsAreDisabled)
{
    TPlatformLinkedRows rows(2);
    rows.DataSet.DisableControls();
    rows.DataSet.Close();
    // The link is inactive before the controls are enabled again, so the close did not wait for
    // that.
    EXPECT_FALSE(rows.Link.Active());
    rows.DataSet.EnableControls();
    // Enabling the controls adds no DataSetChanged, since the dataset is closed by then.
    EXPECT_EQ(rows.Log.Events.filter("link:"), QStringList({"link:ActiveChanged"}));
}

class TPlatformCalcHandler : public QObject
{
public:
    // Also runs for a fetched record, when the dataset is not being edited, and its write to the
    // calculated field is still accepted.
    void calc(TDataSet *dataSet)
    {
        dataSet->FieldByName("twice")->SetAsInteger(dataSet->FieldByName("id")->AsInteger() * 2);
    }
};

TEST(PlatformDataSet, CalculatedFieldsFollowFetchesAndEdits)
{
    TTestRowsDataSet dataSet(platformColumns, platformRows(3));
    // The fields are made before the opening, so the dataset uses them and creates no default
    // ones. That is also why they remain after the close.
    for (const auto &[name, type] : {std::pair{"id", ftInteger}, std::pair{"name", ftWideString}}) {
        TField *field = CreateFieldOfClass(DefaultFieldClass(type), &dataSet);
        field->SetFieldName(name);
        field->SetDataSet(&dataSet);
    }
    auto *twice = new TIntegerField(&dataSet);
    twice->SetFieldName("twice");
    // Set before the field joins the dataset, since no stored column called "twice" exists for it.
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(&dataSet);
    TPlatformCalcHandler handler;
    dataSet.SetOnCalcFields({&handler, &TPlatformCalcHandler::calc});
    dataSet.Open();
    dataSet.Next();
    // The second row has id 2.
    EXPECT_EQ(twice->AsInteger(), 4);
    // A calculated field has no column behind it, which its number -1 shows.
    EXPECT_EQ(twice->FieldNo(), -1);
    dataSet.Edit();
    dataSet.FieldByName("id")->SetAsInteger(21);
    // The write to id recalculates at once, before any Post: 21 becomes 42.
    EXPECT_EQ(twice->AsInteger(), 42);
    EXPECT_FALSE(dataSet.DefaultFields());
    dataSet.Close();
    EXPECT_EQ(dataSet.FieldCount(), 3) << "fields made before opening outlive the close";
}

// Lets a test give the dataset a master by setting a data source.
class TPlatformMasterDataSet : public TTestRowsDataSet
{
public:
    using TTestRowsDataSet::TTestRowsDataSet;
    TDataSource *Master = nullptr;
    TDataSource *GetDataSource() const override { return Master; }
};

TEST(PlatformDataSet, IsLinkedToFollowsTheChainOfMasters)
{
    TPlatformMasterDataSet a(platformColumns, {}), b(platformColumns, {});
    TDataSource sourceA, sourceB;
    sourceA.SetDataSet(&a);
    sourceB.SetDataSet(&b);
    b.Master = &sourceA;
    // The chain runs from sourceB to b, from there to b's master sourceA, and so to a.
    EXPECT_TRUE(a.IsLinkedTo(&sourceB));
    EXPECT_TRUE(a.IsLinkedTo(&sourceA));
    // The question has a direction: sourceA leads to a, which has no master, so b is never
    // reached.
    EXPECT_FALSE(b.IsLinkedTo(&sourceA));
    EXPECT_FALSE(a.IsLinkedTo(nullptr));
}

class TPlatformMasterListener : public QObject
{
public:
    QStringList Calls;
    void change(QObject *) { Calls << "change"; }
    void disable(QObject *) { Calls << "disable"; }
};

TEST(PlatformDataSet, MasterLinkReportsMovesOfTheMasterAndItsEnd)
{
    TPlatformLinkedRows master(3);
    TTestRowsDataSet detail(platformColumns, platformRows(1));
    detail.Open();
    TPlatformMasterListener listener;
    TMasterDataLink link(&detail);
    // The handlers are set before the field names and the source, so that the calls caused by
    // those two are counted too.
    link.SetOnMasterChange({&listener, &TPlatformMasterListener::change});
    link.SetOnMasterDisable({&listener, &TPlatformMasterListener::disable});
    link.SetFieldNames("id");
    link.SetDataSource(&master.Source);
    // The name has been resolved to a field of the open master.
    ASSERT_EQ(link.Fields().size(), 1);
    master.DataSet.Next();
    master.DataSet.Edit();
    // The write adds no entry of its own because name is not among the link's fields; only the
    // edit and the cancel around it report a change.
    master.DataSet.FieldByName("name")->SetAsString("not a link field");
    master.DataSet.Cancel();
    master.DataSet.Close();
    // Disabled while it has no source, then: attached, moved, edited, cancelled, closed.
    EXPECT_EQ(listener.Calls,
              QStringList({"disable", "change", "change", "change", "change", "disable"}));
    EXPECT_EQ(link.GetDetailDataSet(), &detail);
}

// ---- fields and their classes

class TPlatformOtherWideField : public TWideStringField
{
    Q_OBJECT
public:
    // The default table holds only the meta-object, and a meta-object can construct a class only
    // through an invokable constructor.
    Q_INVOKABLE explicit TPlatformOtherWideField(QObject *owner = nullptr) : TWideStringField(owner) {}
};

TEST(PlatformDataSet, CreateFieldsMakesTheClassesOfTheDefaultTable)
{
    // The table of default classes is shared, so the earlier entry is kept and put back; other
    // tests would otherwise get the class set here.
    const TFieldClass saved = DefaultFieldClass(ftWideString);
    SetDefaultFieldClass(ftWideString, &TPlatformOtherWideField::staticMetaObject);
    TTestRowsDataSet dataSet({{"id", ftInteger}, {"name", ftWideString, 5}, {"cursor", ftCursor}},
                             {{Variant(1), Variant("abcdefgh"), Variant::Null()}});
    // An exception from the opening must not leave the changed entry behind, so it is restored
    // before the exception travels on.
    try {
        dataSet.Open();
    } catch (...) {
        SetDefaultFieldClass(ftWideString, saved);
        throw;
    }
    // The fields already exist at this point, so the entry can go back before the checks.
    SetDefaultFieldClass(ftWideString, saved);
    EXPECT_EQ(dataSet.FieldCount(), 2) << "a type without a class gives no field";
    EXPECT_TRUE(qobject_cast<TPlatformOtherWideField *>(dataSet.FieldByName("name")));
    EXPECT_TRUE(qobject_cast<TIntegerField *>(dataSet.FieldByName("ID")));
    // Eight characters were stored in a column of size 5, so three are cut off.
    EXPECT_EQ(dataSet.FieldByName("name")->AsString(), "abcde") << "the native buffer holds Size units";
    EXPECT_EQ(dataSet.FindField("missing"), nullptr);
    EXPECT_THROW(dataSet.FieldByName("missing"), EDatabaseError);
    dataSet.Close();
    EXPECT_EQ(dataSet.FieldCount(), 0) << "default fields go with the close";
}

// A stored value with the texts a field must show for it, when edited and when displayed.
struct TPlatformFieldCase
{
    const char *Name;
    TFieldType Type;
    Variant Stored;
    QString Text;
    QString DisplayText;
};

class PlatformFieldValues : public testing::TestWithParam<TPlatformFieldCase>
{};

TEST_P(PlatformFieldValues, ValueTravelsThroughNativeBuffersAndBack)
{
    const TPlatformFieldCase &c = GetParam();
    // The second row is null, so the same field is tested with and without a value. A size of 40
    // has room for the longest text, the 38 characters of the GUID.
    TTestRowsDataSet dataSet({{"v", c.Type, 40}}, {{c.Stored}, {Variant::Null()}});
    dataSet.Open();
    TField *field = dataSet.Fields()[0];
    EXPECT_FALSE(field->IsNull());
    EXPECT_EQ(field->Text(), c.Text);
    EXPECT_EQ(field->DisplayText(), c.DisplayText);
    EXPECT_TRUE(field->AsVariant() == c.Stored);
    dataSet.Edit();
    // Writing the field's own text back checks that parsing undoes formatting for each type.
    field->SetText(c.Text);
    dataSet.Post();
    EXPECT_TRUE(dataSet.Rows()[0][0] == c.Stored) << "written back from its own text";
    dataSet.Next();
    // The field object is the same as before; the move alone must make it null, with nothing left
    // of the first row.
    EXPECT_TRUE(field->IsNull());
    EXPECT_TRUE(field->AsVariant().IsNull());
    EXPECT_EQ(field->Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Types, PlatformFieldValues,
    testing::Values(
        TPlatformFieldCase{"Integer", ftInteger, Variant(qint32(-17)), "-17", "-17"},
        TPlatformFieldCase{"Largeint", ftLargeint, Variant(qint64(1) << 40), "1099511627776",
                           "1099511627776"},
        TPlatformFieldCase{"Float", ftFloat, Variant(2.5), "2.5", "2.5"},
        TPlatformFieldCase{"Boolean", ftBoolean, Variant(true), "True", "True"},
        TPlatformFieldCase{"WideString", ftWideString, Variant("Grüße"), "Grüße", "Grüße"},
        TPlatformFieldCase{"String", ftString, Variant("plain"), "plain", "plain"},
        TPlatformFieldCase{"Guid", ftGuid, Variant("{00112233-4455-6677-8899-AABBCCDDEEFF}"),
                           "{00112233-4455-6677-8899-AABBCCDDEEFF}",
                           "{00112233-4455-6677-8899-AABBCCDDEEFF}"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(PlatformDataSet, DateTimeFieldsConvertBetweenNativeAndMomentForms)
{
    // 2024-01-15 10:30:00.250 and the days before the calendar's turn of 1899-12-30.
    const TDateTime moment = EncodeDateTime({2024, 1, 15, 10, 30, 0, 250});
    // Before the turn of the calendar the whole part counts days backwards while the fraction
    // still runs forward: day -1 plus a quarter of a day.
    const TDateTime early = -1.25; // 1899-12-29 06:00
    TTestRowsDataSet dataSet({{"dt", ftDateTime}, {"d", ftDate}, {"t", ftTime}},
                             {{Variant::FromDateTime(moment), Variant::FromDateTime(moment),
                               Variant::FromDateTime(moment)},
                              {Variant::FromDateTime(early), Variant::FromDateTime(early),
                               Variant::FromDateTime(early)}});
    dataSet.Open();
    EXPECT_DOUBLE_EQ(dataSet.FieldByName("dt")->AsDateTime(), moment);
    // A date field drops the time of day and a time field drops the day, although all three got
    // the same moment.
    EXPECT_DOUBLE_EQ(dataSet.FieldByName("d")->AsDateTime(), EncodeDate(2024, 1, 15));
    EXPECT_DOUBLE_EQ(dataSet.FieldByName("t")->AsDateTime(), EncodeTime(10, 30, 0, 250));
    EXPECT_EQ(dataSet.FieldByName("d")->DataSize(), 4);
    dataSet.Next();
    EXPECT_DOUBLE_EQ(dataSet.FieldByName("dt")->AsDateTime(), early);
    EXPECT_DOUBLE_EQ(dataSet.FieldByName("d")->AsDateTime(), -1.0);
    // The time of day is positive even for a negative moment: 0.25 and not -0.25.
    EXPECT_DOUBLE_EQ(dataSet.FieldByName("t")->AsDateTime(), 0.25);

    TValueBuffer native;
    TValueBuffer outside(8, '\0');
    // About 1916 years before the end of 1899, and so earlier than year 1.
    const double beforeYearOne = -700000.0;
    // The conversion takes raw bytes, so the double is copied into the buffer as it lies in
    // memory.
    std::memcpy(outside.data(), &beforeYearOne, 8);
    EXPECT_THROW(dataSet.DataConvert(dataSet.FieldByName("dt"), outside, native, true), EConvertError);
}

TEST(PlatformDataSet, BooleanTextAcceptsTheBeginningOfItsDisplayValues)
{
    TTestRowsDataSet dataSet({{"b", ftBoolean}}, {{Variant(false)}});
    dataSet.Open();
    auto *field = qobject_cast<TBooleanField *>(dataSet.Fields()[0]);
    ASSERT_TRUE(field);
    // The text for true comes first.
    field->SetDisplayValues("Yes;No");
    dataSet.Edit();
    // The beginning is compared without regard to case: "y" and "ye" match "Yes", and "NO" matches
    // "No".
    for (const auto &[text, value] : {std::pair{"y", true}, std::pair{"NO", false}, std::pair{"ye", true}}) {
        field->SetAsString(text);
        EXPECT_EQ(field->AsBoolean(), value) << text;
    }
    // The last text written was "ye", yet the field answers with the full display value.
    EXPECT_EQ(field->AsString(), "Yes");
    EXPECT_THROW(field->SetAsString("maybe"), EDatabaseError);
    // An empty text would be the beginning of both values, so it is treated apart and clears the
    // field.
    field->SetAsString("");
    EXPECT_TRUE(field->IsNull());
}

TEST(PlatformDataSet, FloatFieldTextFollowsFormatsAndTheCurrencyFlag)
{
    TTestRowsDataSet dataSet({{"f", ftFloat}, {"c", ftCurrency}}, {{Variant(1234.5), Variant(2.0)}});
    dataSet.Open();
    auto *f = qobject_cast<TFloatField *>(dataSet.FieldByName("f"));
    auto *c = qobject_cast<TFloatField *>(dataSet.FieldByName("c"));
    ASSERT_TRUE(f && c);
    EXPECT_TRUE(c->Currency());
    // The text for editing has the currency's decimals but no symbol; the display text uses the
    // full currency format.
    EXPECT_EQ(c->Text(), FloatToStrF(2.0, ffFixed, 15, TFormatSettings::User().CurrencyDecimals));
    EXPECT_EQ(c->DisplayText(), FloatToStrF(2.0, ffCurrency, 15, TFormatSettings::User().CurrencyDecimals));
    f->SetDisplayFormat("0.00");
    EXPECT_EQ(f->DisplayText(), FormatFloat("0.00", 1234.5));
    EXPECT_EQ(f->Text(), FormatFloat("0.00", 1234.5)) << "no edit format: the display format edits";
    // Once an edit format is set, the text for editing no longer follows the display format.
    f->SetEditFormat("0");
    EXPECT_EQ(f->Text(), FormatFloat("0", 1234.5));
    // A precision above 15 is cut to 15 and not refused.
    f->SetPrecision(40);
    EXPECT_EQ(f->Precision(), 15);
}

// ---- streams

class TPlatformSmallStepStream : public TMemoryStream
{
protected:
    // A small step makes the growth visible with a few bytes.
    qint64 CapacityStep() const override { return 64; }
};

TEST(PlatformMemoryStream, GrowsByItsCapacityStep)
{
    TPlatformSmallStepStream small;
    TMemoryStream plain;
    const QByteArray byte("x");
    small.WriteBuffer(byte.constData(), 1);
    plain.WriteBuffer(byte.constData(), 1);
    // One byte already takes a whole step of capacity, 64 here and 8192 in the plain stream.
    EXPECT_EQ(small.Capacity(), 64);
    EXPECT_EQ(plain.Capacity(), 8192);
    const QByteArray more(64, 'y');
    // One and 64 bytes make 65, just beyond the first step, so the capacity becomes 128 while the
    // size stays exact.
    small.WriteBuffer(more.constData(), more.size());
    EXPECT_EQ(small.Capacity(), 128);
    EXPECT_EQ(small.Size(), 65);
    // Writing leaves the position at the end, where nothing would be left to read.
    small.SetPosition(0);
    EXPECT_EQ(small.ReadRest(), byte + more);
    small.Clear();
    EXPECT_EQ(small.Capacity(), 0);
    EXPECT_EQ(small.Size(), 0);
    char c = 0;
    // ReadBuffer has to deliver the full count or throw; the cleared stream has not even one byte.
    EXPECT_THROW(small.ReadBuffer(&c, 1), EStreamError);
}

} // namespace

#include "PlatformDataSetTest.moc"
