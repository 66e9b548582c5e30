// The application's modal-begin announcement: once for every showing of a modal window,
// whether the dialog base runs it or Qt shows it (a message box), never for a window
// that is not modal.

#include "UI/ModalBegin.h"
#include "UI/ViewFormVcl.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Jorv::UI;

namespace {

class TModalCounter : public QObject
{
public:
    void ModalBegin(QObject *sender)
    {
        Senders.append(sender);
        Levels.append(ApplicationModalLevel());
    }
    QList<QObject *> Senders;
    QList<int> Levels;
};

class ModalBegin : public testing::Test
{
protected:
    void SetUp() override { SetApplicationOnModalBegin(Jorv::System::TNotifyEvent(&Counter, &TModalCounter::ModalBegin)); }
    void TearDown() override { SetApplicationOnModalBegin({}); }

    TModalCounter Counter;
};

} // namespace

TEST_F(ModalBegin, TheDialogBaseAnnouncesEachRunOnceBeforeItShows)
{
    TViewForm form;
    for (int run = 0; run < 2; ++run) {
        QTimer::singleShot(0, &form, [&form] { form.done(mrOk); });
        form.exec();
    }
    ASSERT_EQ(Counter.Senders.size(), 2);
    EXPECT_EQ(Counter.Senders[0], &form);
    // Announced before the window shows: no modal window is open yet.
    EXPECT_EQ(Counter.Levels[0], 0);
    EXPECT_EQ(ApplicationModalLevel(), 0);
}

TEST_F(ModalBegin, AMessageBoxCountsAndAPlainWindowDoesNot)
{
    QWidget plain;
    plain.show();
    EXPECT_TRUE(Counter.Senders.isEmpty());
    QMessageBox box(QMessageBox::Information, QStringLiteral("Stelvane"), QStringLiteral("Shown by Qt"));
    int levelInside = -1;
    QTimer::singleShot(0, &box, [&] {
        levelInside = ApplicationModalLevel();
        box.accept();
    });
    box.exec();
    ASSERT_EQ(Counter.Senders.size(), 1);
    EXPECT_EQ(Counter.Senders[0], &box);
    EXPECT_EQ(levelInside, 1);
    EXPECT_EQ(ApplicationModalLevel(), 0);
}
