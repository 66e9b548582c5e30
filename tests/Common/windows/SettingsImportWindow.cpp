// Runs the settings' set-up of the program against the data folder that XDG_DATA_HOME
// names, then prints what it loaded and ends:
//
//   Language: <the loaded language>
//   DbCache: <file name of each remembered database>
//
// When only the previous version's settings are there, the set-up asks first whether
// to import them; the window check answers.

#include "Common/Settings.h"
#include "Common/SettingsFile.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Stelvane::SetUpSettings();
    Stelvane::TStelvaneSettings &settings = Stelvane::StelvaneSettings();
    std::printf("Language: %s\n", qPrintable(settings.Language()));
    for (qsizetype i = 0; i < settings.DbCache().Count(); ++i)
        std::printf("DbCache: %s\n", qPrintable(settings.DbCache().Items(i)->FileName()));
    return 0;
}
