#pragma once

// The DDL page: the SQL that creates the object chosen in the schema tree.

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
    void SetShowFormatted(bool value)
    {
        if (FShowFormatted == value)
            return;
        FShowFormatted = value;
        NotifyPropertyChanged(QStringLiteral("ShowFormatted"));
    }
    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *value)
    {
        if (FCurrentObject == value)
            return;
        FCurrentObject = value;
        NotifyPropertyChanged(QStringLiteral("CurrentObject"));
    }
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
    {
        if (FCurrentMetadata == value)
            return;
        FCurrentMetadata = value;
        NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
    }

    Q_INVOKABLE void MetadataAfterRefresh(QObject *sender) { Q_UNUSED(sender); }

private:
    QString FDDL;
    bool FShowFormatted = false;
    QPointer<QObject> FCurrentObject;                             // Not owned.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
};

} // namespace Stelvane
