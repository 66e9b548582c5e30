#pragma once

// The base of the view and virtual table editors, whose script depends on the edited
// copy's generated SQL alone: the writer watches the copy and computes the script again,
// later and on the main thread, whenever that text changes or the copy is set; it lets
// go of the copy and of the object as it was when either is freed; and it is Modified
// while the two differ in any property.

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/SQLite3/EditorBase.h"
#include "System/Async.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace Jorv::SQLite3 {

class TSQLiteCopyWatchEditor : public TSQLiteBaseEditor
{
    Q_OBJECT

public:
    TSQLiteCopyWatchEditor();
    ~TSQLiteCopyWatchEditor() override;

    void Refresh() override;
    // The deferred step: the copy's change script, and Modified.
    virtual void UpdateChangeScript() = 0;

protected:
    // The edited copy, observed. Not owned. Setting it (even to the same copy) schedules
    // a recomputation; PropertyName is announced when it changes.
    DbCommon::TMetadataBaseItem *DestItem() const { return FDestItem; }
    void SetDestItem(DbCommon::TMetadataBaseItem *Value, const QString &PropertyName);
    // The object as the database holds it; none for a new one. Not owned.
    DbCommon::TMetadataBaseItem *SourceItem() const { return FSourceItem; }
    void SetSourceItem(DbCommon::TMetadataBaseItem *Value, const QString &PropertyName);
    // Modified: whether the copy differs from the object as it was.
    void UpdateModified();

private:
    void ScheduleUpdate();
    void DetachFromDest();
    void DestPropertyChanged(QObject *Sender, const QString &PropertyName);
    void ItemFreed(QObject *Sender);

    QPointer<DbCommon::TMetadataBaseItem> FDestItem;   // Not owned.
    QPointer<DbCommon::TMetadataBaseItem> FSourceItem; // Not owned.
    std::shared_ptr<System::IAsync> FAsync;
};

} // namespace Jorv::SQLite3
