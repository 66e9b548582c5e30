/*
 * Tests the data definition classes: field types, parameters, index and field definitions, and the
 * connection base class. Most tests fill a list, look items up by name and check both the hit and
 * the way a miss is reported, which is a null pointer, -1 or an exception depending on the method.
 * Two QObject helpers support them: one carries a field type through JSON, the other logs the
 * steps of a connection. Both are defined in this source, so the moc output included at its end is
 * needed for linking.
 */
#include "QtPrinters.h"

#include "System/JSONSerialization.h"
#include "System/Platform/CustomConnection.h"
#include "System/Platform/Exception.h"
#include "System/Platform/FieldDefs.h"
#include "System/Platform/FieldType.h"
#include "System/Platform/IndexDefs.h"
#include "System/Platform/Params.h"

#include <QMetaEnum>
#include <QStringList>

#include <gtest/gtest.h>

namespace Jorv::System::Tests {

// A column description as the settings store it: the type by its name.
class TTypedColumn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::FieldTypes::TFieldType DataType MEMBER m_dataType)

public:
    Q_INVOKABLE TTypedColumn() = default;
    TFieldType m_dataType = ftUnknown;
};

// Records what the connection does, in order.
class TConnectionProbe : public TCustomConnection
{
    Q_OBJECT

public:
    // Hooks the probe to its own four events, so that the handlers and the overridden DoConnect
    // and DoDisconnect write to the same list and their relative order can be compared.
    TConnectionProbe()
    {
        SetBeforeConnect(TNotifyEvent(this, &TConnectionProbe::OnBeforeConnect));
        SetAfterConnect(TNotifyEvent(this, &TConnectionProbe::OnAfterConnect));
        SetBeforeDisconnect(TNotifyEvent(this, &TConnectionProbe::OnBeforeDisconnect));
        SetAfterDisconnect(TNotifyEvent(this, &TConnectionProbe::OnAfterDisconnect));
    }

    // Stands in for a real connection's state; only DoConnect and DoDisconnect change the flag.
    bool GetConnected() const override { return m_open; }

    QStringList Steps;
    bool FailConnect = false;

protected:
    void DoConnect() override
    {
        Steps << QStringLiteral("DoConnect");
        // Thrown after the step is recorded but before m_open is set, so a failed attempt shows in
        // Steps while GetConnected still answers false.
        if (FailConnect)
            throw EDatabaseError(QStringLiteral("cannot open"));
        m_open = true;
    }
    void DoDisconnect() override
    {
        Steps << QStringLiteral("DoDisconnect");
        m_open = false;
    }

private:
    void OnBeforeConnect(QObject *) { Steps << QStringLiteral("BeforeConnect"); }
    void OnAfterConnect(QObject *) { Steps << QStringLiteral("AfterConnect"); }
    void OnBeforeDisconnect(QObject *) { Steps << QStringLiteral("BeforeDisconnect"); }
    void OnAfterDisconnect(QObject *) { Steps << QStringLiteral("AfterDisconnect"); }

    bool m_open = false;
};

namespace {

TEST(FieldTypeTest, NamesAllTypesInTheirOrderForStoredFiles)
{
    const QMetaEnum names = QMetaEnum::fromType<TFieldType>();
    // key() takes a position, not an enum value, so the last of the 52 names is at 51. A type
    // inserted before the end shifts the names after it and changes the count.
    ASSERT_EQ(names.keyCount(), 52);
    EXPECT_STREQ(names.key(0), "ftUnknown");
    EXPECT_STREQ(names.key(24), "ftWideString");
    EXPECT_STREQ(names.key(51), "ftSingle");

    TTypedColumn column;
    column.m_dataType = ftWideMemo;
    // The quoted name is looked for in the text because a type stored as a number could survive
    // the round trip below as well.
    EXPECT_TRUE(ObjectToJSON(&column).contains(QStringLiteral("\"ftWideMemo\"")))
        << ObjectToJSON(&column).toStdString();
    TTypedColumn read;
    LoadObjectFromJSON(ObjectToJSON(&column), &read);
    EXPECT_EQ(read.m_dataType, ftWideMemo);
}

TEST(TParamsTest, ParamByNameRaisesForAnUnknownName)
{
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral(":id"));
    // The colon is part of the name and case is not: ":ID" finds ":id", while "id" is unknown.
    // ParamByName throws on a miss, FindParam returns null.
    EXPECT_EQ(params.ParamByName(QStringLiteral(":ID")), params.Items(0));
    EXPECT_THROW(params.ParamByName(QStringLiteral("id")), EDatabaseError);
    EXPECT_EQ(params.FindParam(QStringLiteral(":nope")), nullptr);
}

