/*
 * Builds message dialogs, sends them key presses and checks what they answer, how they are laid
 * out and what they put on the clipboard. The fixture registers a main form with a fixed pixel
 * font, and the dialogs are measured with that font, so the expected widths can be computed here.
 * Tests that use Shown get a dialog that is visible but not modal and go on at once to drive it.
 * The last test runs the blocking call instead, so its answer has to be queued on a timer
 * beforehand.
 */
#include "Controls/MessageDlg.h"

#include "Controls/Button.h"

#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace Jorv::Controls {
namespace {

using UI::MulDiv;

// A size in pixels rather than points keeps the metrics independent of the screen's resolution.
// The expected widths are computed from this same font.
QFont MessageDlgTestFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

// Average character width of a font, as dialog units count it.
int MessageDlgAverageWidth(const QFont &font)
{
    // The 52 letters are measured as one string and the quotient is cut off: a string 380 pixels
    // wide gives 380 / 52 = 7, not 7.3.
    return QFontMetrics(font)
               .size(0, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
               .width()
           / 52;
}

void MessageDlgPress(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // sendEvent delivers at once, so the caller can check the outcome on its next line. It does
    // not take the event over, so one on the stack will do.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// A main window with a fixed font, so that the dialogs are measured the same everywhere.
class MessageDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_mainForm.setFont(MessageDlgTestFont(13));
        UI::UxGuide()->SetMainForm(&m_mainForm);
    }
    // The main form is a member of the fixture and goes away with it, so the guide must not keep
    // pointing at it.
    void TearDown() override { UI::UxGuide()->SetMainForm(nullptr); }

    void SetMainFontPixels(int pixels) { m_mainForm.setFont(MessageDlgTestFont(pixels)); }

    // show() returns without waiting for an answer. The unique_ptr owns the form, so a dialog that
    // refuses to close is still destroyed when the caller's scope ends.
    static std::unique_ptr<TMessageForm> Shown(const QString &msg, TMsgDlgType type,
                                               TMsgDlgButtons buttons)
    {
        std::unique_ptr<TMessageForm> form(CreateJorvMessageDialog(msg, type, buttons));
        form->show();
        return form;
    }

private:
    QWidget m_mainForm;
};

struct MessageDlgButtonsCase
{
    const char *Name;
    TMsgDlgButtons Buttons;
    const char *Default; // Empty: none.
    int Escape;          // 0: Escape leaves the dialog open.
};

TEST_F(MessageDlgTest, DefaultButtonAndEscapeFollowTheButtonSet)
{
    // OK is preferred to Yes as the default even where Yes is listed first. For Escape, Cancel
    // comes before No, and a lone OK answers for itself.
    const MessageDlgButtonsCase cases[] = {
        {"yes no cancel", {mbYes, mbNo, mbCancel}, "Yes", UI::mrCancel},
        {"yes no", {mbYes, mbNo}, "Yes", UI::mrNo},
        {"ok alone", {mbOK}, "OK", UI::mrOk},
        {"ok before yes", {mbYes, mbOK, mbCancel}, "OK", UI::mrCancel},
        {"retry cancel", {mbRetry, mbCancel}, "Retry", UI::mrCancel},
        // The default would be Retry and the cancel button OK: neither is there.
        {"abort ignore", {mbAbort, mbIgnore}, "", 0},
    };
    for (const MessageDlgButtonsCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto form = Shown(QStringLiteral("Go on?"), mtConfirmation, c.Buttons);
        const QString defaultName = QString::fromLatin1(c.Default);
        EXPECT_EQ(form->DefaultButton() ? form->DefaultButton()->objectName() : QString(),
                  defaultName);
        if (!defaultName.isEmpty()) {
            EXPECT_TRUE(form->DefaultButton()->Default());
            EXPECT_EQ(form->focusWidget(), form->DefaultButton());
        }
        for (auto *button : form->findChildren<TJorvButton *>()) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_EQ(button->Default(), button == form->DefaultButton());
            EXPECT_EQ(button->Cancel(), button == form->CancelButton());
        }

        MessageDlgPress(form->focusWidget() ? form->focusWidget() : form.get(), Qt::Key_Escape);
        EXPECT_EQ(form->isVisible(), c.Escape == 0);
        EXPECT_EQ(form->result(), c.Escape);
        // The close box asks the same.
        if (c.Escape == 0) {
            form->close();
            EXPECT_TRUE(form->isVisible());
        }
    }
}

TEST_F(MessageDlgTest, EnterChoosesTheDefaultButton)
{
    auto form = Shown(QStringLiteral("Go on?"), mtConfirmation, {mbYes, mbNo, mbCancel});
    MessageDlgPress(form->focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), UI::mrYes);
}

TEST_F(MessageDlgTest, KindGivesCaptionAndIcon)
{
    // The display name belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECT ones, which do not leave the test and skip that.
    const QString savedTitle = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Stelvane under test"));
    const std::tuple<TMsgDlgType, const char *, bool> cases[] = {
        {mtWarning, "Warning", true},
        {mtError, "Error", true},
        {mtInformation, "Information", true},
        {mtConfirmation, "Confirm", true},
        {mtCustom, "Stelvane under test", false},
    };
    for (const auto &[type, caption, icon] : cases) {
        SCOPED_TRACE(caption);
        auto form = Shown(QStringLiteral("Done."), type, {mbOK});
        EXPECT_EQ(form->windowTitle(), QString::fromLatin1(caption));
        auto *image = form->findChild<QLabel *>(QStringLiteral("Image"));
        EXPECT_EQ(image != nullptr, icon);
        if (image) {
            EXPECT_FALSE(image->pixmap().isNull());
            // The message stands right of the icon.
            EXPECT_GT(form->Message()->x(), image->geometry().right());
        }
    }
    QGuiApplication::setApplicationDisplayName(savedTitle);
}

