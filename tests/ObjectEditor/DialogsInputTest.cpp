/*
 * Drives the password and text input dialogs without a user. Some tests build the password form
 * directly and look at its controls; the others call the blocking functions PasswordInput and
 * GenericTextInput. For those, WhenModalShows has to be given its handler before the call, because
 * the handler fills in the form and presses a button while the call is still waiting. What then
 * counts is the returned flag and the value passed by reference: OK replaces it, Cancel leaves it
 * alone.
 */
#include "ObjectEditor/DialogsGenericTextInput.h"
#include "ObjectEditor/DialogsPasswordInput.h"

#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/Panel.h"
#include "Controls/ToggleSwitch.h"
#include "VclEditFormTestSupport.h"

#include <gtest/gtest.h>

using namespace Jorv;
using namespace Jorv::Dialogs;
using VclEditFormTests::WhenModalShows;

// OK is enabled when no confirmation is asked for or when both texts are equal, case included:
// "Abc" against "abc" keeps it disabled. Without confirmation the second box is ignored, even when
// it differs.
TEST(DialogsInputTest, PasswordConfirmationComparesExactly)
{
    VclEditFormTests::ObjectEditorMainForm();
    struct Case
    {
        const char *name;
        bool confirm;
        QString first, second;
        bool okEnabled;
    } const cases[] = {
        {"case differs", true, "Abc", "abc", false},
        {"same text", true, "abc", "abc", true},
        {"second empty", true, "abc", "", false},
        {"no confirmation", false, "abc", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmPasswordInput form;
        form.CreateControls(QStringLiteral("Password"), QStringLiteral("Confirm password"), c.confirm);
        form.edValue->setText(c.first);
        form.edConfirmValue->setText(c.second);
        EXPECT_EQ(form.btnOK->isEnabled(), c.okEnabled);
        // The form is never shown, so isVisible would be false in each case. isVisibleTo asks
        // whether the panel would appear together with the form.
        EXPECT_EQ(form.pnlConfirmValue->isVisibleTo(&form), c.confirm);
    }
}

TEST(DialogsInputTest, ShowCharactersUnmasksBothBoxesAndTheyStartMasked)
{
    VclEditFormTests::ObjectEditorMainForm();
    TfrmPasswordInput form;
    form.CreateControls(QStringLiteral("Password"), QStringLiteral("Confirm"), true);
    EXPECT_EQ(form.edValue->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.edConfirmValue->echoMode(), QLineEdit::Password);
    // One switch governs both boxes, and a second click must mask both again.
    form.cbShowChars->click();
    EXPECT_EQ(form.edValue->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form.edConfirmValue->echoMode(), QLineEdit::Normal);
    form.cbShowChars->click();
    EXPECT_EQ(form.edValue->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.edConfirmValue->echoMode(), QLineEdit::Password);
}

TEST(DialogsInputTest, PasswordInputStartsEmptyAndAnswersTheFirstBoxOnOk)
{
    VclEditFormTests::ObjectEditorMainForm();
    // A start value that no empty box can produce: if the handler never ran, the check for an
    // empty text would fail.
    QString seen = QStringLiteral("unset");
    WhenModalShows<TfrmPasswordInput>([&](TfrmPasswordInput &form) {
        // Joining both texts gives an empty string only if both boxes are empty, so the caller's
        // "old" was not put into either.
        seen = form.edValue->text() + form.edConfirmValue->text();
        form.edValue->setText(QStringLiteral("s3cret"));
        form.edConfirmValue->setText(QStringLiteral("s3cret"));
        form.btnOK->click();
    });
    QString value = QStringLiteral("old");
    EXPECT_TRUE(PasswordInput(QStringLiteral("Key"), QStringLiteral("Key"), QStringLiteral("Again"), value, true));
    EXPECT_EQ(seen, QString());
    EXPECT_EQ(value, QStringLiteral("s3cret"));

    WhenModalShows<TfrmPasswordInput>([](TfrmPasswordInput &form) {
        form.edValue->setText(QStringLiteral("typed"));
        form.btnCancel->click();
    });
    // The typed text is dropped on Cancel, and value still holds the answer of the first call.
    EXPECT_FALSE(PasswordInput(QStringLiteral("Key"), QStringLiteral("Key"), QString(), value, false));
    EXPECT_EQ(value, QStringLiteral("s3cret"));
}

TEST(DialogsInputTest, GenericTextInputSelectsTheEqualEntryOrNone)
{
    VclEditFormTests::ObjectEditorMainForm();
    // With a list, only its entries can be answered. "AUX" selects entry 1 and comes back in the
    // list's spelling, "aux"; "other" selects nothing, so OK answers an empty text. Without a list
    // the text itself is the answer.
    struct Case
    {
        const char *name;
        QStringList values;
        QString value;
        int index;
        QString answer; // on OK without a change
    } const cases[] = {
        {"value in the list", {"main", "aux"}, "aux", 1, "aux"},
        {"value outside the list", {"main", "aux"}, "other", -1, ""},
        {"value in other case", {"main", "aux"}, "AUX", 1, "aux"},
        {"no list: free text", {}, "typed", -1, "typed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -2, so a handler that did not run fails the check.
        int index = -2;
        bool fixedList = false;
        WhenModalShows<TfrmGenericTextInput>([&](TfrmGenericTextInput &form) {
            if (form.cbValues) {
                index = form.cbValues->currentIndex();
                fixedList = form.cbValues->Style() == Controls::csDropDownList;
            } else {
                // Without values there is no combo box. These two results stand for that, so the
                // free text case can share the checks below.
                index = -1;
                fixedList = true;
            }
            form.btnOK->click();
        });
        QString value = c.value;
        EXPECT_TRUE(GenericTextInput(QStringLiteral("Pick"), QStringLiteral("Schema"), c.values, value));
        EXPECT_EQ(index, c.index);
        EXPECT_TRUE(fixedList);
        EXPECT_EQ(value, c.answer);
    }

    WhenModalShows<TfrmGenericTextInput>([](TfrmGenericTextInput &form) {
        form.edValue->setText(QStringLiteral("changed"));
        form.btnCancel->click();
    });
    QString value = QStringLiteral("kept");
    EXPECT_FALSE(GenericTextInput(QStringLiteral("Pick"), QStringLiteral("Name"), {}, value));
    EXPECT_EQ(value, QStringLiteral("kept"));
}
