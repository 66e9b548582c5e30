#include <QApplication>

#include <gtest/gtest.h>

// The application units build windows and read the widget style: they need a widget
// application object, as the program has.
// No display is needed: without a platform named in QT_QPA_PLATFORM the offscreen one
// is used.
int main(int argc, char *argv[])
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
