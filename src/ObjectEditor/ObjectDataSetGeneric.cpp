/*
 * Keeps an open dataset in step with an object list it does not own. List announcements arrive in
 * ListNotify, which refreshes one record, reloads at once, queues a reload or marks one as
 * pending, depending on the action, the dataset state and the lock. A pending reload runs from
 * DataEvent once the state is back to browse. While the dataset is open, the items that announce
 * property changes are observed too, and each change re-reads that item's record. A list has to be
 * bound before opening, and can be replaced only while closed.
 */
#include "ObjectEditor/ObjectDataSetGeneric.h"

#include "System/NotifyPropertyIntf.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

namespace Jorv::ObjectEditor {

using namespace System;

// The dataset's own additions, insertions and deletions run locked, so the list's
// announcements of them do not reload what the dataset has just changed itself.
// Exchange is not locked: the list's announcement reloads the dataset as well.
//
// A removal is announced while the item is still in the list; reloading then would
// show it once more. The reload is queued instead and runs once the list has let go.

namespace {

// Sets a flag for the length of a scope and puts back its former value, not plain false, so nested
// scopes keep the outer lock, and an exception releases it too.
struct TLockedListOperation
{
    explicit TLockedListOperation(bool &Flag)
        : FFlag(Flag)
        , FSaved(Flag)
    {
        FFlag = true;
    }
    ~TLockedListOperation() { FFlag = FSaved; }
    TLockedListOperation(const TLockedListOperation &) = delete;
    TLockedListOperation &operator=(const TLockedListOperation &) = delete;

