#pragma once

// The schema tree's content over the open-database list: for now one node per open
// database; the settings that shape the tree are held for the full adapter.

#include "Common/MetadataList.h"
#include "UI/TreeViewAdapter.h"

#include <QObject>
#include <QPointer>
#include <QString>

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

    TMetadataList *MetadataList() const { return FMetadataList; }
    void SetMetadataList(TMetadataList *value);

    QObject *GetRoot() override;
    void SetRoot(QObject *value) override;
    QString GetText(QObject *item) override;
    QString GetName(QObject *item) override;
    QString GetIconName(QObject *item) override;
    QObject *GetItem(QObject *parent, int index) override;
    int GetItemCount(QObject *parent) override;

    bool ShowObjectDetails() const { return FShowObjectDetails; }
    void SetShowObjectDetails(bool value) { FShowObjectDetails = value; }
    bool GroupObjectsByType() const { return FGroupObjectsByType; }
    void SetGroupObjectsByType(bool value) { FGroupObjectsByType = value; }
    bool GroupObjectsByAttached() const { return FGroupObjectsByAttached; }
    void SetGroupObjectsByAttached(bool value) { FGroupObjectsByAttached = value; }
    bool ShowRecordCounts() const { return FShowRecordCounts; }
    void SetShowRecordCounts(bool value) { FShowRecordCounts = value; }
    bool ShowSystemTables() const { return FShowSystemTables; }
    void SetShowSystemTables(bool value) { FShowSystemTables = value; }
    bool ShowShadowTables() const { return FShowShadowTables; }
    void SetShowShadowTables(bool value) { FShowShadowTables = value; }

private:
    QPointer<TMetadataList> FMetadataList; // Not owned.
    bool FShowObjectDetails = false;
    bool FGroupObjectsByType = false;
    bool FGroupObjectsByAttached = false;
    bool FShowRecordCounts = false;
    bool FShowSystemTables = false;
    bool FShowShadowTables = false;
};

} // namespace Stelvane
