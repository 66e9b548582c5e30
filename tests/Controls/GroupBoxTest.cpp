// The group box's click: on its own caption or frame, not inside a control of it.

#include "Controls/GroupBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

class TGroupBoxClickCounter : public QObject
{
public:
    void Clicked(QObject *) { ++Count; }
    int Count = 0;
};

// A click on the caption of a group box reaches its OnClick; one inside a child does not.
TEST(GroupBoxClickTest, AClickOnTheCaptionIsReportedAndOneInsideAControlIsNot)
{
    Jorv::Controls::TJorvGroupBox box;
    box.SetAutoSize(false);
    box.setTitle(QStringLiteral("Database properties"));
    box.resize(300, 200);
    auto *child = new QLineEdit(&box);
    child->setGeometry(20, 40, 200, 100);
    TGroupBoxClickCounter counter;
    box.SetOnClick(Jorv::System::TNotifyEvent(&counter, &TGroupBoxClickCounter::Clicked));
    box.show();
    const auto click = [](QWidget *target, QPoint at) {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        }
    };
    click(&box, QPoint(10, 5));
    EXPECT_EQ(counter.Count, 1);
    click(child, QPoint(10, 10));
    EXPECT_EQ(counter.Count, 1);
}

} // namespace
