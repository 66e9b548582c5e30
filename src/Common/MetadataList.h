#pragma once

// The databases open in the program, one schema model (owning its connection) each,
// and the program's selection: the current item, the schema object it belongs to and
// that object's schema model.
//
// A first form: it opens and closes databases, holds the selection and relays the
// events of the open connections and schema models that the schema tree and its
// record counter follow (AfterExecute, AfterRefresh, OnChange).

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Collections.h"
#include "System/NotifyProperty.h"
#include "System/Platform/Method.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace Stelvane {

class TMetadataList : public Jorv::System::TJorvObjectList<Jorv::SQLite3::TDLSQLiteMetadata>,
                      public Jorv::System::INotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QObject *CurrentItem READ CurrentItem WRITE SetCurrentItem)
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent AfterExecute READ AfterExecute WRITE SetAfterExecute)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterRefresh READ AfterRefresh WRITE SetAfterRefresh)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnBeginUIUpdate READ OnBeginUIUpdate WRITE SetOnBeginUIUpdate)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnEndUIUpdate READ OnEndUIUpdate WRITE SetOnEndUIUpdate)

public:
    Q_INVOKABLE TMetadataList();
    ~TMetadataList() override;

    QObject *CurrentItem() const { return FCurrentItem; }
    void SetCurrentItem(QObject *value);
    QObject *CurrentObject() const { return FCurrentObject; }
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }

    // Opens the file (or selects it when it is open already) and makes it current.
    // Failures receives nothing here; the file's own errors are raised.
    Jorv::SQLite3::TDLSQLiteMetadata *OpenDatabase(const QString &fileName, const QString &alias,
                                                   bool openReadOnly, const QByteArray &encryptionKey,
                                                   QStringList &failures);
    void CloseAllDatabases();
    // Takes over a schema model with its connection (the model's Database), as an
    // open does once the connection exists; the caller opens the connection.
    void AddDatabase(Jorv::SQLite3::TDLSQLiteMetadata *metadata);
    // Frees the model at index, then its connection.
    void DeleteDatabase(qsizetype index);
    // The first database whose alias equals alias, ignoring the case of A to Z.
    Jorv::SQLite3::TDLSQLiteMetadata *FindAlias(const QString &alias) const;

    Jorv::SQLite3::TSQLEvent AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(const Jorv::SQLite3::TSQLEvent &value) { FAfterExecute = value; }
    Jorv::System::TNotifyEvent AfterRefresh() const { return FAfterRefresh; }
    void SetAfterRefresh(const Jorv::System::TNotifyEvent &value) { FAfterRefresh = value; }
    Jorv::System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const Jorv::System::TNotifyEvent &value) { FOnChange = value; }
    Jorv::System::TNotifyEvent OnBeginUIUpdate() const { return FOnBeginUIUpdate; }
    void SetOnBeginUIUpdate(const Jorv::System::TNotifyEvent &value) { FOnBeginUIUpdate = value; }
    Jorv::System::TNotifyEvent OnEndUIUpdate() const { return FOnEndUIUpdate; }
    void SetOnEndUIUpdate(const Jorv::System::TNotifyEvent &value) { FOnEndUIUpdate = value; }

    // INotifyPropertyChanged: "CurrentItem", "CurrentObject", "CurrentMetadata".
    using TJorvObjectListBase::AddObserver;
    using TJorvObjectListBase::RemoveObserver;
    void AddObserver(const Jorv::System::TPropertyChangedEvent &event) override;
    void RemoveObserver(const Jorv::System::TPropertyChangedEvent &event) override;
    void NotifyPropertyChanged(QObject *sender, const QString &propertyName) override;

    // Relays of every open connection's and schema model's events.
    Q_INVOKABLE void DatabaseAfterExecute(QObject *sender, const QString &sql);
    Q_INVOKABLE void DatabaseChange(QObject *sender);
    Q_INVOKABLE void MetadataAfterRefresh(QObject *sender);

protected:
    void Notify(QObject *item, Jorv::System::TJorvCollectionNotification action) override;

private:
    void SetCurrent(QObject *item, QObject *object, Jorv::SQLite3::TDLSQLiteMetadata *metadata);

    Jorv::System::TNotifyPropertyChanged FNotifier;
    QPointer<QObject> FCurrentItem;                               // Not owned.
    QPointer<QObject> FCurrentObject;                             // Not owned.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned: an item.
    Jorv::SQLite3::TSQLEvent FAfterExecute;
    Jorv::System::TNotifyEvent FAfterRefresh;
    Jorv::System::TNotifyEvent FOnChange;
    Jorv::System::TNotifyEvent FOnBeginUIUpdate;
    Jorv::System::TNotifyEvent FOnEndUIUpdate;
    bool FDestroying = false;
};

} // namespace Stelvane
