#pragma once

// The description of the Options form: its pages, groups, labels, hints, bounds and
// choice lists, built by the object editor over the live settings object.

#include "ObjectEditor/ViewModel.h"

#include <QString>

namespace Stelvane {

class TStelvaneSettingsViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TStelvaneSettingsViewModel();
    const QMetaObject *SourceClassType() const override;

    // Refills the SQLite library choices from LibraryFolder.
    void RefreshSQLiteLibraries(Jorv::ObjectEditor::TProperty *property);
    // Where the SQLite libraries are looked for: the program's folder.
    QString LibraryFolder;
    // Deletes the diagnostics files except this run's log; failures are ignored.
    void ClearDiagnosticFiles(QObject *sender);
};

// Registers the Options form's descriptions (settings, type mappings, file
// associations) with the object editor, once; the units do it as the program starts.
void RegisterSettingsViewModels();

} // namespace Stelvane
