// The numeric editor over files the sqlite3 shell made: which integers it opens on,
// what confirming writes (read back by the shell, class and value), and what it
// refuses or leaves alone.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Controls/CalcEdit.h"
#include "View/CalcView.h"

using namespace Stelvane;
using ValueEditorFixture::TValueEditorFixture;

namespace {

// The tests replace the user by a callback and then judge by three things: the stored value, the
// dataset's state and the messages the editor raised.
class CalcViewTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        // The runner belongs to the class and may hold references to variables of the finished
        // test, so it is emptied before the base fixture cleans up.
        TfrmCalcView::SetModalRunner({});
        TValueEditorFixture::TearDown();
    }
    // Runs the editor on the field with Act in place of the user.
    void Edit(const char *FieldName, std::function<int(TfrmCalcView &)> Act)
    {
        // Must come before the editor runs, because a refusal shows up as a message and the tests
        // read the messages after Edit returns.
        CatchMessages();
        TfrmCalcView::SetModalRunner(std::move(Act));
        TfrmCalcView::EditNumber(Field(FieldName));
    }
    // Types Text and confirms.
    void Confirm(const char *FieldName, const QString &Text)
    {
        // Text is copied into the lambda, since the runner stays set after Confirm has returned.
        Edit(FieldName, [Text](TfrmCalcView &Form) {
            Form.Edit()->setText(Text);
            return int(Jorv::UI::mrOk);
        });
    }
};

struct TRangeCase
{
    const char *Name;
    const char *Value;
    // Whether the editor opens; if not, exactly one message, the out-of-range one, is expected.
    bool Opens;
};

class CalcViewRangeTest : public CalcViewTest, public testing::WithParamInterface<TRangeCase>
{
};

