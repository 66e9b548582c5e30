#pragma once

#include "Common/LayoutCacheIntf.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Collections.h"
#include "System/NotifyProperty.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabaseExt;
}

namespace Stelvane {

class TDatabaseList : public Jorv::System::TJorvObjectList<Jorv::SQLite3::TDLSQLiteDatabase>
{
    Q_OBJECT

public:
    TDatabaseList() = default;
};

// The databases open in the program: one schema model and one connection each, both
// owned, the schema models as the list's items. It also holds the program's selection
// (the schema tree's current item, the schema object that item belongs to and that
// object's database), passes the events of every open connection and schema model on
// as single events, and keeps the per-database layouts. One list exists at a time.
// Main thread only.
class TMetadataList : public Jorv::System::TJorvObjectList<Jorv::SQLite3::TDLSQLiteMetadata>,
                      public ILayoutCache,
                      public Jorv::System::INotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QObject *CurrentItem READ CurrentItem WRITE SetCurrentItem)
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(Jorv::SQLite3::TSQLEvent AfterExecute READ AfterExecute WRITE SetAfterExecute)
    Q_PROPERTY(Jorv::System::TNotifyEvent AfterRefresh READ AfterRefresh WRITE SetAfterRefresh)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnBeginUIUpdate READ OnBeginUIUpdate WRITE SetOnBeginUIUpdate)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnEndUIUpdate READ OnEndUIUpdate WRITE SetOnEndUIUpdate)

public:
    Q_INVOKABLE TMetadataList();
    ~TMetadataList() override;

    // The list that exists now, or null.
    static TMetadataList *Instance();

    // Opens FileName, or selects its database when it is open already (then the other
    // arguments are ignored); ":memory:" always opens a new database. Each extension
    // remembered for the file that fails to load adds a line to Failures. Every error
    // propagates, and a database whose connection did not open leaves nothing behind.
    // Answers the database, which is current now.
    Jorv::SQLite3::TDLSQLiteMetadata *OpenDatabase(const QString &fileName, const QString &alias,
                                                   bool openReadOnly, const QByteArray &encryptionKey,
                                                   QStringList &failures);
    // The database above the closed one becomes current.
    void CloseCurrentDatabase();
    void CloseAllDatabases();
    // Takes over a schema model with its connection (the model's Database), as an open
    // does once both exist; the caller opens the connection.
    void AddDatabase(Jorv::SQLite3::TDLSQLiteMetadata *metadata);
    // Frees the model at Index, then its connection; the selection is left to the caller.
    void DeleteDatabase(qsizetype index);

    // File names compare as the files they name: the canonical paths, exactly (a link
    // finds its target). ":memory:" finds nothing.
    Jorv::SQLite3::TDLSQLiteMetadata *GetMetadata(const QString &fileName) const;
    Jorv::SQLite3::TDLSQLiteMetadata *FindAliasByFileName(const QString &fileName) const;
    // Aliases compare without regard to ASCII letter case.
    Jorv::SQLite3::TDLSQLiteMetadata *FindAlias(const QString &alias) const;
    // By alias when the setting SortDatabases is on; otherwise in the order of opening.
    void AlphaSort();
    QStringList Aliases() const;
    // The connection of a database of this list.
    static Jorv::SQLite3::TDLSQLiteDatabaseExt *ConnectionOf(const Jorv::SQLite3::TDLSQLiteMetadata *metadata);

    // Commands that rebuild a schema read the names first and select them again after.
    void SelectItem(const QString &aliasName, const QString &itemName);
    void GetCurrentItemName(QString &aliasName, QString &itemName) const;

    // ILayoutCache
    QString GetLayout(const QString &alias) override;
    void SetLayout(const QString &alias, const QString &value) override;

    // INotifyPropertyChanged: "CurrentItem", "CurrentObject", "CurrentMetadata". The
    // list's own observers stay reachable beside them.
    using TJorvObjectListBase::AddObserver;
    using TJorvObjectListBase::RemoveObserver;
    void NotifyPropertyChanged(QObject *sender, const QString &propertyName) override;
    void AddObserver(const Jorv::System::TPropertyChangedEvent &event) override;
    void RemoveObserver(const Jorv::System::TPropertyChangedEvent &event) override;

    QObject *CurrentItem() const { return FCurrentItem; }
    void SetCurrentItem(QObject *value);
    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);
    // True while a designer applies its change script.
    bool ApplyingChanges() const { return FApplyingChanges; }

    // The schema item, table, view or database an object of the schema belongs to.
    QObject *OwningItem(QObject *item) const;
    Jorv::SQLite3::TDLSQLiteMetadata *OwningMetadata(QObject *item) const;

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

    // A designer's change script: the refresh it causes is held back until it is done,
    // then selects Target under its new name.
    Q_INVOKABLE void EditorBeforeApplyChanges(QObject *sender, QObject *source, QObject *target);
    Q_INVOKABLE void EditorAfterApplyChanges(QObject *sender, QObject *source, QObject *target);

    // Bound by name to every schema model's and connection's events.
    Q_INVOKABLE void MetadataBeforeRefresh(QObject *sender);
    Q_INVOKABLE void MetadataAfterRefresh(QObject *sender);
    Q_INVOKABLE void MetadataRenameAlias(QObject *sender);
    void DatabaseAfterExecute(QObject *sender, const QString &sql);
    void DatabaseChange(QObject *sender);

protected:
    void Notify(QObject *item, Jorv::System::TJorvCollectionNotification action) override;

private:
    void ObjectFreed(QObject *sender);
    void WatchSelection(QObject *object);
    void SettingsChanged(QObject *sender, const QString &propertyName);
    void CopyTypeMappings(Jorv::SQLite3::TDLSQLiteDatabase &connection) const;
    void BindMetadata(Jorv::SQLite3::TDLSQLiteMetadata *metadata, bool bind);
    void HookEvents(Jorv::SQLite3::TDLSQLiteMetadata *metadata, bool hook);
    void DropLayouts(Jorv::SQLite3::TDLSQLiteMetadata *metadata);
    QObject *OwnerOfSubList(const QObject *list) const;

    TDatabaseList FDatabases;
    Jorv::SQLite3::TDLSQLiteMetadata *FCurrentMetadata = nullptr; // Not owned.
    QObject *FCurrentItem = nullptr;                               // Not owned.
    QObject *FCurrentObject = nullptr;                             // Not owned.
    QString FSavedItemName;
    QString FCurrentItemJson;
    Jorv::SQLite3::TSQLEvent FAfterExecute;
    Jorv::System::TNotifyEvent FAfterRefresh;
    Jorv::System::TNotifyPropertyChanged FNotifier;
    bool FDestroying = false;
    QHash<QString, QString> FLayouts;
    Jorv::System::TNotifyEvent FOnChange;
    bool FApplyingChanges = false;
    Jorv::System::TNotifyEvent FOnBeginUIUpdate;
    Jorv::System::TNotifyEvent FOnEndUIUpdate;
};

// ":memory:" in any letter case.
bool IsMemoryDatabaseName(const QString &fileName);
// Whether two names lead to the same database file: their canonical paths (absolute
// paths for files that do not exist) are equal, letter case included. Never for
// ":memory:".
bool SameDatabaseFile(const QString &a, const QString &b);

} // namespace Stelvane
