#pragma once

// The editor context of the virtual-table designer: the module list of the current
// connection, and the two required parts of a virtual table.

#include "Data/SQLite3/MetadataModel.h"
#include "ObjectEditor/Base.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace Stelvane {

class TSQLiteVirtualTableEditorContext : public QObject, public Jorv::ObjectEditor::TObjectEditorContext
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)

public:
    TSQLiteVirtualTableEditorContext();
    ~TSQLiteVirtualTableEditorContext() override;

    // The schema model of the database selected in the schema tree. Not owned.
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) { FCurrentMetadata = Value; }

    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *SourceClass) override;
    // The missing name and module of a virtual table; nothing for another source.
    void Validate(QObject *Source, QStringList &Errors) override;
    int GetValidatorRows() override { return 2; }

    // An empty item, then the connection's modules, or the four common ones without one.
    void GetModules(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);

private:
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
};

} // namespace Stelvane
