/*
 * Tests the input box and input query against a fake toolkit instead of real windows. The
 * functions under test ask the toolkit to show an editor, and the fake hands control to OnShow,
 * which plays the user: it changes the query object behind the editor and returns whether the box
 * was accepted. Calls records what the toolkit was asked to do.
 */
#include "ObjectEditor/Dialogs.h"
#include "ObjectEditorTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Jorv::ObjectEditor;
using namespace ObjectEditorTest;

TInputQuery *dialogsTestQueryOf(TObjectEditorHelper *helper)
{
    // The cast is unchecked, so the helper must belong to an editor of a TInputQuery.
    return static_cast<TInputQuery *>(helper->Buffer());
}

class ObjectEditorInput : public testing::Test
{
protected:
    void SetUp() override { RegisterFakeEditors(); }

    TFakeObjectEditor toolkit;
};

TEST_F(ObjectEditorInput, CancelledBoxAnswersItsDefault)
{
    // The text is changed before the box is cancelled, so an answer taken from the query object
    // would be "typed" and not the default.
    toolkit.OnShow = [](TFakeEditorHelper *helper) {
        dialogsTestQueryOf(helper)->SetValue("typed");
        return false;
    };
    EXPECT_EQ(ObjectEditorInputBox("Caption", "Prompt", "default", false, false), "default");
    EXPECT_EQ(toolkit.Calls.first(), "CreateFormContainer TInputQuery_Editor");
}

TEST_F(ObjectEditorInput, QueryStartsAtTheDefaultAndAnswersTheAcceptedText)
{
    QString seen;
    toolkit.OnShow = [&](TFakeEditorHelper *helper) {
        seen = dialogsTestQueryOf(helper)->Value();
        const TProperty *row = helper->ViewModel()->GetPropertyByName("Value");
        // The comma in the prompt must not split the label into two attributes.
        EXPECT_EQ(row->Attributes(),
                  (QStringList{"Syntax=Text", "AlignToClient=True", "Label=Prompt, please",
                               "ShowGutter=False", "Multiline=True"}));
        EXPECT_FALSE(helper->ViewModel()->ShowApplyButton);
        dialogsTestQueryOf(helper)->SetValue(seen + " and more");
        helper->Ok(nullptr);
        return true;
    };
    // Differs from the default "start", which shows that the box begins with the default and not
    // with the caller's text.
    QString value = "current";
    EXPECT_TRUE(ObjectEditorInputQuery("Caption", "Prompt, please", value, "start", true, false,
                                       true));
    EXPECT_EQ(seen, "start");
    EXPECT_EQ(value, "start and more");
    EXPECT_TRUE(toolkit.Calls.contains("SetContainerTitle Caption"));
    EXPECT_TRUE(toolkit.Calls.contains("AddPropertyEditor Value"));
}

} // namespace
