#include "Data/SQLite3/Driver.h"
#include "Common/SQLite3/DriverHackExtensionDetail.h"
#include "Data/SQLite3/DriverHack.h"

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
    // The process's driver is of the program's class, which lists the automatic
    // extensions, whichever test asks for it first.
    Jorv::SQLite3::SQLite3DriverList().SetDriverClass(&Stelvane::TSQLite3DriverHackExtensionDetail::Create);
    return RUN_ALL_TESTS();
}
