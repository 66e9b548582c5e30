/*
 * Checks the rules behind two alias dialogs without opening either. A context holds the aliases on
 * offer; it validates the object being edited, fills in its default and builds a view model, but
 * only for the class it belongs to. The attached-database context takes its list from a filter
 * that leaves out main and temp.
 */
#include "Common/PickAlias.h"
#include "Common/SelectAttachedDatabase.h"

#include "ObjectEditor/ViewModel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Stelvane;
using namespace Jorv::ObjectEditor;

TEST(PickAliasTest, AcceptsTheOwnAliasInOtherCaseAndRefusesTakenOrBlankOnes)
{
    struct Case
    {
        const char *name;
        QString alias;
        QString error;
    } const cases[] = {
        {"own alias, other case", "AUX", ""},
        {"new alias", "archive", ""},
        {"another database's alias, other case", "Logs", "Alias already exists"},
        {"blanks", "   ", "Alias is blank"},
        {"empty", "", "Alias is blank"},
    };
    TPickAliasContext context;
    context.Aliases = {"main", "aux", "logs"};
    // The default is the database's own alias, so "AUX" passes although "aux" is in the list,
    // while "Logs" clashes with "logs" because case is ignored.
    context.DefaultAlias = "aux";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPickAlias pick;
        pick.SetAlias(c.alias);
        // The old entry shows that Validate empties the list itself: a valid alias must leave it
        // empty, not "stale".
        QStringList errors{"stale"};
        context.Validate(&pick, errors);
        EXPECT_EQ(errors.join(u'\n'), c.error);
        EXPECT_EQ(context.IsValid(&pick), c.error.isEmpty());
    }
    TPickAlias pick;
    context.SetDefault(&pick);
    EXPECT_EQ(pick.Alias(), "aux");
}

TEST(PickAliasTest, ContextsDescribeOnlyTheirOwnClassAndOfferTheirAliases)
{
    TSelectAttachedDatabaseContext attached;
    attached.Aliases = AttachedDatabaseAliases({"main", "TEMP", "aux", "Logs"});
    EXPECT_EQ(attached.Aliases, (QStringList{"aux", "Logs"}));
    EXPECT_EQ(attached.CreateViewModel(&TPickAlias::staticMetaObject), nullptr);
    // The caller owns the view model that CreateViewModel returns.
    const std::unique_ptr<TObjectViewModel> model(attached.CreateViewModel(&TSelectAttachedDatabase::staticMetaObject));
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->ShowApplyButton);
    auto *const alias = qobject_cast<TPickListProperty *>(model->GetPropertyByName("Alias"));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->EditorType, plDropDownList);
    TListItems items;
    // The handler is called directly, as the drop-down would call it, and must offer the filtered
    // aliases in order.
    alias->OnGetItems(alias, nullptr, items);
    EXPECT_EQ(items.Texts(), attached.Aliases);
    EXPECT_TRUE(attached.GetAcceptSameValue()) << "the first alias, offered chosen, is taken with OK as it stands";

    TPickAliasContext pick;
    EXPECT_EQ(pick.CreateViewModel(&TSelectAttachedDatabase::staticMetaObject), nullptr);
    EXPECT_EQ(FindObjectViewModelClass(&TPickAlias::staticMetaObject), &TPickAliasViewModel::staticMetaObject);
    EXPECT_EQ(pick.GetValidatorRows(), 1);
}
