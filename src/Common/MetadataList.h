#pragma once

// The list of the databases open in the program: one schema model and one connection
// per database, both owned, with the events of all of them re-published as one. This
// is the part the schema tree and its record counter stand on; the file commands,
// the selection and the layouts join it with the open-database commands.

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Collections.h"
#include "System/Platform/Method.h"

#include <QString>

namespace Stelvane {

class TMetadataList : public Jorv::System::TJorvObjectList<Jorv::SQLite3::TDLSQLiteMetadata>
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent AfterExecute READ AfterExecute WRITE SetAfterExecute)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterRefresh READ AfterRefresh WRITE SetAfterRefresh)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    TMetadataList();
    ~TMetadataList() override;

    // Takes over the model and its connection (the model's Database): the model joins
    // the list, the connection the owned connections; the model's AfterRefresh is
    // passed on as the list's.
    void AddDatabase(Jorv::SQLite3::TDLSQLiteMetadata *Metadata);
    // Frees the model at Index, then its connection.
    void DeleteDatabase(qsizetype Index);

    // The first database whose alias equals Alias, ignoring the case of A to Z.
    Jorv::SQLite3::TDLSQLiteMetadata *FindAlias(const QString &Alias) const;

    Jorv::SQLite3::TSQLEvent AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(const Jorv::SQLite3::TSQLEvent &Value) { FAfterExecute = Value; }
    Jorv::System::TNotifyEvent AfterRefresh() const { return FAfterRefresh; }
    void SetAfterRefresh(const Jorv::System::TNotifyEvent &Value) { FAfterRefresh = Value; }
    Jorv::System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const Jorv::System::TNotifyEvent &Value) { FOnChange = Value; }

    Q_INVOKABLE void DatabaseAfterExecute(QObject *Sender, const QString &SQL);
    Q_INVOKABLE void DatabaseChange(QObject *Sender);
    Q_INVOKABLE void MetadataAfterRefresh(QObject *Sender);

protected:
    void Notify(QObject *Item, Jorv::System::TJorvCollectionNotification Action) override;

private:
    Jorv::System::TJorvObjectList<Jorv::SQLite3::TDLSQLiteDatabase> FDatabases;
    Jorv::SQLite3::TSQLEvent FAfterExecute;
    Jorv::System::TNotifyEvent FAfterRefresh;
    Jorv::System::TNotifyEvent FOnChange;
    bool FDestroying = false;
};

} // namespace Stelvane