TEST_F(MessageDlgTest, AShortMessageIsStill120DialogUnitsWide)
{
    // With an average width of 8 the form is 120 * 8 / 4 = 240 pixels wide and the button 50 * 8 /
    // 4 = 100. mtInformation is tried too because its icon must not widen the form.
    const int x = MessageDlgAverageWidth(MessageDlgTestFont(13));
    for (TMsgDlgType type : {mtCustom, mtInformation}) {
        auto form = Shown(QStringLiteral("Done."), type, {mbOK});
        EXPECT_EQ(form->width(), MulDiv(120, x, 4)) << type;
        auto *ok = form->findChild<TJorvButton *>(QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->width(), MulDiv(50, x, 4));
        // Centred under the message.
        EXPECT_LE(std::abs(ok->geometry().center().x() - form->width() / 2), 1);
    }
}

TEST_F(MessageDlgTest, ALongMessageWrapsAtHalfTheScreenAndGrowsInHeight)
{
    const QString msg =
        QStringLiteral("The table cannot be changed while a statement reads it. ").repeated(12);
    auto form = Shown(msg, mtWarning, {mbYes, mbNo, mbCancel});
    const int screenWidth = form->screen()->geometry().width();
    const QFontMetrics metrics(MessageDlgTestFont(13));
    const QLabel *label = form->Message();
    EXPECT_LE(label->width(), screenWidth / 2 + 4);
    EXPECT_GT(label->width(), screenWidth / 4);
    EXPECT_GE(label->height(), 3 * metrics.height());
    // heightForWidth is what the wrapped text needs at this width, so a smaller label would cut
    // off its last lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // The buttons sit below the whole message.
    const auto *yes = form->findChild<TJorvButton *>(QStringLiteral("Yes"));
    ASSERT_NE(yes, nullptr);
    EXPECT_GT(yes->y(), label->geometry().bottom());
    EXPECT_LE(yes->geometry().bottom(), form->height());
}

TEST_F(MessageDlgTest, ButtonsFitTheirCaptionsAfterTheMainFontChanged)
{
    // A width kept from the smaller font would clip the caption in the larger one, and
    // one kept from the larger would make the buttons too wide after going back.
    for (int pixels : {10, 24, 10}) {
        SCOPED_TRACE(pixels);
        SetMainFontPixels(pixels);
        auto form = Shown(QStringLiteral("Replace the file?"), mtConfirmation, {mbYes, mbNoToAll});
        const QFont font = MessageDlgTestFont(pixels);
        const int caption =
            QFontMetrics(font).size(Qt::TextShowMnemonic, QStringLiteral("N&o to All")).width();
        // One width serves both buttons. With an average of 6 the minimum is 50 * 6 / 4 = 75; a
        // caption of 70 pixels needs 78, so Yes becomes 78 wide as well.
        const int expected = std::max(MulDiv(50, MessageDlgAverageWidth(font), 4), caption + 8);
        for (const char *name : {"Yes", "NoToAll"}) {
            const auto *button = form->findChild<TJorvButton *>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->width(), expected) << name;
        }
    }
}

TEST_F(MessageDlgTest, CtrlCCopiesTheDialogAsText)
{
    auto form = Shown(QStringLiteral("Drop the table?"), mtConfirmation, {mbYes, mbNo});
    // A known text shows that Ctrl+Shift+C copies nothing; plain Ctrl+C then has to replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    MessageDlgPress(form->focusWidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    MessageDlgPress(form->focusWidget(), Qt::Key_C, Qt::ControlModifier);
    const QString divider = QStringLiteral("---------------------------\r\n");
    // Lines end in CR LF, and three spaces follow each button's caption, the last one included.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              divider + "Confirm\r\n" + divider + "Drop the table?\r\n" + divider
                  + "Yes   No   \r\n" + divider);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MessageDlgTest, ShownModallyWhereAskedAnsweringTheChoiceAndFreedAfterwards)
{
    // -1 asks for centring, separately on each axis.
    struct Case
    {
        int X, Y;
        bool CentredX, CentredY;
    };
    const Case cases[] = {
        {-1, -1, true, true},
        {100, 50, false, false},
        {100, -1, false, true},
        {-1, 70, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        QPoint shownAt;
        QSize shownSize;
        // The call below blocks until the dialog is answered, so the timer is started first and
        // fires in the dialog's own event loop. Position and size are copied before Escape, since
        // the dialog is gone afterwards.
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            shownAt = dialog->pos();
            shownSize = dialog->size();
            MessageDlgPress(dialog->focusWidget(), Qt::Key_Escape);
        });
        const int result = JorvMessageDlgPosHelp(QStringLiteral("Go on?"), mtConfirmation,
                                                 {mbYes, mbNo, mbCancel}, 0, c.X, c.Y, QString());
        EXPECT_EQ(result, UI::mrCancel);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // Both halves are cut off separately: a dialog 301 wide on a 1920 screen starts at 960 -
        // 150 = 810, while (1920 - 301) / 2 would give 809.
        EXPECT_EQ(shownAt.x(), c.CentredX ? screen.width() / 2 - shownSize.width() / 2 : c.X);
        EXPECT_EQ(shownAt.y(), c.CentredY ? screen.height() / 2 - shownSize.height() / 2 : c.Y);
        // A form whose deletion was merely postponed would still be listed here.
        for (QWidget *window : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<TMessageForm *>(window), nullptr);
    }
}

} // namespace
} // namespace Jorv::Controls
