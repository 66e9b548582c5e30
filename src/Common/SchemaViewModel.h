#pragma once

// The schema page: the plain-text schema report of the current database.

#include "Data/SQLite3/MetadataModel.h"
#include "System/Async.h"
#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace Stelvane {

class TStelvaneSchemaViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(QString Schema READ Schema WRITE SetSchema)

public:
    Q_INVOKABLE TStelvaneSchemaViewModel();
    ~TStelvaneSchemaViewModel() override;

    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    // Another model schedules one rebuild, however many changes come before it runs.
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);
    QString Schema() const { return FSchema; }
    // Announces only a different text, so that the page keeps its scroll position.
    void SetSchema(const QString &value);

    // The schema was read again: the report is rebuilt at once.
    Q_INVOKABLE void MetadataAfterRefresh(QObject *sender);

private:
    void Rebuild();

    QString FSchema;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
    std::shared_ptr<Jorv::System::IAsync> FAsync;
};

} // namespace Stelvane
