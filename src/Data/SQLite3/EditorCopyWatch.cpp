/*
 * Keeps an editor's change script in step with an edited copy of a schema object. A new copy, a
 * change of the copy's GeneratedSQL or a Refresh hands UpdateChangeScript to FAsync to run later,
 * not within the caller. Source and copy are both registered with WatchObject, and ItemFreed drops
 * the pointer to whichever is destroyed.
 */
#include "Data/SQLite3/EditorCopyWatch.h"

#include "System/Rtti.h"
#include "System/SmartReferences.h"
#include "System/ValidObject.h"

namespace Jorv::SQLite3 {

TSQLiteCopyWatchEditor::TSQLiteCopyWatchEditor()
    : FAsync(System::NewAsync())
{
    System::AddFreeObserver(System::TNotifyEvent(this, &TSQLiteCopyWatchEditor::ItemFreed));
}

TSQLiteCopyWatchEditor::~TSQLiteCopyWatchEditor()
{
    // Goes first: ScheduleUpdate tests FAsync, so nothing can be queued during the rest of the
    // teardown.
    FAsync.reset();
    System::RemoveFreeObserver(System::TNotifyEvent(this, &TSQLiteCopyWatchEditor::ItemFreed));
    DetachFromDest();
}

void TSQLiteCopyWatchEditor::DetachFromDest()
{
    DbCommon::TMetadataBaseItem *dest = FDestItem.data();
    if (!dest || !System::IsValidObject(dest, QStringLiteral("TMetadataBaseItem"),
                                        QStringLiteral("TSQLiteCopyWatchEditor.SetDestItem")))
        return;
    try {
        dest->RemoveObserver(System::TPropertyChangedEvent(this, &TSQLiteCopyWatchEditor::DestPropertyChanged));
    } catch (...) {
        // A copy on its way out may refuse; the writer lets go of it either way.
    }
}

void TSQLiteCopyWatchEditor::SetDestItem(DbCommon::TMetadataBaseItem *Value, const QString &PropertyName)
{
    if (FDestItem != Value) {
        // Must come before the assignment, because DetachFromDest finds the old copy through
        // FDestItem.
        DetachFromDest();
        FDestItem = Value;
        if (Value) {
            System::WatchObject(Value);
            Value->AddObserver(System::TPropertyChangedEvent(this, &TSQLiteCopyWatchEditor::DestPropertyChanged));
        }
        NotifyPropertyChanged(PropertyName);
    }
    // Also reached when the copy is unchanged, so setting the same item again still requests an
    // update.
    ScheduleUpdate();
}

void TSQLiteCopyWatchEditor::SetSourceItem(DbCommon::TMetadataBaseItem *Value, const QString &PropertyName)
{
    if (FSourceItem == Value)
        return;
    // Unlike a new copy, a new source queues no update here.
    FSourceItem = Value;
    if (Value)
        System::WatchObject(Value);
    NotifyPropertyChanged(PropertyName);
}

void TSQLiteCopyWatchEditor::Refresh()
{
    ScheduleUpdate();
}

void TSQLiteCopyWatchEditor::ScheduleUpdate()
{
    if (FAsync)
        FAsync->DoLater(System::TThreadMethod(this, &TSQLiteCopyWatchEditor::UpdateChangeScript),
                        System::toIfNotQueued, nullptr);
}

void TSQLiteCopyWatchEditor::DestPropertyChanged(QObject *, const QString &PropertyName)
{
    if (PropertyName.compare(QStringLiteral("GeneratedSQL"), Qt::CaseInsensitive) == 0)
        ScheduleUpdate();
}

void TSQLiteCopyWatchEditor::ItemFreed(QObject *Sender)
{
    if (!Sender)
        return;
    // Two separate tests, as one object may be both source and copy.
    if (Sender == FSourceItem.data())
        FSourceItem = nullptr;
    if (Sender == FDestItem.data()) {
        // The copy is being destroyed: its observer list still stands.
        static_cast<DbCommon::TMetadataBaseItem *>(Sender)->RemoveObserver(
            System::TPropertyChangedEvent(this, &TSQLiteCopyWatchEditor::DestPropertyChanged));
        // Cleared directly, not through SetDestItem, so no notification is sent and no update
        // queued.
        FDestItem = nullptr;
    }
}

void TSQLiteCopyWatchEditor::UpdateModified()
{
    SetModified(!System::SameObjectProperties(FSourceItem.data(), FDestItem.data()));
}

} // namespace Jorv::SQLite3