TEST(TParamsTest, AssignValuesTakesThoseOfTheSameName)
{
    TParams target;
    target.CreateParam(ftUnknown, QStringLiteral(":a"));
    target.CreateParam(ftInteger, QStringLiteral(":b"))->SetValue(Variant(1));
    TParams source;
    TParam *a = source.AddParam();
    a->SetName(QStringLiteral(":A"));
    a->SetValue(Variant("x"));
    a->SetSize(10);
    source.CreateParam(ftFloat, QStringLiteral(":other"))->SetValue(Variant(2.5));

    // ":A" matches ":a" without regard to case and hands over value and size, while the target
    // keeps its own spelling of the name. ":b" has no counterpart and keeps its 1; ":other" exists
    // only in the source and is not added, so the count stays 2.
    target.AssignValues(source);
    const TParam *assigned = target.ParamByName(QStringLiteral(":a"));
    EXPECT_EQ(assigned->Name(), ":a");
    EXPECT_EQ(assigned->DataType(), ftWideString); // from the value, as nobody typed it
    EXPECT_EQ(assigned->Value().AsString(), "x");
    EXPECT_EQ(assigned->Size(), 10);
    EXPECT_TRUE(assigned->Bound());
    EXPECT_EQ(target.ParamByName(QStringLiteral(":b"))->Value().AsInteger(), 1);
    EXPECT_EQ(target.Count(), 2);
}

TEST(TParamsTest, NullAndEmptyValuesAreNull)
{
    TParams params;
    TParam *param = params.CreateParam(ftTimeStamp, QStringLiteral("?1"));
    EXPECT_TRUE(param->IsNull());
    EXPECT_FALSE(param->Bound());
    // An explicit null still counts as an assignment: the parameter becomes bound, stays null and
    // keeps its declared type.
    param->SetValue(Variant::Null());
    EXPECT_TRUE(param->IsNull());
    EXPECT_TRUE(param->Bound());
    EXPECT_EQ(param->DataType(), ftTimeStamp);
}

TEST(TIndexDefsTest, GetIndexForFieldsFindsTheIndexOverThoseFields)
{
    TIndexDefs defs;
    // The first four are near misses for "a;b": one field too many, one too few, the wrong order,
    // and a match only as text. The exact index comes last, so a search that settles for the first
    // partial match returns the wrong one.
    defs.Add(QStringLiteral("leading"), QStringLiteral("a;b;c"), {});
    defs.Add(QStringLiteral("a_only"), QStringLiteral("a"), {});
    defs.Add(QStringLiteral("swapped"), QStringLiteral("b;a"), {});
    defs.Add(QStringLiteral("joined"), QStringLiteral("a;bc"), {});
    TIndexDef *exact = defs.Add(QStringLiteral("ab"), QStringLiteral("A;B"), ixUnique);

    EXPECT_EQ(defs.GetIndexForFields(QStringLiteral("a;b"), false), exact);
    // With true as the second argument none of the five qualifies, the exact one included.
    EXPECT_EQ(defs.GetIndexForFields(QStringLiteral("a;b"), true), nullptr);
    // "a;b;c" holds both fields, but b stands between them, so they are not its leading fields.
    EXPECT_EQ(defs.GetIndexForFields(QStringLiteral("a;c"), false), nullptr);
    EXPECT_THROW(defs.FindIndexForFields(QStringLiteral("c")), EDatabaseError);

    // Without an index over exactly them, one that starts with them; "a;bc" does not.
    defs.Clear();
    defs.Add(QStringLiteral("joined"), QStringLiteral("a;bc"), {});
    // Added after "a;bc", so a plain text prefix test for "a;b" would stop at the wrong index
    // before reaching this one.
    TIndexDef *leading = defs.Add(QStringLiteral("leading"), QStringLiteral("a;b;c"), ixPrimary);
    EXPECT_EQ(defs.GetIndexForFields(QStringLiteral("a;b"), false), leading);
    EXPECT_EQ(defs.Find(QStringLiteral("LEADING")), leading);
    EXPECT_THROW(defs.Find(QStringLiteral("ab")), EDatabaseError);
}

// A descendant list making items of its own class, as a driver's field definitions do.
class TScaledFieldDef : public TFieldDef
{
public:
    using TFieldDef::TFieldDef;
    int Scale = -1;
};

class TScaledFieldDefs : public TFieldDefs
{
protected:
    // The list obtains its items here, which is how Add and AddFieldDef come to return the
    // descendant class. The new item is given this list as its collection, and ownership passes to
    // the caller.
    std::unique_ptr<TFieldDef> CreateItem() override
    {
        return std::make_unique<TScaledFieldDef>(this);
    }
};

