#pragma once

// The change-script writer of the view designer. SQLite cannot alter a view, so every
// change drops the view and creates it again, with its triggers, inside the design
// savepoint.

#include "Data/SQLite3/EditorBase.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "System/Async.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace Jorv::SQLite3 {

class TSQLiteViewEditor : public TSQLiteBaseEditor
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *DestViewInfo READ DestViewInfo WRITE SetDestViewInfo)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *SourceViewInfo READ SourceViewInfo WRITE SetSourceViewInfo)

public:
    Q_INVOKABLE TSQLiteViewEditor();
    ~TSQLiteViewEditor() override;

    // The edited copy, observed. Not owned. Setting it (even to the same copy)
    // schedules a recomputation.
    TSQLiteViewInfo *DestViewInfo() const { return FDestViewInfo; }
    void SetDestViewInfo(TSQLiteViewInfo *Value);
    // The view as the database holds it; none for a new view. Not owned.
    TSQLiteViewInfo *SourceViewInfo() const { return FSourceViewInfo; }
    void SetSourceViewInfo(TSQLiteViewInfo *Value);

    // New, or changed in a property that the stored view depends on.
    bool ViewChanged() const;
    void GetSQL(QStringList &SQL) override;
    void Refresh() override;

    // The deferred step: the destination's ChangeScript, and Modified.
    void UpdateChangeScript();

private:
    void ScheduleUpdate();
    void DetachFromDest();
    void DestPropertyChanged(QObject *Sender, const QString &PropertyName);
    void ItemFreed(QObject *Sender);

    QPointer<TSQLiteViewInfo> FDestViewInfo;   // Not owned.
    QPointer<TSQLiteViewInfo> FSourceViewInfo; // Not owned.
    std::shared_ptr<System::IAsync> FAsync;
};

} // namespace Jorv::SQLite3
