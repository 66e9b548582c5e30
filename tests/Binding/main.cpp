#include <QGuiApplication>

#include <gtest/gtest.h>

// The tests run with a GUI application object, as the program does: the busy cursor is
// the application's override cursor. No display is needed: without a platform named
// in QT_QPA_PLATFORM the offscreen one is used.
int main(int argc, char *argv[])
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
