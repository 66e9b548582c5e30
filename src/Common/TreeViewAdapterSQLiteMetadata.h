#pragma once

// The schema tree's model: the open databases, their attached schemas, object groups,
// tables, views, virtual tables and their columns, indexes and triggers, with the row
// counts of the record counter in the texts and a busy mark on databases whose
// connection works.

#include "Common/MetadataList.h"
#include "Common/RecordCounter.h"
#include "System/Async.h"
#include "UI/TreeViewAdapter.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
class TDLSQLiteMetadata;
} // namespace Jorv::SQLite3

namespace Stelvane {

class TTreeViewAdapterSQLiteMetadata : public Jorv::UI::TTreeViewAdapter
{
    Q_OBJECT
    Q_PROPERTY(bool ShowObjectDetails READ ShowObjectDetails WRITE SetShowObjectDetails)
    Q_PROPERTY(bool GroupObjectsByType READ GroupObjectsByType WRITE SetGroupObjectsByType)
    Q_PROPERTY(bool GroupObjectsByAttached READ GroupObjectsByAttached WRITE SetGroupObjectsByAttached)
    Q_PROPERTY(bool ShowRecordCounts READ ShowRecordCounts WRITE SetShowRecordCounts)
    Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
    Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)

public:
    Q_INVOKABLE TTreeViewAdapterSQLiteMetadata();
    ~TTreeViewAdapterSQLiteMetadata() override;

    // --- ITreeViewAdapter
    QObject *GetRoot() override;
    // Root must be a TMetadataList; raises EInvalidCast otherwise.
    void SetRoot(QObject *value) override;
    QString GetText(QObject *item) override;
    QString GetName(QObject *item) override;
    QString GetIconName(QObject *item) override;
    QObject *GetItem(QObject *parent, int index) override;
    int GetItemCount(QObject *parent) override;

    TMetadataList *MetadataList() const { return FMetadataList; }
    void SetMetadataList(TMetadataList *Value);

    bool ShowObjectDetails() const { return FShowObjectDetails; }
    void SetShowObjectDetails(bool Value);
    bool GroupObjectsByType() const { return FGroupObjectsByType; }
    void SetGroupObjectsByType(bool Value);
    bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
    void SetGroupObjectsByAttached(bool Value);
    bool ShowRecordCounts() const { return FShowRecordCounts; }
    void SetShowRecordCounts(bool Value);
    bool ShowSystemTables() const { return FShowSystemTables; }
    void SetShowSystemTables(bool Value);
    bool ShowShadowTables() const { return FShowShadowTables; }
    void SetShowShadowTables(bool Value);

    TRecordCounter &RecordCounter() { return FRecordCounter; }
    // A count arrived: the target of the counter's OnRecordCount.
    void RecordCount(QObject *Sender, const QString &AliasName, const QString &ObjectName,
                     qint64 Count);
    // The repeating busy check (every 500 ms), public for tests.
    void CheckBusy();
    // Whether the main window is minimised (no busy check then); tests set their own.
    void SetIsMinimized(std::function<bool()> Value);

    qsizetype CachedCountEntries() const { return FCounts.size(); }
    qsizetype CachedBusyEntries() const { return FBusy.size(); }

private:
    QString ObjectText(QObject *item, const QString &name) const;
    static QString CountKey(const QString &AliasName, const QString &ObjectName);
    void ListChanged(Jorv::System::TJorvObjectListBase *Sender, QObject *Item,
                     Jorv::System::TJorvCollectionNotification Action);
    void Prune(QObject *Leaving);
    void HoldBegins(Jorv::SQLite3::TDLSQLiteDatabase *Database);
    void ArmBusyChecks();
    bool BusyTick();
    void FireTextChange(QObject *item);
    void SetOption(bool &Field, bool Value, const char *Name);

    QPointer<TMetadataList> FMetadataList;
    bool FShowObjectDetails = false;
    bool FGroupObjectsByType = false;
    bool FGroupObjectsByAttached = false;
    bool FShowRecordCounts = false;
    bool FShowSystemTables = false;
    bool FShowShadowTables = false;
    TRecordCounter FRecordCounter;
    QHash<QString, qint64> FCounts;
    QHash<const Jorv::SQLite3::TDLSQLiteMetadata *, bool> FBusy;
    bool FBusyChecksArmed = false;
    bool FAnyBusy = false;
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    std::function<bool()> FIsMinimized;
};

} // namespace Stelvane
