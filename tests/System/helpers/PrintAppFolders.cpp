// Prints what the process-wide folder service reports, one "name=value" line each, so
// that a test can run a copy of this program beside an INI file of its choice.

#include "System/AppFolders.h"
#include "System/StelvaneFolders.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Jorv::System;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SetUpStelvaneFolders();

    QTextStream out(stdout);
    out << "portable=" << (IsPortableMode() ? 1 : 0) << '\n'
        << "user=" << AppFolders()->GetUserDataPath() << '\n'
        << "common=" << AppFolders()->GetCommonDataPath() << '\n'
        << "userFolder=" << GetUserDataFolder() << '\n'
        << "commonFolder=" << GetCommonDataFolder() << '\n';
    return 0;
}
