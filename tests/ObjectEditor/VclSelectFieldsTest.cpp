/*
 * Tests the dialog that distributes fields between an available and a selected list. Display names
 * are shown, but the answer is given in field names. One test runs the modal function through a
 * table of cases, the other checks the button states on a form shown directly.
 */
#include "ObjectEditor/VclSelectFields.h"

#include "Controls/Button.h"
#include "Controls/ListBox.h"
#include "VclEditFormTestSupport.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

using namespace Jorv::ObjectEditor;

namespace {

QStringList SelectFieldsItems(const Jorv::Controls::TJorvListBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

} // namespace

TEST(VclSelectFieldsTest, ListsMapDisplayNamesBackToFieldNames)
{
    VclEditFormTests::ObjectEditorMainForm();
    struct Case
    {
        const char *name;
        // displays may be shorter than fields: with only "Key" given for three fields, the others
        // appear under their own names.
        QStringList fields, displays, selected;
        QStringList left, right;              // as shown
        std::function<void(TfrmSelectFields &)> act;
        bool ok;
        // Expected only after OK; on Cancel the original selection is compared instead.
        QStringList answer;
    } const cases[] = {
        {"short display names, unknown entry dropped", {"id", "name", "size"}, {"Key"}, {"size", "gone"},
         {"Key", "name"}, {"size"}, [](TfrmSelectFields &) {}, true, {"size"}},
        {"duplicate display names map to the first field", {"a", "b"}, {"Same", "Same"}, {"b"},
         {}, {"Same"}, [](TfrmSelectFields &) {}, true, {"a"}},
        {"add the last entry, then move it up", {"x", "y", "z"}, {}, {"x"},
         {"y", "z"}, {"x"},
         [](TfrmSelectFields &f) {
             // Row 1 is "z". Adding it leaves "y" as the current entry on the left and appends "z"
             // at row 1 on the right, so moving up gives "z", "x".
             f.lbAvailableFields->setCurrentRow(1);
             f.btnAddClick();
             EXPECT_EQ(f.lbAvailableFields->currentRow(), 0);
             EXPECT_EQ(f.lbSelectedFields->currentRow(), 1);
             f.btnMoveUpClick();
         },
         true, {"z", "x"}},
        {"OK with nothing chosen empties the choice", {"x", "y"}, {}, {"y"}, {"x"}, {"y"},
         [](TfrmSelectFields &f) { f.btnRemoveAllClick(); }, true, {}},
        {"Cancel keeps the choice", {"x", "y"}, {}, {"y"}, {"x"}, {"y"},
         [](TfrmSelectFields &f) { f.btnAddAllClick(); }, false, {"y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList left, right;
        // Has to be set up before SelectFields() is called, as that call returns only when the
        // dialog closes. The lists are read before act() changes them.
        VclEditFormTests::WhenModalShows<TfrmSelectFields>([&](TfrmSelectFields &form) {
            left = SelectFieldsItems(form.lbAvailableFields);
            right = SelectFieldsItems(form.lbSelectedFields);
            c.act(form);
            (c.ok ? form.btnOK : form.btnCancel)->click();
        });
        // A copy, because the call writes its answer into this list.
        QStringList selected = c.selected;
        EXPECT_EQ(SelectFields(c.fields, c.displays, selected, QStringLiteral("Columns")), c.ok);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(selected, c.ok ? c.answer : c.selected);
    }
}

TEST(VclSelectFieldsTest, ButtonsFollowTheCurrentEntries)
{
    VclEditFormTests::ObjectEditorMainForm();
    TfrmSelectFields form;
    // Leaves "a" available and "b", "c" selected, with "b" current at the top, so it can only move
    // down.
    form.SetFieldNames({"a", "b", "c"}, {"b", "c"});
    form.show();
    EXPECT_TRUE(form.btnAdd->isEnabled());
    EXPECT_FALSE(form.btnMoveUp->isEnabled());
    EXPECT_TRUE(form.btnMoveDown->isEnabled());
    form.lbSelectedFields->setCurrentRow(1);
    EXPECT_TRUE(form.btnMoveUp->isEnabled());
    EXPECT_FALSE(form.btnMoveDown->isEnabled());
    // Empties the available list, so there is nothing left to add.
    form.btnAddAllClick();
    EXPECT_FALSE(form.btnAdd->isEnabled());
    EXPECT_FALSE(form.btnAddAll->isEnabled());
    EXPECT_GT(form.minimumHeight(), 0);
    form.close();
}
