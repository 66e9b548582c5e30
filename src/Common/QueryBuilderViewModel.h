#pragma once

// The query builder page: the diagram's layout per open database, kept in the open-
// database list's layout cache under the alias, saved to and loaded from an XML file
// at the user's choice, and the SQL the diagram makes, offered to the rest of the
// program.

#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>

namespace Stelvane {

class TStelvaneQueryBuilderViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnMetadataChange READ OnMetadataChange WRITE SetOnMetadataChange)
    Q_PROPERTY(QString Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool Saved READ Saved WRITE SetSaved)

public:
    Q_INVOKABLE TStelvaneQueryBuilderViewModel();
    ~TStelvaneQueryBuilderViewModel() override;

    QString SQL() const { return FSQL; }
    // Announced as "GeneratedSQL".
    void SetSQL(const QString &value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    // Takes the layout the cache keeps for the database's alias (empty for none).
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);
    Jorv::System::TNotifyEvent OnMetadataChange() const { return FOnMetadataChange; }
    void SetOnMetadataChange(const Jorv::System::TNotifyEvent &value) { FOnMetadataChange = value; }
    QString Layout() const { return FLayout; }
    // Kept in the cache under the current alias; clears Saved.
    void SetLayout(const QString &value);
    bool Saved() const { return FSaved; }
    void SetSaved(bool value);

    // An empty name asks for a file first; cancelled, nothing happens. A file that is
    // not a query builder layout raises and leaves the layout as it was.
    Q_INVOKABLE void Load(const QString &fileName);
    // An empty name asks for a file first; cancelled, nothing is written. Answers Saved.
    // Raises "Failed to create folder: " with the folder it could not create.
    Q_INVOKABLE bool Save(const QString &fileName);

private:
    static bool PromptLayoutFileName(bool forSaving, QString &fileName);

    QString FSQL;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
    Jorv::System::TNotifyEvent FOnMetadataChange;
    QString FLayout;
    bool FSaved = false;
};

} // namespace Stelvane