    bool &FFlag;
    bool FSaved;
};

INotifyPropertyChanged *observableOf(QObject *Item)
{
    return dynamic_cast<INotifyPropertyChanged *>(Item);
}

} // namespace

TDLObjectListDataSet::TDLObjectListDataSet(QObject *AOwner)
    : TBaseObjectDataSet(AOwner)
{}

TDLObjectListDataSet::~TDLObjectListDataSet()
{
    // Closing has to happen here, while this class's InternalClose can still be reached; from the
    // base destructor the virtual call would no longer arrive and the items would stay observed.
    Close();
    if (FItems) {
        FItems->RemoveObserver(TJorvCollectionNotifyEvent(this, &TDLObjectListDataSet::ListNotify));
        disconnect(FItemsDestroyed);
    }
}

TJorvObjectListBase &TDLObjectListDataSet::CheckedItems() const
{
    if (!FItems)
        throw Exception(QCoreApplication::translate("Stelvane", "Unassigned Items property of TDLObjectDataSet"));
    return *FItems;
}

QObject *TDLObjectListDataSet::GetCurrent()
{
    if (!FItems || !Active() || FItems->IsEmpty())
        return nullptr;
    // Record numbers start at 1 and list indexes at 0: record 3 is item 2. With three items,
    // record numbers 0 and 4 both give null.
    const int recNo = RecNo();
    if (recNo < 1 || recNo > FItems->Count())
        return nullptr;
    return FItems->At(recNo - 1);
}

const QMetaObject *TDLObjectListDataSet::GetItemClass() const
{
    return FItems ? FItems->ItemClass() : nullptr;
}

void TDLObjectListDataSet::AddItem(QObject *Item)
{
    TJorvObjectListBase &items = CheckedItems();
    TLockedListOperation lock(FLocked);
    items.Add(Item);
}

void TDLObjectListDataSet::InsertItem(int Index, QObject *Item)
{
    TJorvObjectListBase &items = CheckedItems();
    TLockedListOperation lock(FLocked);
    items.Insert(Index, Item);
}

void TDLObjectListDataSet::DeleteItem(int Index)
{
    TJorvObjectListBase &items = CheckedItems();
    TLockedListOperation lock(FLocked);
    items.Delete(Index);
}

QObject *TDLObjectListDataSet::GetItem(int Index)
{
    return CheckedItems().At(Index);
}

int TDLObjectListDataSet::GetItemCount()
{
    return int(CheckedItems().Count());
}

void TDLObjectListDataSet::Exchange(int RecNo1, int RecNo2)
{
    CheckedItems().Exchange(RecNo1 - 1, RecNo2 - 1);
    ReloadKeepingPosition();
}

void TDLObjectListDataSet::SetItems(TJorvObjectListBase *Value)
{
    if (Value == FItems)
        return;
    CheckInactive();
    // Once the observer is removed, the old list's vnEndUpdate can no longer arrive, so its open
    // updates are balanced here first.
    UnwindUpdates();
    if (FItems) {
        FItems->RemoveObserver(TJorvCollectionNotifyEvent(this, &TDLObjectListDataSet::ListNotify));
        disconnect(FItemsDestroyed);
    }
    FItems = Value;
    if (!FItems)
        return;
    FItems->AddObserver(TJorvCollectionNotifyEvent(this, &TDLObjectListDataSet::ListNotify));
    FItemsDestroyed = connect(FItems, &QObject::destroyed, this, [this] { ListDestroyed(); });
    if (FItems->ItemClass() != FFieldsClass)
        ForgetFieldDefs();
}

// Clearing FItems comes first because Close leads to InternalClose, which would otherwise walk the
// list to stop observing its items. A pending edit is cancelled rather than posted, as there is no
// object left to write to.
void TDLObjectListDataSet::ListDestroyed()
{
    // The list has already freed its items; nothing of it may be touched any more.
    FItems = nullptr;
    FObserving = false;
    UnwindUpdates();
    if (Active()) {
        if (State() == dsEdit || State() == dsInsert)
            Cancel();
        Close();
    }
}

// Gives back one EnableControls for each DisableControls made in ListNotify: a depth of 2 means
// two calls, and the depth ends at 0.
void TDLObjectListDataSet::UnwindUpdates()
{
    while (FUpdateDepth > 0) {
        --FUpdateDepth;
        EnableControls();
    }
}

void TDLObjectListDataSet::InternalOpen()
{
    // Called only for its exception, so that FItems can be used below without a null check.
    CheckedItems();
    FRefreshPending = false;
    if (FItems->ItemClass() != FFieldsClass) {
        FieldDefs().Clear();
        FFieldsClass = FItems->ItemClass();
    }
    TBaseObjectDataSet::InternalOpen();
    ObserveItems(true);
}

void TDLObjectListDataSet::InternalClose()
{
    if (FItems)
        ObserveItems(false);
    TBaseObjectDataSet::InternalClose();
}

void TDLObjectListDataSet::ObserveItem(QObject *Item, bool Observe)
{
    INotifyPropertyChanged *observable = observableOf(Item);
    if (!observable)
        return;
    const TPropertyChangedEvent handler(this, &TDLObjectListDataSet::ItemPropertyChanged);
    if (Observe)
        observable->AddObserver(handler);
    else
        observable->RemoveObserver(handler);
}

void TDLObjectListDataSet::ObserveItems(bool Observe)
{
    FObserving = Observe;
    for (qsizetype i = 0; i < FItems->Count(); ++i)
        ObserveItem(FItems->At(i), Observe);
}

void TDLObjectListDataSet::ListNotify(TJorvObjectListBase *, QObject *Item,
                                      TJorvCollectionNotification Action)
{
    // Runs before the lock is checked, so items that the dataset adds or deletes itself are also
    // observed or released. FObserving limits this to the time between InternalOpen and
    // InternalClose.
    if (Item && FObserving) {
        if (Action == vnAdded)
            ObserveItem(Item, true);
        else if (Action == vnRemoved || Action == vnExtracted)
            ObserveItem(Item, false);
    }
    // Update brackets are counted even while locked or closed; skipping one side would leave the
    // controls disabled or the depth wrong. An end without a counted begin is ignored.
    if (Action == vnBeginUpdate) {
        ++FUpdateDepth;
        DisableControls();
        return;
    }
    if (Action == vnEndUpdate) {
        if (FUpdateDepth > 0) {
            --FUpdateDepth;
            EnableControls();
        }
        return;
    }
    if (FLocked)
        return;
    // Inside an update, single additions and removals cause no reload; other actions still go on
    // to the checks below.
    const bool membership = Action == vnAdded || Action == vnRemoved || Action == vnExtracted;
    if (membership && FUpdateDepth > 0)
        return;
    if (!Active())
        return;
    if (State() != dsBrowse) {
        FRefreshPending = true;
        return;
    }
    if (Action == vnModified && Item)
        RefreshItem(Item);
    else if (Action == vnRemoved || Action == vnExtracted)
        QueueReload();
    else
        ReloadKeepingPosition();
}

void TDLObjectListDataSet::ItemPropertyChanged(QObject *Sender, const QString &)
{
    if (Active() && State() == dsBrowse && !FLocked)
        RefreshItem(Sender);
}

void TDLObjectListDataSet::QueueReload()
{
    if (FReloadQueued)
        return;
    // Several removals before the event loop runs share one reload: three removals queue it once.
    // The state is checked again when it runs, since the dataset may have been closed or put into
    // edit meanwhile. With the dataset as context object, Qt drops the call if the dataset is
    // destroyed first.
    FReloadQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FReloadQueued = false;
            if (!Active())
                return;
            if (State() != dsBrowse)
                FRefreshPending = true;
            else
                ReloadKeepingPosition();
        },
        Qt::QueuedConnection);
}

void TDLObjectListDataSet::DataEvent(TDataEvent Event, qintptr Info)
{
    TBaseObjectDataSet::DataEvent(Event, Info);
    if (Event == deUpdateState)
        ReloadIfPending();
}

void TDLObjectListDataSet::ReloadIfPending()
{
    if (!FRefreshPending || FLocked || FReloading || !Active() || State() != dsBrowse)
        return;
    // The flag is cleared before reloading, so a change arriving during the reload can set it
    // again. FReloading keeps state events raised by the reload from starting a second one inside
    // it.
    FRefreshPending = false;
    TLockedListOperation reloading(FReloading);
    ReloadKeepingPosition();
}

} // namespace Jorv::ObjectEditor
