#include <QCoreApplication>

#include <gtest/gtest.h>

// The tests run with an application object, as the program does: its thread is the
// main thread, to which queued calls and the main thread's windows belong.
int main(int argc, char *argv[])
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
