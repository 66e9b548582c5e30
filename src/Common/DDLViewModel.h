#pragma once

// The DDL page: the SQL that creates the object chosen in the schema tree, or the
// whole schema when a database is chosen, optionally reformatted.

#include "Data/SQLite3/MetadataModel.h"
#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>

namespace Stelvane {

class TStelvaneDDLViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString DDL READ DDL WRITE SetDDL)
    Q_PROPERTY(bool ShowFormatted READ ShowFormatted WRITE SetShowFormatted)
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)

public:
    Q_INVOKABLE TStelvaneDDLViewModel();
    ~TStelvaneDDLViewModel() override;

    QString DDL() const { return FDDL; }
    void SetDDL(const QString &value)
    {
        if (FDDL == value)
            return;
        FDDL = value;
        NotifyPropertyChanged(QStringLiteral("DDL"));
    }
    bool ShowFormatted() const { return FShowFormatted; }
    // Rebuilds the text, then announces the change.
    void SetShowFormatted(bool value);
    QObject *CurrentObject() const { return FCurrentObject; }
    // Each announces the change, then rebuilds the text.
    void SetCurrentObject(QObject *value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);

    // A schema was read again.
    Q_INVOKABLE void MetadataAfterRefresh(QObject *sender);

private:
    void UpdateDDL();

    QString FDDL;
    bool FShowFormatted = false;
    QPointer<QObject> FCurrentObject;                             // Not owned.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
};

} // namespace Stelvane
