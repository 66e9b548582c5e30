// The edit descriptions of the schema items: the rows the object editor builds its forms
// and grids from, with and without the constraint-name rows.

#include "Common/ViewModels.h"

#include "Data/SQLite3/Metadata.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Jorv::ObjectEditor;
using namespace Jorv::SQLite3;
using namespace Stelvane;

namespace {

// Builds the view models of the schema items directly, without a database, and compares what they
// offer to the editor: row names, pages, groups, button flags and pick lists. Row names are
// returned in form order, so comparing two lists also compares their order. The constraint-name
// switch takes effect when a view model is constructed, so it has to be set before the object is
// built. The registry links the two class families: it takes the meta object of a schema item and
// returns that of its view model.
QStringList schemaViewModelsRowNames(const TObjectViewModel &ViewModel)
{
    QStringList names;
    for (qsizetype i = 0; i < ViewModel.Properties().Count(); ++i)
        names.append(ViewModel.Properties().Items(i)->Name());
    return names;
}

class SchemaViewModelsTest : public testing::Test
{
protected:
    // The switch is shared by the process, so it goes back to on for the tests that follow.
    void TearDown() override { SetShowConstraintNames(true); }
};

TEST_F(SchemaViewModelsTest, ConstraintNameRowsFollowTheSwitchWhenBuilt)
{
    const QStringList namedColumn = {"DefaultConstraintName", "NotNullConstraintName", "UniqueConstraintName",
                                     "CollateConstraintName", "GeneratedConstraintName"};
    // All objects are built before the first comparison. The first two must keep their
    // constraint-name rows although the switch is off by the time they are read.
    SetShowConstraintNames(true);
    TSQLiteFieldInfoViewModel withNames;
    TSQLiteTableInfoViewModel tableWithNames;
    SetShowConstraintNames(false);
    TSQLiteFieldInfoViewModel withoutNames;
    TSQLiteTableInfoViewModel tableWithoutNames;
    TSQLiteForeignKeyInfoViewModel foreignKey;
    TSQLiteUniqueConstraintInfoViewModel unique;
    TSQLiteCheckConstraintInfoViewModel check;

    // The five rows are taken out of the full list and the rest must match exactly, so the switch
    // removes these rows and neither drops nor moves another.
    QStringList expected = schemaViewModelsRowNames(withNames);
    for (const QString &name : namedColumn)
        EXPECT_TRUE(expected.removeOne(name)) << name.toStdString();
    EXPECT_EQ(schemaViewModelsRowNames(withoutNames), expected);
    // The name of the default constraint stands directly above the default value.
    EXPECT_EQ(schemaViewModelsRowNames(withNames).indexOf(QStringLiteral("DefaultConstraintName")),
              schemaViewModelsRowNames(withNames).indexOf(QStringLiteral("DefaultValue")) - 1);
    EXPECT_TRUE(schemaViewModelsRowNames(tableWithNames).contains(QStringLiteral("PrimaryKeyConstraintName")));
    for (const TObjectViewModel *vm : {static_cast<const TObjectViewModel *>(&tableWithoutNames),
                                       static_cast<const TObjectViewModel *>(&foreignKey),
                                       static_cast<const TObjectViewModel *>(&unique),
                                       static_cast<const TObjectViewModel *>(&check)}) {
        EXPECT_FALSE(schemaViewModelsRowNames(*vm).contains(QStringLiteral("ConstraintName")));
        EXPECT_FALSE(schemaViewModelsRowNames(*vm).contains(QStringLiteral("PrimaryKeyConstraintName")));
    }
}

TEST_F(SchemaViewModelsTest, TheTableFormHasItsPagesAndKeyGroupsInOrder)
{
    TSQLiteTableInfoViewModel table;
    QStringList pages, groups;
    table.GetPages(pages);
    EXPECT_EQ(pages, QStringList({"General", "Columns", "Primary Key", "Indexes", "Triggers", "Foreign Keys",
                                  "Unique Constraints", "Check Constraints", "Change Script",
                                  "Last Change Script"}));
    table.GetGroups(QStringLiteral("Primary Key"), groups);
    EXPECT_EQ(groups, QStringList({"Primary Key", "Primary Key Columns"}));
    EXPECT_FALSE(table.ShowOkButton);
    EXPECT_FALSE(table.ShowList);
    EXPECT_TRUE(table.ShowApplyButton);
    EXPECT_EQ(table.GetPropertyByName(QStringLiteral("TableName"))->Attributes(),
              QStringList({"Page=General", "Label=Table Name"}));
    // GetValue gives the attribute as text, so the flag is compared with the word True.
    EXPECT_EQ(table.GetPropertyByName(QStringLiteral("ChangeScript"))->GetValue(QStringLiteral("ReadOnly")),
              QStringLiteral("True"));
}

struct SchemaPickListCase
{
    const char *Description;
    // A factory keeps the case copyable and leaves the making of the view model to the test, which
    // then owns and deletes it.
    std::function<TObjectViewModel *()> Make;
    const char *Property;
    QStringList Items;
    TPickListEditorType EditorType;
};

class SchemaPickListTest : public testing::TestWithParam<SchemaPickListCase>
{};

TEST_P(SchemaPickListTest, FixedChoicesAndWhetherTypedTextIsTaken)
{
    const SchemaPickListCase &c = GetParam();
    std::unique_ptr<TObjectViewModel> vm(c.Make());
    // The cast gives null for a property of another class, and the assertion then stops before it
    // is used.
    auto *property = qobject_cast<TPickListProperty *>(vm->GetPropertyByName(QString::fromLatin1(c.Property)));
    ASSERT_NE(property, nullptr) << c.Description;
    EXPECT_EQ(property->Items().Texts(), c.Items) << c.Description;
    EXPECT_EQ(property->EditorType, c.EditorType) << c.Description;
}

// Event, timing and conflict clause are closed lists; type, module and match name also take typed
// text. An empty first item lets a clause be left out, which the trigger event lacks because a
// trigger in SQLite must name its event.
INSTANTIATE_TEST_SUITE_P(
    Lists, SchemaPickListTest,
    testing::Values(
        SchemaPickListCase{"trigger event", [] { return new TSQLiteTriggerInfoViewModel; }, "DatabaseEvent",
                     {"DELETE", "INSERT", "UPDATE", "UPDATE OF"}, plDropDownList},
        SchemaPickListCase{"trigger timing", [] { return new TSQLiteTriggerInfoViewModel; }, "WhenClause",
                     {"", "BEFORE", "AFTER", "INSTEAD OF"}, plDropDownList},
        SchemaPickListCase{"column type", [] { return new TSQLiteFieldInfoViewModel; }, "SQLType", {""}, plDropDown},
        SchemaPickListCase{"module", [] { return new TSQLiteVirtualTableInfoViewModel; }, "ModuleName",
                     {"", "FTS3", "FTS4", "FTS5", "RTREE"}, plDropDown},
        SchemaPickListCase{"match", [] { return new TSQLiteForeignKeyInfoViewModel; }, "MatchIdentifier",
                     {"", "SIMPLE", "PARTIAL", "FULL"}, plDropDown},
        SchemaPickListCase{"conflict", [] { return new TSQLiteUniqueConstraintInfoViewModel; }, "ConflictClause",
                     {"", "ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE"}, plDropDownList}));

TEST_F(SchemaViewModelsTest, TheRegistryFindsEachDescriptionByItsExactClass)
{
    // The lookups below depend on this registration.
    RegisterSchemaViewModels();
    EXPECT_EQ(FindObjectViewModelClass(&TSQLiteIndexFieldInfo::staticMetaObject),
              &TSQLiteIndexFieldInfoViewModel::staticMetaObject);
    EXPECT_EQ(FindObjectViewModelClass(&TSQLitePrimaryKeyFieldInfo::staticMetaObject),
              &TSQLitePrimaryKeyFieldInfoViewModel::staticMetaObject);
    TSQLitePrimaryKeyFieldInfoViewModel key;
    TSQLiteIndexFieldInfoViewModel column;
    // The primary key column has the rows of an index column in the same order, with Autoincrement
    // added at the end.
    EXPECT_EQ(schemaViewModelsRowNames(key), schemaViewModelsRowNames(column) + QStringList{QStringLiteral("Autoincrement")});
    EXPECT_EQ(key.Title(), QStringLiteral("Primary Key Column Editor"));
}

} // namespace
