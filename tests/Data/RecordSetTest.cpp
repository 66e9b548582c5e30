/*
 * Checks the record set that NewRecordSet returns: how columns and rows are built, how cells are
 * reached by index or by name, and which calls are refused. The tests get their set from
 * recordSetOf, which adds columns first and rows second, then read or write cells. Refusals are
 * observed through recordSetAssertionOf, which turns the assertion into its text so that it can be
 * compared. One test changes the process-wide default locale and puts it back when it ends.
 */
#include "QtPrinters.h"

#include "Data/RecordSet.h"
#include "System/Platform/Exception.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace RecordSetTests {

using Jorv::Data::IRecordSet;
using Jorv::Data::NewRecordSet;

// The failure text of the assertion an action raises; empty when none is raised.
QString recordSetAssertionOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Jorv::System::EAssertionFailed &e) {
        // Only EAssertionFailed is turned into text; another exception passes through and fails
        // the calling test.
        return e.Failure();
    }
    return {};
}

std::shared_ptr<IRecordSet> recordSetOf(const QStringList &names, int rows)
{
    auto set = NewRecordSet();
    // The names have to go in before the first Append, because AddField asserts once the set holds
    // a row.
    for (const QString &name : names)
        set->AddField(name);
    for (int i = 0; i < rows; ++i)
        set->Append();
    return set;
}

TEST(RecordSetTest, RowsHoldOneEmptyStringPerColumnAndColumnsComeBeforeRows)
{
    auto set = recordSetOf({"a", "b"}, 2);
    EXPECT_EQ(set->RecordCount(), 2);
    EXPECT_EQ(set->Recs().at(1), QStringList({QString(), QString()}));

    EXPECT_EQ(recordSetAssertionOf([&] { set->AddField(QStringLiteral("c")); }),
              QStringLiteral("TRecordSet: Adding column is not allowed if result set not empty."));
    EXPECT_EQ(set->Names(), QStringList({"a", "b"}));

    // Clear drops the columns together with the rows, which is why AddField is accepted again and
    // column 0 is now "c".
    set->Clear();
    EXPECT_EQ(set->RecordCount(), 0);
    EXPECT_TRUE(set->Names().isEmpty());
    set->AddField(QStringLiteral("c"));
    set->Append();
    set->SetValue(0, 0, QStringLiteral("x"));
    EXPECT_EQ(set->GetValueByName(0, QStringLiteral("c")), QStringLiteral("x"));
}

TEST(RecordSetTest, AppendWithoutColumnsCountsAnEmptyRow)
{
    auto set = recordSetOf({}, 1);
    EXPECT_EQ(set->RecordCount(), 1);
    EXPECT_TRUE(set->Recs().at(0).isEmpty());
}

TEST(RecordSetTest, NamesAreLookedUpWithoutCaseAndTheFirstOfTwoAnswers)
{
    // Columns 0 and 1 differ only in case, so a lookup by name stops at column 0 and column 1 is
    // reached by index alone.
    auto set = recordSetOf({"Name", "NAME", QString::fromUtf8("Ärger")}, 1);
    set->SetValue(0, 0, QStringLiteral("first"));
    set->SetValue(0, 1, QStringLiteral("second"));
    EXPECT_EQ(set->GetValueByName(0, QStringLiteral("name")), QStringLiteral("first"));
    EXPECT_EQ(set->GetValue(0, 1), QStringLiteral("second"));

    // Beyond A to Z: the letter's other case is the same name, another letter is not.
    set->SetValueByName(0, QString::fromUtf8("ärger"), QStringLiteral("third"));
    EXPECT_EQ(set->GetValue(0, 2), QStringLiteral("third"));
    EXPECT_EQ(recordSetAssertionOf([&] { set->GetValueByName(0, QStringLiteral("Arger")); }),
              QStringLiteral("Assertion failure"));
}

TEST(RecordSetTest, NameLookupFollowsTheDefaultLocale)
{
    struct TRecordSetLocaleRestorer
    {
        // Default construction copies the current default locale, so the restorer must exist
        // before setDefault is called; its destructor then keeps the Turkish setting from leaking
        // into later tests.
        QLocale Before;
        ~TRecordSetLocaleRestorer() { QLocale::setDefault(Before); }
    } restorer;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto set = recordSetOf({QString::fromUtf8("İl")}, 1);
    set->SetValue(0, 0, QStringLiteral("value"));
    // Turkish pairs the dotted capital İ with i; elsewhere it is I with a dot.
    EXPECT_EQ(set->GetValueByName(0, QStringLiteral("il")), QStringLiteral("value"));
}

TEST(RecordSetTest, CellsOutsideTheSetFailBeforeAnyListIsTouched)
{
    auto set = recordSetOf({"a", "b"}, 2);
    // With two rows and two columns the valid indexes are 0 and 1, so -1 and 2 are the nearest
    // misses on either side of each axis.
    const struct
    {
        int RecNo;
        int FieldNo;
    } outside[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}};
    for (const auto &cell : outside) {
        EXPECT_EQ(recordSetAssertionOf([&] { set->GetValue(cell.RecNo, cell.FieldNo); }),
                  QStringLiteral("Assertion failure"))
            << cell.RecNo << "," << cell.FieldNo;
        EXPECT_EQ(recordSetAssertionOf(
                      [&] { set->SetValue(cell.RecNo, cell.FieldNo, QStringLiteral("x")); }),
                  QStringLiteral("Assertion failure"))
            << cell.RecNo << "," << cell.FieldNo;
    }
    EXPECT_EQ(recordSetAssertionOf([&] { set->SetValueByName(0, QStringLiteral("c"), {}); }),
              QStringLiteral("Assertion failure"));
    // None of the refused writes above may have left its "x" or added a row or column.
    EXPECT_EQ(set->Recs(), QList<QStringList>(2, QStringList({QString(), QString()})));
}

} // namespace RecordSetTests
