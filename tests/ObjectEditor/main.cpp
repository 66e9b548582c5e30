#include "Data/FieldClasses.h"

#include <QApplication>

#include <gtest/gtest.h>

// Edit forms are widgets: they need a widget application object, as the program has.
// No display is needed: without a platform named in QT_QPA_PLATFORM the offscreen one
// is used.
int main(int argc, char *argv[])
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's field classes, as the program registers them at start-up.
    Jorv::Data::RegisterDataSetFieldClasses();
    return RUN_ALL_TESTS();
}
