#pragma once

// The change-script writer of the view designer. SQLite cannot alter a view, so every
// change drops the view and creates it again, with its triggers, inside the design
// savepoint.

#include "Data/SQLite3/EditorCopyWatch.h"
#include "Data/SQLite3/MetadataObjects.h"

#include <QStringList>

namespace Jorv::SQLite3 {

class TSQLiteViewEditor : public TSQLiteCopyWatchEditor
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *DestViewInfo READ DestViewInfo WRITE SetDestViewInfo)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *SourceViewInfo READ SourceViewInfo WRITE SetSourceViewInfo)

public:
    Q_INVOKABLE TSQLiteViewEditor();
    ~TSQLiteViewEditor() override;

    // The edited copy, observed. Not owned. Setting it (even to the same copy)
    // schedules a recomputation.
    TSQLiteViewInfo *DestViewInfo() const { return static_cast<TSQLiteViewInfo *>(DestItem()); }
    void SetDestViewInfo(TSQLiteViewInfo *Value) { SetDestItem(Value, QStringLiteral("DestViewInfo")); }
    // The view as the database holds it; none for a new view. Not owned.
    TSQLiteViewInfo *SourceViewInfo() const { return static_cast<TSQLiteViewInfo *>(SourceItem()); }
    void SetSourceViewInfo(TSQLiteViewInfo *Value) { SetSourceItem(Value, QStringLiteral("SourceViewInfo")); }

    // New, or changed in a property that the stored view depends on.
    bool ViewChanged() const;
    void GetSQL(QStringList &SQL) override;

    // The deferred step: the destination's ChangeScript, and Modified.
    void UpdateChangeScript() override;
};

} // namespace Jorv::SQLite3
