/*
 * Tests the data set that presents a list of QObjects as records, one field per supported
 * property. Opening builds the fields from the item class and the records from the list; Post
 * writes a record back into its object, and changes made to the list or its items come back as a
 * refresh. Record numbers start at 1 and list indices at 0, so record 2 is list[1]. The tests
 * cover the kinds of property, text that cannot be converted, editing in step with the list, and
 * binding to a list.
 */
#include "ObjectDataSetTestSupport.h"

#include "Data/SQLite3/MetadataTables.h"
#include "ObjectEditor/ObjectDataSetGeneric.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ObjectDataSetTest {
namespace {

using namespace Jorv::System;
using Jorv::ObjectEditor::TDLObjectDataSet;

// ---- one row per property kind: its field, and its value out to the record and back

struct TKindCase
{
    // Also becomes part of the test's name, where googletest accepts no blanks or punctuation.
    const char *Name;
    const char *Property;
    TFieldType Type;
    // 0 means that the size is not checked.
    int Size;
    std::function<void(TKindsItem &)> Set;
    // The field's text for the value; null: not compared (formats of the locale).
    const char *Text;
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const TKindCase &Case, std::ostream *Stream) { *Stream << Case.Name; }

const TKindCase KindCases[] = {
    {"Int", "Number", ftInteger, 0, [](TKindsItem &i) { i.SetNumber(-42); }, "-42"},
    {"Int64", "Big", ftLargeint, 0, [](TKindsItem &i) { i.SetBig(9'000'000'000LL); }, "9000000000"},
    {"Char", "Letter", ftWideString, 1, [](TKindsItem &i) { i.SetLetter(u'Z'); }, "Z"},
    {"Boolean", "Flag", ftBoolean, 0, [](TKindsItem &i) { i.SetFlag(true); }, nullptr},
    {"Enumeration", "Colour", ftWideMemo, 0, [](TKindsItem &i) { i.SetColour(TKindsItem::clBlue); }, "clBlue"},
    {"String", "Name", ftWideMemo, 0, [](TKindsItem &i) { i.SetName(QStringLiteral("caf\u00e9")); }, "caf\u00e9"},
    {"Set", "Styles", ftWideMemo, 0,
     [](TKindsItem &i) { i.SetStyles(TKindsItem::stBold | TKindsItem::stUnderline); }, "stBold,stUnderline"},
    {"Object", "Detail", ftWideMemo, 0, [](TKindsItem &i) { i.Detail()->SetNote(QStringLiteral("kept")); },
     nullptr},
    {"Currency", "Price", ftCurrency, 0,
     [](TKindsItem &i) { i.SetPrice(TCurrency::FromScaled(123'456)); }, nullptr},
    {"Date", "Day", ftDate, 0, [](TKindsItem &i) { i.SetDay(QDate(2024, 2, 29)); }, nullptr},
    {"Time", "Clock", ftTime, 0, [](TKindsItem &i) { i.SetClock(QTime(13, 45, 30, 250)); }, nullptr},
    {"DateTime", "Moment", ftDateTime, 0,
     [](TKindsItem &i) { i.SetMoment(QDateTime(QDate(1815, 6, 18), QTime(11, 30))); }, nullptr},
    {"Double", "Ratio", ftFloat, 0, [](TKindsItem &i) { i.SetRatio(0.1 + 0.2); }, nullptr},
};

class ObjectDataSetKinds : public testing::TestWithParam<TKindCase>
{
};

// Goes from object to record and from the record to a second object, so an error in either
// direction shows as a difference from the original item.
TEST_P(ObjectDataSetKinds, FieldTypeAndValueOutAndBack)
{
    const TKindCase &c = GetParam();
    TKindsList list;
    auto *item = new TKindsItem;
    c.Set(*item);
    list.Add(item);
    TDLObjectDataSet<TKindsItem> dataSet;
    dataSet.SetItems(&list);
    dataSet.Open();

    TField *field = dataSet.FindField(QString::fromLatin1(c.Property));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->DataType(), c.Type);
    if (c.Size) {
        EXPECT_EQ(field->Size(), c.Size);
    }
    if (c.Text) {
        EXPECT_EQ(field->AsString(), QString::fromUtf8(c.Text));
    }

    // Makes a new object from the current record. The caller owns it, hence the unique_ptr.
    std::unique_ptr<QObject> back(dataSet.ActiveRecordToObject());
    const QMetaObject *meta = back->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(c.Property));
    // A property that holds an object reads as a pointer, and the two items have different detail
    // objects. The note inside is compared instead of the address.
    if (property.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        EXPECT_EQ(property.read(back.get()).value<TItemDetail *>()->Note(), item->Detail()->Note());
    } else {
        EXPECT_EQ(property.read(back.get()), property.read(item));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ObjectDataSetKinds, testing::ValuesIn(KindCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// A float property gets no field and does not stop the data set from opening, unlike the
// unsupported type tested further down. The list is empty here, so the fields come from the class
// and not from an item.
TEST(ObjectDataSetFields, FloatHasNoFieldAndRecNoLeads)
{
    TKindsList list;
    TDLObjectDataSet<TKindsItem> dataSet;
    dataSet.SetItems(&list);
    dataSet.Open();
    EXPECT_EQ(dataSet.FindField(QStringLiteral("Rough")), nullptr);
    ASSERT_GT(dataSet.FieldCount(), 0);
    EXPECT_EQ(dataSet.Fields()[0]->FieldName(), QStringLiteral("RecNo"));
    EXPECT_EQ(dataSet.Fields()[0]->DataType(), ftInteger);
}

// Without a limit a string property is a memo field. With a limit of 100 it becomes a wide string
// of that size. The limit shapes the fields, which are made on opening, so it is refused while the
// data set is open.
TEST(ObjectDataSetFields, MaxStringSizeMakesWideStringsAndNeedsClosedDataSet)
{
    TKindsList list;
    TDLObjectDataSet<TKindsItem> dataSet;
    dataSet.SetItems(&list);
    dataSet.Open();
    EXPECT_EQ(dataSet.FindField(QStringLiteral("Name"))->DataType(), ftWideMemo);
    EXPECT_THROW(dataSet.SetMaxStringSize(100), EDatabaseError);
    dataSet.Close();
    dataSet.SetMaxStringSize(100);
    dataSet.Open();
    TField *name = dataSet.FindField(QStringLiteral("Name"));
    EXPECT_EQ(name->DataType(), ftWideString);
    EXPECT_EQ(name->Size(), 100);
}

TEST(ObjectDataSetFields, UnboundOrClasslessDataSetSaysWhatIsMissing)
{
    TDLObjectDataSet<TKindsItem> dataSet;
    try {
        dataSet.Open();
        // Reached only if Open did not raise. FAIL records the failure and leaves the test.
        FAIL() << "opened without a list";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unassigned Items property of TDLObjectDataSet"));
    }
    EXPECT_EQ(dataSet.Current(), nullptr);
}

// A property of a kind without a field names the property and its type.
class TUnsupportedItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPoint Lines READ Lines WRITE SetLines)

public:
    // Q_INVOKABLE makes the constructor known to the meta-object, through which an item can be
    // created without naming its class.
    Q_INVOKABLE TUnsupportedItem() = default;
    QPoint Lines() const { return {}; }
    void SetLines(const QPoint &) {}
};

TEST(ObjectDataSetFields, UnsupportedPropertyTypeNamesPropertyAndType)
{
    TJorvObjectList<TUnsupportedItem> list;
    TDLObjectDataSet<TUnsupportedItem> dataSet;
    dataSet.SetItems(&list);
    try {
        // The list is empty, so it is the class that is refused, before any value is read.
        dataSet.Open();
        FAIL() << "opened with a point property";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TDLObjectDataSet: Unsupported property type Lines: QPoint"));
    }
}

// The rows of a design's foreign keys: the constraint's name (an identifier text) and
// its child key (a list of column names, one per line) out to the record and back.
TEST(ObjectDataSetFields, SchemaNamesAndKeyColumnsAreTexts)
{
    TJorvObjectList<Jorv::SQLite3::TSQLiteForeignKeyInfo> list;
    auto *key = new Jorv::SQLite3::TSQLiteForeignKeyInfo;
    key->SetConstraintName(QStringLiteral("fk_owner"));
    key->SetChildKey({QStringLiteral("a"), QStringLiteral("b")});
    list.Add(key);
    TDLObjectDataSet<Jorv::SQLite3::TSQLiteForeignKeyInfo> dataSet;
    dataSet.SetItems(&list);
    dataSet.Open();
    EXPECT_EQ(dataSet.FindField(QStringLiteral("ConstraintName"))->AsString(), QStringLiteral("fk_owner"));
    // The list of columns is one text with a line break between the names. Post splits it again:
    // "c\nd" becomes the two columns c and d.
    EXPECT_EQ(dataSet.FindField(QStringLiteral("ChildKey"))->AsString(), QStringLiteral("a\nb"));
    dataSet.Edit();
    dataSet.FindField(QStringLiteral("ConstraintName"))->SetAsString(QStringLiteral("fk_renamed"));
    dataSet.FindField(QStringLiteral("ChildKey"))->SetAsString(QStringLiteral("c\nd"));
    dataSet.Post();
    EXPECT_EQ(key->ConstraintName(), QStringLiteral("fk_renamed"));
    EXPECT_EQ(key->ChildKey(), QStringList({QStringLiteral("c"), QStringLiteral("d")}));
}

// ---- posting text that fits no value

struct TBadTextCase
{
    // The field takes the text as it is; the conversion on Post is what fails.
    const char *Name;
    const char *Field;
    const char *Text;
};

void PrintTo(const TBadTextCase &Case, std::ostream *Stream) { *Stream << Case.Name; }

class ObjectDataSetBadText : public testing::TestWithParam<TBadTextCase>
{
};

// Post must convert all values before it changes the object. Number gets the valid value 8 along
// with the bad text, and the object must still hold 7 afterwards, so no part of a refused record
// is written.
TEST_P(ObjectDataSetBadText, PostRaisesAndObjectKeepsItsValues)
{
    TKindsList list;
    auto *item = new TKindsItem;
    item->SetColour(TKindsItem::clGreen);
    item->SetLetter(u'q');
    item->SetNumber(7);
    list.Add(item);
    TDLObjectDataSet<TKindsItem> dataSet;
    dataSet.SetItems(&list);
    dataSet.Open();
    dataSet.Edit();
    dataSet.FindField(QStringLiteral("Number"))->SetAsInteger(8);
    dataSet.FindField(QString::fromLatin1(GetParam().Field))->SetAsString(QString::fromLatin1(GetParam().Text));
    EXPECT_THROW(dataSet.Post(), EConvertError);
    EXPECT_EQ(item->Colour(), TKindsItem::clGreen);
    EXPECT_EQ(item->Letter(), u'q');
    EXPECT_EQ(item->Number(), 7);
    // Drops the edit that the refused Post left open.
    dataSet.Cancel();
}

// The set has one known element before the unknown one, so a valid beginning is not enough. An
// empty text has no character to take for Letter.
const TBadTextCase BadTextCases[] = {
    {"UnknownEnumerationName", "Colour", "clPurple"},
    {"UnknownSetElement", "Styles", "stBold,stShadow"},
    {"EmptyCharacter", "Letter", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, ObjectDataSetBadText, testing::ValuesIn(BadTextCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- editing, inserting, following the list

class ObjectDataSetEditing : public testing::Test
{
protected:
    // Starts each test with three items and the data set open on them: zero, one and two are
    // records 1, 2 and 3.
    void SetUp() override
    {
        for (const char *name : {"zero", "one", "two"}) {
            auto *item = new TKindsItem;
            item->SetName(QString::fromLatin1(name));
            list.Add(item);
        }
        dataSet.SetItems(&list);
        dataSet.Open();
    }

    // Reads the list itself, while recordNames reads through the data set. Comparing both shows
    // that they agree on order and content.
    QStringList names() const
    {
        QStringList result;
        for (qsizetype i = 0; i < list.Count(); ++i)
            result << list[i]->Name();
        return result;
    }
    // Moves through all records and leaves the data set at its end, so a test has to check RecNo
    // or the current record before calling it. Each entry is the record number and the name, such
    // as "1:zero".
    QStringList recordNames()
    {
        QStringList result;
        dataSet.First();
        while (!dataSet.Eof()) {
            result << dataSet.FindField(QStringLiteral("RecNo"))->AsString() + QLatin1Char(':')
                          + dataSet.FindField(QStringLiteral("Name"))->AsString();
            dataSet.Next();
        }
        return result;
    }

    // Declared before the data set and so destroyed after it: the data set goes while its list
    // still exists.
    TKindsList list;
    TDLObjectDataSet<TKindsItem> dataSet;
};

// The setter trims the text it is given. After Post the record must show the object's value,
// "padded", and not the text typed into the field.
TEST_F(ObjectDataSetEditing, PostWritesTheObjectAndShowsWhatItsSetterKept)
{
    dataSet.SetRecNoValue(2);
    dataSet.Edit();
    dataSet.FindField(QStringLiteral("Name"))->SetAsString(QStringLiteral("  padded  "));
    dataSet.Post();
    EXPECT_EQ(list[1]->Name(), QStringLiteral("padded"));
    EXPECT_EQ(dataSet.FindField(QStringLiteral("Name"))->AsString(), QStringLiteral("padded"));
    EXPECT_EQ(dataSet.RecNo(), 2);
}

// Insert places the new item before the current record, here at index 0, and Append behind the
// last one. The record numbers are counted anew: "zero" moves from 1 to 2.
TEST_F(ObjectDataSetEditing, InsertBeforeFirstLandsAtIndexZeroAndAppendAtTheEnd)
{
    dataSet.First();
    dataSet.Insert();
    dataSet.FindField(QStringLiteral("Name"))->SetAsString(QStringLiteral("first"));
    dataSet.Post();
    dataSet.Append();
    dataSet.FindField(QStringLiteral("Name"))->SetAsString(QStringLiteral("last"));
    dataSet.Post();
    EXPECT_EQ(names(), (QStringList{"first", "zero", "one", "two", "last"}));
    EXPECT_EQ(recordNames(), (QStringList{"1:first", "2:zero", "3:one", "4:two", "5:last"}));
}

// A new record is filled with the values a fresh item has. The list still counts 3 after Cancel,
// since an insert that is not posted leaves no item behind.
TEST_F(ObjectDataSetEditing, InsertedRecordStartsWithTheClassDefaults)
{
    dataSet.Insert();
    EXPECT_EQ(dataSet.FindField(QStringLiteral("Letter"))->AsString(), QStringLiteral("a"));
    EXPECT_EQ(dataSet.FindField(QStringLiteral("Colour"))->AsString(), QStringLiteral("clRed"));
    dataSet.Cancel();
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(ObjectDataSetEditing, DeleteRemovesTheObjectAndRenumbers)
{
    dataSet.SetRecNoValue(1);
    dataSet.Delete();
    EXPECT_EQ(names(), (QStringList{"one", "two"}));
    EXPECT_EQ(recordNames(), (QStringList{"1:one", "2:two"}));
}

// Reloading at once would throw away the user's edit, so a change to another item is only noted as
// pending. Post first writes Number into record 1 and then reloads, which brings in the new name
// of record 3. The record number is checked before recordNames moves away from it.
TEST_F(ObjectDataSetEditing, ChangeDuringEditWaitsForThePostThenReloads)
{
    dataSet.SetRecNoValue(1);
    dataSet.Edit();
    dataSet.FindField(QStringLiteral("Number"))->SetAsInteger(5);
    list[2]->SetName(QStringLiteral("changed meanwhile"));
    EXPECT_TRUE(dataSet.RefreshPending());
    EXPECT_EQ(dataSet.State(), dsEdit);
    dataSet.Post();
    EXPECT_FALSE(dataSet.RefreshPending());
    EXPECT_EQ(list[0]->Number(), 5);
    EXPECT_EQ(dataSet.RecNo(), 1);
    EXPECT_EQ(recordNames(), (QStringList{"1:zero", "2:one", "3:changed meanwhile"}));
}

// With no edit to protect, the refresh happens inside the setter's call and the current record
// keeps its number.
TEST_F(ObjectDataSetEditing, ChangeInBrowseStateShowsAtOnce)
{
    dataSet.SetRecNoValue(3);
    list[1]->SetName(QStringLiteral("renamed"));
    EXPECT_EQ(dataSet.RecNo(), 3);
    EXPECT_EQ(recordNames(), (QStringList{"1:zero", "2:renamed", "3:two"}));
}

TEST_F(ObjectDataSetEditing, ExchangeSwapsAndKeepsTheRecordNumber)
{
    dataSet.SetRecNoValue(2);
    // Takes record numbers, not list indices: records 1 and 2 are list[0] and list[1]. The number
    // 2 stays current while the item under it changes from "one" to "zero".
    dataSet.Exchange(1, 2);
    EXPECT_EQ(names(), (QStringList{"one", "zero", "two"}));
    EXPECT_EQ(dataSet.RecNo(), 2);
    EXPECT_EQ(dataSet.FindField(QStringLiteral("Name"))->AsString(), QStringLiteral("zero"));
    EXPECT_EQ(recordNames(), (QStringList{"1:one", "2:zero", "3:two"}));
}

TEST_F(ObjectDataSetEditing, ListRemovalNeverShowsTheRemovedItem)
{
    list.Remove(list[1]);
    // Lets any posted refresh run, so the records are read after the removal has been fully
    // handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(recordNames(), (QStringList{"1:zero", "2:two"}));
    TKindsItem *extracted = list.Extract(list[0]);
    // An extracted item no longer belongs to the list, so the test has to delete it.
    std::unique_ptr<TKindsItem> owned(extracted);
    QCoreApplication::processEvents();
    EXPECT_EQ(recordNames(), (QStringList{"1:two"}));
}

// The list's update bracket also holds back the data set: its controls are disabled and the count
// stays at 3 until EndUpdate, after which the fourth item is a record.
TEST_F(ObjectDataSetEditing, AdditionsInsideAnUpdateWaitForItsEnd)
{
    list.BeginUpdate();
    EXPECT_TRUE(dataSet.ControlsDisabled());
    list.Add(new TKindsItem);
    EXPECT_EQ(dataSet.RecordCount(), 3);
    list.EndUpdate();
    EXPECT_FALSE(dataSet.ControlsDisabled());
    EXPECT_EQ(dataSet.RecordCount(), 4);
}

// Unlike a change in the list, an explicit reload does not wait for Post. The edit is given up and
// the object keeps its name.
TEST_F(ObjectDataSetEditing, ReloadItemsCancelsAPendingEdit)
{
    dataSet.Edit();
    dataSet.FindField(QStringLiteral("Name"))->SetAsString(QStringLiteral("dropped"));
    dataSet.ReloadItems();
    EXPECT_EQ(dataSet.State(), dsBrowse);
    EXPECT_EQ(list[0]->Name(), QStringLiteral("zero"));
}

TEST_F(ObjectDataSetEditing, CurrentFollowsTheRecordNumber)
{
    dataSet.SetRecNoValue(3);
    EXPECT_EQ(dataSet.Current(), list[2]);
    EXPECT_EQ(dataSet.CurrentItem(), list[2]);
}

// The list dies inside an update, so its EndUpdate never comes. The data set has to close, forget
// the list and enable its controls again by itself, or they would stay disabled for good.
TEST(ObjectDataSetBinding, DestroyingTheListLeavesAClosedUnboundDataSet)
{
    auto list = std::make_unique<TKindsList>();
    list->Add(new TKindsItem);
    TDLObjectDataSet<TKindsItem> dataSet;
    dataSet.SetItems(list.get());
    dataSet.Open();
    list->BeginUpdate();
    list.reset();
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(dataSet.GetItems(), nullptr);
    EXPECT_FALSE(dataSet.ControlsDisabled());
    EXPECT_EQ(dataSet.Current(), nullptr);
}

// Another list is refused while the data set is open. Setting the list it already has changes
// nothing and is allowed.
TEST(ObjectDataSetBinding, BindingAnotherListNeedsAClosedDataSet)
{
    TKindsList first, second;
    TDLObjectDataSet<TKindsItem> dataSet;
    dataSet.SetItems(&first);
    dataSet.Open();
    EXPECT_THROW(dataSet.SetItems(&second), EDatabaseError);
    dataSet.SetItems(&first);
    EXPECT_EQ(dataSet.GetItems(), &first);
}

} // namespace
} // namespace ObjectDataSetTest

#include "ObjectDataSetTest.moc"
