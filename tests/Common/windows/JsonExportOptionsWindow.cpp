// Shows the JSON export options in the object editor's form, as the program would edit
// them, then saves what was accepted into a settings file:
//
//   JsonExportOptionsWindow SETTINGS_FILE
//
// Prints "accepted" or "cancelled" when the form closes.

#include "Common/JsonExportOptions.h"
#include "Common/Settings.h"
#include "Common/SettingsFile.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/VclPropertyEditors.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: JsonExportOptionsWindow SETTINGS_FILE\n");
        return 2;
    }
    // As the program starts: the windowed editor with its property editors.
    Jorv::ObjectEditor::RegisterVclObjectEditor();
    Jorv::ObjectEditor::RegisterVclPropertyEditors();
    Stelvane::TStelvaneSettings settings;
    Stelvane::TJsonExportOptions options;
    options.Load(settings);
    options.SetSource(QStringLiteral("main.orders"));
    options.SetFileName(QStringLiteral("/tmp/orders.json"));
    const bool accepted = Jorv::ObjectEditor::ObjectEditor().EditObject(&options);
    std::printf("%s\n", accepted ? "accepted" : "cancelled");
    std::fflush(stdout);
    options.SetIndented(false); // a choice the check finds in the file
    options.Save(settings);
    Stelvane::WriteSettingsFile(settings, QString::fromLocal8Bit(argv[1]));
    return 0;
}
