#pragma once

// The detail link of the SQL datasets. It builds on the platform's data links
// (System/Platform/DataLink.h), which are another unit, not to be confused with it.

#include "System/Platform/DataLink.h"

#include <QMetaObject>
#include <QPointer>

namespace Jorv::SQLite3 {

// The link through which a master dataset re-opens a detail (a query) whenever the
// master opens or moves to another record.
class TDLDataLink : public System::TDetailDataLink
{
    Q_OBJECT
public:
    // ADataSet: the detail; not owned.
    explicit TDLDataLink(System::TDataSet *ADataSet);
    ~TDLDataLink() override;

    // The data source, watched: when it is destroyed the link lets go of it and emits
    // MasterSourceGone. Use this rather than SetDataSource to hear of that.
    void SetMasterSource(System::TDataSource *Value);

    System::TDataSet *GetDetailDataSet() override { return FDataSet; }

    // Closes and opens the detail when the master has an open record to follow.
    void RefreshParams();

signals:
    void MasterSourceGone();

protected:
    void ActiveChanged() override;
    void RecordChanged(System::TField *Field) override;
    void CheckBrowseMode() override;

private:
    bool DetailActive() const { return FDataSet && FDataSet->Active(); }

    QPointer<System::TDataSet> FDataSet; // Not owned: the detail.
    QMetaObject::Connection FSourceDestroyed;
};

} // namespace Jorv::SQLite3
