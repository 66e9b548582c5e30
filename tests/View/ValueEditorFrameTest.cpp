// The frame of the value editors: what its OK and Cancel buttons do to the window, with
// and without a confirmation of the form's own, and the keyboard's way from the
// editing control through the buttons to what follows them.
#include "Controls/Button.h"
#include "UI/ViewFormVcl.h"
#include "View/ValueEditorFrame.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Stelvane;
using Jorv::Controls::TJorvButton;

namespace {

class TConfirmCounter : public QObject
{
public:
    void Confirm(QObject *) { ++Count; }
    int Count = 0;
};

TEST(ValueEditorFrameTest, OKClosesUnlessTheFormConfirmsAndCancelCloses)
{
    struct TCase
    {
        const char *Name;
        bool WithConfirm;
        bool ClickOK;
        bool Closes;
        int Result;
        int Confirmed;
    };
    const TCase cases[] = {
        {"OK", false, true, true, Jorv::UI::mrOk, 0},
        {"OK with confirmation", true, true, false, 0, 1},
        {"Cancel", false, false, true, Jorv::UI::mrCancel, 0},
        {"Cancel with confirmation", true, false, true, Jorv::UI::mrCancel, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Jorv::UI::TViewForm form;
        TConfirmCounter counter;
        TValueEditorFrame frame;
        frame.MakeButtonPanel(&form);
        TJorvButton *ok = frame.AddOKButton(c.WithConfirm ? Jorv::System::TNotifyEvent(&counter, &TConfirmCounter::Confirm)
                                                          : Jorv::System::TNotifyEvent());
        TJorvButton *cancel = frame.AddCancelButton();
        form.show();
        (c.ClickOK ? ok : cancel)->click();
        EXPECT_EQ(!form.isVisible(), c.Closes);
        EXPECT_EQ(form.result(), c.Result);
        EXPECT_EQ(counter.Count, c.Confirmed);
    }
}

// The next widget the Tab key reaches after From.
QWidget *ValueEditorFrameNextTab(QWidget *From)
{
    for (QWidget *next = From->nextInFocusChain(); next != From; next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus)
            return next;
    }
    return From;
}

TEST(ValueEditorFrameTest, TabGoesFromBeforeThroughTheButtonsToAfter)
{
    struct TCase
    {
        const char *Name;
        bool WithBefore;
        bool WithAfter;
    };
    const TCase cases[] = {{"both", true, true}, {"only after", false, true}, {"only before", true, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Jorv::UI::TViewForm form;
        // Made first and side by side, so that only the chain puts the buttons between them.
        auto *before = new QLineEdit(&form);
        auto *after = new QLineEdit(&form);
        TValueEditorFrame frame;
        frame.MakeButtonPanel(&form);
        TJorvButton *first = frame.AddButton("First", "First", "");
        TJorvButton *second = frame.AddButton("Second", "Second", "");
        TJorvButton *ok = frame.AddOKButton();
        frame.ChainTabOrder(c.WithBefore ? before : nullptr, c.WithAfter ? after : nullptr);
        if (c.WithBefore)
            EXPECT_EQ(ValueEditorFrameNextTab(before), first);
        EXPECT_EQ(ValueEditorFrameNextTab(first), second);
        EXPECT_EQ(ValueEditorFrameNextTab(second), ok);
        if (c.WithAfter)
            EXPECT_EQ(ValueEditorFrameNextTab(ok), after);
    }
}

} // namespace
