/*
 * Checks that renaming a table column, or taking it out, carries through to the indexes, unique
 * constraints, foreign keys, primary key and triggers that name it. A fixture builds one table
 * with such uses, and a case pairs one edit with the text DescribeColumnUses must give afterwards.
 * The parameterized test builds a new fixture for each case, confirms the starting text, applies
 * the edit and compares, so no case depends on another.
 */
#include "QtPrinters.h"

#include "SQLiteItemsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Jorv::SQLite3;
using namespace SQLiteItemsTestSupport;

namespace {

// A table whose columns are named in every kind of place a column name can stand, in
// several letter cases, with a parent key that names the same words as the child key.
struct SQLiteItemsPropagationFixture
{
    TSQLiteTableInfo table;
    // This pointer and the next refer to columns held by the table. An edit that deletes a column
    // leaves its pointer dangling, so the cases do not touch it afterwards.
    TSQLiteFieldInfo *id = nullptr;
    TSQLiteFieldInfo *other = nullptr;

    SQLiteItemsPropagationFixture()
    {
        table.SetTableName(QStringLiteral("t"));
        id = AddColumn(table, QStringLiteral("Id"));
        AddColumn(table, QStringLiteral("Name"), QStringLiteral("TEXT"));
        other = AddColumn(table, QStringLiteral("Other"));
        AddIndex(table, QStringLiteral("ix1"), {QStringLiteral("id"), QStringLiteral("Name")});
        AddIndex(table, QStringLiteral("ix2"), {QStringLiteral("ID")});
        AddUnique(table, {QStringLiteral("Id")});
        AddUnique(table, {QStringLiteral("Name"), QStringLiteral("iD")});
        // The parent column has the name of the child column, so a rename that wrongly reached the
        // parent side would show up as a changed name after the colon.
        AddForeignKey(table, {QStringLiteral("Id")}, QStringLiteral("p"), {QStringLiteral("id")});
        AddForeignKey(table, {QStringLiteral("Name"), QStringLiteral("ID")}, QStringLiteral("p"),
                      {QStringLiteral("id"), QStringLiteral("Id")});
        SetPrimaryKey(table, {QStringLiteral("ID")});
        AddTrigger(table, QStringLiteral("tr1"), {QStringLiteral("id"), QStringLiteral("Other")});
        AddTrigger(table, QStringLiteral("tr2"), {QStringLiteral("ID")});
    }
};

struct SQLiteItemsPropagationCase
{
    const char *name;
    std::function<void(SQLiteItemsPropagationFixture &)> edit;
    // Five groups parted by bars: indexes, unique constraints, foreign keys, primary key,
    // triggers. fk(Name,ID>p:id,Id) reads as child columns Name and ID pointing to columns id and
    // Id of table p.
    QString expected;
};

void PrintTo(const SQLiteItemsPropagationCase &c, std::ostream *os)
{
    *os << c.name;
}

class SQLiteItemsPropagationTest : public testing::TestWithParam<SQLiteItemsPropagationCase>
{};

TEST_P(SQLiteItemsPropagationTest, ReachesEveryPlaceThatNamesTheColumn)
{
    SQLiteItemsPropagationFixture f;
    // An ASSERT, because the expected texts mean nothing if the table does not start out like
    // this. Names appear in the letter case they were given, although all spellings of id mean one
    // column.
    ASSERT_EQ(DescribeColumnUses(f.table),
              "ix1(id,Name) ix2(ID) | u(Id) u(Name,iD) | fk(Id>p:id) fk(Name,ID>p:id,Id) | pk(ID) | "
              "tr1(id,Other) tr2(ID)");
    GetParam().edit(f);
    EXPECT_EQ(DescribeColumnUses(f.table), GetParam().expected);
}

// Delete, Remove and Extract must end in the same text. ix2, the unique constraint on Id and the
// first foreign key had no other column and disappear, while ix1 and the others shrink to Name.
// Extract hands the column to the caller, so those cases delete it themselves.
INSTANTIATE_TEST_SUITE_P(
    SQLiteItems, SQLiteItemsPropagationTest,
    testing::Values(
        SQLiteItemsPropagationCase{
            "RenameReachesChildKeysButNotParentKeys",
            [](SQLiteItemsPropagationFixture &f) { f.id->SetFieldName(QStringLiteral("Key")); },
            "ix1(Key,Name) ix2(Key) | u(Key) u(Name,Key) | fk(Key>p:id) fk(Name,Key>p:id,Id) | pk(Key) | "
            "tr1(Key,Other) tr2(Key)"},
        // Letter case alone makes another name, so it is a rename like any other.
        SQLiteItemsPropagationCase{
            "RenameOfLetterCaseOnly",
            [](SQLiteItemsPropagationFixture &f) { f.id->SetFieldName(QStringLiteral("ID")); },
            "ix1(ID,Name) ix2(ID) | u(ID) u(Name,ID) | fk(ID>p:id) fk(Name,ID>p:id,Id) | pk(ID) | "
            "tr1(ID,Other) tr2(ID)"},
        SQLiteItemsPropagationCase{
            "RenameOfAnotherColumnReachesOnlyItsPlaces",
            [](SQLiteItemsPropagationFixture &f) { f.other->SetFieldName(QStringLiteral("X")); },
            "ix1(id,Name) ix2(ID) | u(Id) u(Name,iD) | fk(Id>p:id) fk(Name,ID>p:id,Id) | pk(ID) | "
            "tr1(id,X) tr2(ID)"},
        // A key left with one child column keeps both parent columns; a trigger whose
        // UPDATE OF list empties stays.
        SQLiteItemsPropagationCase{
            "DeleteDropsWhatIsLeftEmpty",
            [](SQLiteItemsPropagationFixture &f) { f.table.Fields()->Delete(0); },
            "ix1(Name) | u(Name) | fk(Name>p:id,Id) | pk() | tr1(Other) tr2()"},
        SQLiteItemsPropagationCase{
            "RemoveIsADelete",
            [](SQLiteItemsPropagationFixture &f) { f.table.Fields()->Remove(f.id); },
            "ix1(Name) | u(Name) | fk(Name>p:id,Id) | pk() | tr1(Other) tr2()"},
        SQLiteItemsPropagationCase{
            "ExtractIsADelete",
            [](SQLiteItemsPropagationFixture &f) { delete f.table.Fields()->Extract(f.id); },
            "ix1(Name) | u(Name) | fk(Name>p:id,Id) | pk() | tr1(Other) tr2()"},
        SQLiteItemsPropagationCase{
            "ClearingTheColumnsLeavesOnlyTriggers",
            [](SQLiteItemsPropagationFixture &f) { f.table.Fields()->Clear(); },
            " |  |  | pk() | tr1() tr2()"},
        // A column taken out and its name then reused is a new column: nothing comes back.
        SQLiteItemsPropagationCase{
            "AColumnLeavingStopsFollowingRenames",
            [](SQLiteItemsPropagationFixture &f) {
                // The column is still alive after leaving the table, and it is renamed in that
                // state. tr1 was the only place naming Other; it must have lost the name and must
                // not pick up Y.
                auto *gone = f.table.Fields()->Extract(f.other);
                gone->SetFieldName(QStringLiteral("Y"));
                delete gone;
            },
            "ix1(id,Name) ix2(ID) | u(Id) u(Name,iD) | fk(Id>p:id) fk(Name,ID>p:id,Id) | pk(ID) | "
            "tr1(id) tr2(ID)"}));

} // namespace
