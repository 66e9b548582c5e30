/*
 * Checks how a form ends, how a modal run owns it, when it stores its placement, and what hiding
 * the border does to its window flags. Each test shows real forms and closes them from code,
 * reading the result or the stored lines afterwards.
 */
#include "FormPlacementTestSupport.h"

#include "UI/ViewFormVcl.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Jorv::UI;

TEST(ViewFormTest, ModalResultsKeepTheProgramsNumbers)
{
    struct Ending
    {
        const char *Name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*End)(TViewForm &);
        int Result;
    };
    const Ending endings[] = {
        {"accept", [](TViewForm &f) { f.accept(); }, mrOk},
        {"reject", [](TViewForm &f) { f.reject(); }, mrCancel},
        {"close box", [](TViewForm &f) { f.close(); }, mrCancel},
        {"done", [](TViewForm &f) { f.done(mrYes); }, mrYes},
    };
    for (const Ending &ending : endings) {
        // A fresh form for each ending, so no result is left over from the one before.
        TViewForm form;
        form.show();
        ending.End(form);
        EXPECT_EQ(form.result(), ending.Result) << ending.Name;
        EXPECT_FALSE(form.isVisible()) << ending.Name;
    }
}

TEST(ViewFormTest, ExecuteShowsModallyAndFreesTheForm)
{
    // Must come from the heap because Execute deletes the form; the QPointer then turns null.
    QPointer<TViewForm> form = new TViewForm;
    bool wasModal = false;
    // Queued beforehand, since Execute returns only after the form has closed. The timer fires
    // inside the modal loop and notes the state while there is still a form to ask.
    QTimer::singleShot(0, form, [&] {
        wasModal = form->isModal() && form->isVisible();
        form->reject();
    });
    form->Execute();
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(form.isNull());
}

TEST(ViewFormTest, TheDefaultNameKeepsNoPlacementUntilTheFormHasAKey)
{
    FormPlacementTestSettings settings;
    {
        TViewForm form;
        EXPECT_EQ(form.objectName(), QStringLiteral("ViewForm"));
        EXPECT_EQ(form.PlacementKey(), QString());
        form.show();
        form.reject();
    }
    EXPECT_TRUE(settings.Lines().isEmpty());
    {
        TViewForm form;
        // Gives the form its key before it is shown; without one, as above, closing stores
        // nothing.
        form.PersistPlacementAs(QStringLiteral("TestForm"));
        form.show();
        form.reject();
    }
    ASSERT_EQ(settings.Lines().size(), 1);
    EXPECT_TRUE(settings.Lines().at(0).startsWith(QStringLiteral("TestForm=")));
}

TEST(ViewFormTest, HideBorderDropsTheCaptionAndKeepsTheFrame)
{
    TViewForm form;
    form.SetHideBorder(true);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowTitleHint));
    // A frameless window would lose its caption too, but its frame with it.
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    form.SetHideBorder(false);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowTitleHint));
}
