/*
 * Checks that nested begins and ends of the busy cursor are counted, and that the cursor shown
 * before returns when the count is back at zero.
 */
#include "Binding/Action.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

using namespace Jorv::Binding;

namespace {

// The shape showing: the top override cursor, or the arrow without one.
Qt::CursorShape BusyCursorShowing()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

TEST(BusyCursorTest, NestsAndBringsBackTheCursorShownBefore)
{
    ASSERT_NE(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    // A cross underneath tells a restored cursor from the arrow reported for an empty stack.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));

    const struct
    {
        void (*step)();
        const char *name;
        Qt::CursorShape showing;
        int depth;
    } steps[] = {
        {BeginBusyCursor, "first begin", Qt::WaitCursor, 1},
        {BeginBusyCursor, "second begin", Qt::WaitCursor, 2},
        {EndBusyCursor, "first end", Qt::WaitCursor, 1},
        {EndBusyCursor, "second end", Qt::CrossCursor, 0},
        {EndBusyCursor, "end too many", Qt::CrossCursor, 0},
        {BeginBusyCursor, "begin again", Qt::WaitCursor, 1},
        {EndBusyCursor, "end again", Qt::CrossCursor, 0},
    };
    // The steps build on each other, so their order matters; the end too many must neither take
    // the depth below zero nor remove the cross.
    for (const auto &s : steps) {
        s.step();
        EXPECT_EQ(BusyCursorShowing(), s.showing) << s.name;
        EXPECT_EQ(BusyCursorDepth(), s.depth) << s.name;
    }

    // Takes off the cross; a null cursor then shows that nothing else was left stacked.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