// CanEdit and EditNumber must agree: the same value that CanEdit turns down must not reach the
// runner. The runner cancels, so nothing is written.
TEST_P(CalcViewRangeTest, OpensOnlyOnIntegersADoubleHolds)
{
    Open(QStringLiteral("create table t(n integer); insert into t values (%1);").arg(QString::fromLatin1(GetParam().Value)));
    bool opened = false;
    Edit("n", [&](TfrmCalcView &) {
        opened = true;
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(TfrmCalcView::CanEdit(Field("n")), GetParam().Opens);
    EXPECT_EQ(opened, GetParam().Opens);
    if (GetParam().Opens)
        EXPECT_TRUE(messages.isEmpty());
    else
        EXPECT_EQ(messages, QStringList({TfrmCalcView::OutOfRangeMessage()}));
}

// From 2^53 = 9007199254740992 on, a double can no longer tell neighbouring integers apart: 2^53 +
// 1 turns into 2^53. The limit itself is therefore refused on both sides and one step nearer to
// zero still opens. The smallest 64-bit integer has no positive counterpart, so a range check that
// negates it would overflow. Null has no digits to lose and opens.
INSTANTIATE_TEST_SUITE_P(
    Values, CalcViewRangeTest,
    testing::Values(TRangeCase{"BelowTwoTo53", "9007199254740991", true},
                    TRangeCase{"AboveMinusTwoTo53", "-9007199254740991", true},
                    TRangeCase{"TwoTo53", "9007199254740992", false},
                    TRangeCase{"MinusTwoTo53", "-9007199254740992", false},
                    TRangeCase{"Smallest64Bit", "-9223372036854775808", false},
                    TRangeCase{"Null", "null", true}),
    [](const testing::TestParamInfo<TRangeCase> &info) { return std::string(info.param.Name); });

struct TWriteCase
{
    const char *Name;
    // Names the column that is filled and edited; the other one stays null.
    const char *Column; // n integer, r real
    const char *Start;
    const char *Typed;
    const char *Stored; // typeof and value, by the shell
    // True if confirming must raise a message; the stored value is then the one from the start.
    bool Refused;
};

class CalcViewWriteTest : public CalcViewTest, public testing::WithParamInterface<TWriteCase>
{
};

TEST_P(CalcViewWriteTest, WhatConfirmingStores)
{
    const TWriteCase &c = GetParam();
    Open(QStringLiteral("create table t(n integer, r real); insert into t(%1) values (%2);")
             .arg(QString::fromLatin1(c.Column), QString::fromLatin1(c.Start)));
    Confirm(c.Column, QString::fromLatin1(c.Typed));
    // ifnull keeps the joined text from becoming null as a whole, so a null cell reads "null|".
    // The type in front tells integer 2 from real 2.0.
    EXPECT_EQ(Stored(QStringLiteral("select typeof(%1) || '|' || ifnull(%1, '') from t").arg(QString::fromLatin1(c.Column))),
              QString::fromLatin1(c.Stored));
    EXPECT_EQ(!messages.isEmpty(), c.Refused);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CalcViewWriteTest,
    testing::Values(TWriteCase{"HalfDownToEven", "n", "1", "2.5", "integer|2", false},
                    TWriteCase{"HalfUpToEven", "n", "1", "3.5", "integer|4", false},
                    TWriteCase{"NullConfirmedAtZeroStaysNull", "n", "null", "0", "null|", false},
                    TWriteCase{"NullGetsFive", "n", "null", "5", "integer|5", false},
                    TWriteCase{"BeyondTwoTo53Refused", "n", "7", "1e20", "integer|7", true},
                    TWriteCase{"RealUnchanged", "r", "0.1", "0.1", "real|0.1", false},
                    TWriteCase{"RealChanged", "r", "0.1", "0.25", "real|0.25", false}),
    [](const testing::TestParamInfo<TWriteCase> &info) { return std::string(info.param.Name); });

TEST_F(CalcViewTest, UnchangedValueLeavesTheDatasetBrowsing)
{
    Open(QStringLiteral("create table t(r real); insert into t values (0.1);"));
    Confirm("r", QStringLiteral("0.1"));
    // The stored value alone could not show this, as writing 0.1 again looks the same; the state
    // tells that no edit was begun.
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
}

TEST_F(CalcViewTest, AReadOnlyFieldOpensWithOKDisabled)
{
    Open(QStringLiteral("create table t(n integer); insert into t values (3);"));
    Field("n")->SetReadOnly(true);
    // A read-only field does not count as numeric here, yet EditNumber still opens the editor on
    // it below, for viewing.
    EXPECT_FALSE(TfrmCalcView::IsNumericField(Field("n")));
    bool okEnabled = true;
    bool editReadOnly = false;
    Edit("n", [&](TfrmCalcView &Form) {
        okEnabled = Form.OKButton()->isEnabled();
        editReadOnly = Form.Edit()->isReadOnly();
        // The text is set from code and the form ends with mrOk although its button is disabled,
        // so the 3 survives only if the write itself is held back as well.
        Form.Edit()->setText(QStringLiteral("9"));
        return int(Jorv::UI::mrOk);
    });
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(editReadOnly);
    EXPECT_EQ(Stored(QStringLiteral("select n from t")), QStringLiteral("3"));
}

TEST_F(CalcViewTest, NumericFieldsAreTheNumberTypes)
{
    Open(QStringLiteral("create table t(n integer, r real, s text, d date, b blob); insert into t values (1, 2, 'x', '2024-01-01', x'00');"));
    EXPECT_TRUE(TfrmCalcView::IsNumericField(Field("n")));
    EXPECT_TRUE(TfrmCalcView::IsNumericField(Field("r")));
    for (const char *name : {"s", "d", "b"})
        EXPECT_FALSE(TfrmCalcView::IsNumericField(Field(name))) << name;
    // Callers may ask without a field: null is answered with false.
    EXPECT_FALSE(TfrmCalcView::IsNumericField(nullptr));
}

// ---- the keypad

struct TKeypadCase
{
    const char *Name;
    double Start;
    // Pressed in this order; the test adds a final "=" of its own.
    QStringList Keys;
    double Result;
};

class CalcKeypadTest : public testing::TestWithParam<TKeypadCase>
{
};

TEST_P(CalcKeypadTest, KeysGiveTheResultToTheBox)
{
    Jorv::Controls::TJorvCalcEdit edit;
    edit.SetValue(GetParam().Start);
    // The keypad calculates from the value it is given here, so a first key "+" adds to the number
    // already in the box.
    edit.Keypad()->Start(edit.Value());
    for (const QString &key : GetParam().Keys)
        edit.Keypad()->Press(key);
    edit.Keypad()->Press(QStringLiteral("="));
    // Compared exactly, without a tolerance, so a new case needs a result a double holds exactly,
    // as 0.375 is.
    EXPECT_EQ(edit.Value(), GetParam().Result);
}

// Digits join into a number and operators work from left to right: 12 * 3 - 6 gives 30. "<-" takes
// the last digit off, so 42 becomes 4 and "+/-" makes it -4. The first case already ends with "=",
// so the one the test adds must leave the 7 alone.
INSTANTIATE_TEST_SUITE_P(
    Sums, CalcKeypadTest,
    testing::Values(TKeypadCase{"AddToStart", 5, {"+", "2", "=",}, 7},
                    TKeypadCase{"Chain", 0, {"1", "2", "*", "3", "-", "6"}, 30},
                    TKeypadCase{"Decimal", 0, {"1", ".", "5", "/", "4"}, 0.375},
                    TKeypadCase{"SignAndBackspace", 0, {"4", "2", "<-", "+/-"}, -4},
                    TKeypadCase{"ClearStartsOver", 9, {"C", "3"}, 3}),
    [](const testing::TestParamInfo<TKeypadCase> &info) { return std::string(info.param.Name); });

} // namespace