TEST(TFieldDefsTest, AddsItemsOfTheListsClassNumberedInOrder)
{
    TScaledFieldDefs defs;
    defs.Add(QStringLiteral("id"), ftLargeint, 0, true);
    TFieldDef *name = defs.Add(QStringLiteral("name"), ftWideString, 20);
    ASSERT_NE(dynamic_cast<TScaledFieldDef *>(defs.AddFieldDef()), nullptr);
    EXPECT_NE(dynamic_cast<TScaledFieldDef *>(name), nullptr);
    // FieldNo counts from 1 while Items counts from 0: the second field has number 2, and with
    // three items Items(3) is already past the end.
    EXPECT_EQ(name->FieldNo(), 2);
    EXPECT_EQ(name->Collection(), &defs);
    EXPECT_TRUE(defs.Find(QStringLiteral("ID"))->Attributes().testFlag(faRequired));
    // Add refuses a name that differs from an existing one only in case, and an empty name too.
    EXPECT_THROW(defs.Add(QStringLiteral("Name"), ftString), EDatabaseError);
    EXPECT_THROW(defs.Add(QString(), ftString), EDatabaseError);
    EXPECT_THROW(defs.Items(3), EListError);
}

// A long list answers from a name index; it must see renames and additions made after
// a lookup, and of equal names (a rename can make them) answer with the first.
TEST(TFieldDefsTest, ALongListFindsNamesAfterRenamesAndAdditions)
{
    TFieldDefs defs;
    for (int i = 0; i < 100; ++i)
        defs.Add(QStringLiteral("col%1").arg(i), ftInteger);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("COL57")), 57);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("col100")), -1);

    defs.Add(QStringLiteral("Größe"), ftInteger);
    // Case is ignored beyond ASCII as well: Ö matches ö. The ß is the same in all spellings, so no
    // folding to "SS" is expected. The entry was added after the lookups above and must still be
    // found, at position 100.
    EXPECT_EQ(defs.IndexOf(QStringLiteral("GRÖßE")), 100);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("größe")), 100);
    EXPECT_THROW(defs.Add(QStringLiteral("COL3"), ftInteger), EDatabaseError);

    defs.Items(80)->SetName(QStringLiteral("renamed"));
    EXPECT_EQ(defs.IndexOf(QStringLiteral("col80")), -1);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Renamed")), 80);
    // Unlike Add, SetName accepts a name already in use. Items 5 and 90 are now both "col5", and
    // the lower position wins.
    defs.Items(90)->SetName(QStringLiteral("col5"));
    EXPECT_EQ(defs.IndexOf(QStringLiteral("col5")), 5);

    // Clearing must also empty whatever the earlier lookups built up, or "col5" would still answer
    // 5.
    defs.Clear();
    EXPECT_EQ(defs.IndexOf(QStringLiteral("col5")), -1);
}

TEST(TCustomConnectionTest, OpensAndClosesBetweenItsEvents)
{
    TConnectionProbe connection;
    // The second Open and the second Close find the wanted state already reached and leave no
    // step, so each event appears once.
    connection.Open();
    connection.Open();
    connection.Close();
    connection.Close();
    EXPECT_EQ(connection.Steps,
              QStringList({"BeforeConnect", "DoConnect", "AfterConnect", "BeforeDisconnect",
                           "DoDisconnect", "AfterDisconnect"}));
}

TEST(TCustomConnectionTest, AFailedConnectRaisesNoAfterEvent)
{
    TConnectionProbe connection;
    connection.FailConnect = true;
    // The exception reaches the caller. BeforeConnect has already run by then, and AfterConnect
    // must not follow.
    EXPECT_THROW(connection.SetConnected(true), EDatabaseError);
    EXPECT_FALSE(connection.GetConnected());
    EXPECT_EQ(connection.Steps, QStringList({"BeforeConnect", "DoConnect"}));
}

TEST(TCustomConnectionTest, ConnectsWhenLoadedIfAskedMeanwhile)
{
    TConnectionProbe connection;
    connection.BeginLoading();
    // While loading, the request is only remembered; Loaded carries it out and ends the loading
    // state. The second probe was never asked to connect, so Loaded leaves it alone.
    connection.SetConnected(true);
    EXPECT_TRUE(connection.Steps.isEmpty());
    connection.Loaded();
    EXPECT_TRUE(connection.GetConnected());
    EXPECT_FALSE(connection.IsLoading());

    TConnectionProbe untouched;
    untouched.BeginLoading();
    untouched.Loaded();
    EXPECT_TRUE(untouched.Steps.isEmpty());
}

} // namespace
} // namespace Jorv::System::Tests

#include "DataDefinitionsTest.moc"
