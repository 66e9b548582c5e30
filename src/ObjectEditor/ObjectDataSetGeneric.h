#pragma once

#include "ObjectEditor/ObjectDataSet.h"
#include "System/Collections.h"

#include <QPointer>

namespace Jorv::ObjectEditor {

// The object dataset over an observable object list, for any list: the fields come
// from the list's item class. It follows the list: additions, removals and whole-list
// changes reload it, an item's property change re-reads that item's record, and what
// arrives while a record is edited waits until the dataset is back in browse state.
class TDLObjectListDataSet : public TBaseObjectDataSet
{
    Q_OBJECT

public:
    explicit TDLObjectListDataSet(QObject *AOwner = nullptr);
    ~TDLObjectListDataSet() override;

    QObject *GetCurrent() override;
    const QMetaObject *GetItemClass() const override;
    void SetItemClass(const QMetaObject *) override {}
    void AddItem(QObject *Item) override;
    void InsertItem(int Index, QObject *Item) override;
    void DeleteItem(int Index) override;
    QObject *GetItem(int Index) override;
    int GetItemCount() override;
    // Closed only; the same list again does nothing.
    void SetItems(System::TJorvObjectListBase *Value) override;
    System::TJorvObjectListBase *GetItems() const override { return FItems; }
    // Swaps the items at the two record numbers and reloads, staying on the record
    // number.
    void Exchange(int RecNo1, int RecNo2) override;

    bool RefreshPending() const { return FRefreshPending; }
    int UpdateDepth() const { return FUpdateDepth; }

    void DataEvent(System::TDataEvent Event, qintptr Info) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;

private:
    // Raises unless a list is bound.
    System::TJorvObjectListBase &CheckedItems() const;
    void ListNotify(System::TJorvObjectListBase *Sender, QObject *Item,
                    System::TJorvCollectionNotification Action);
    void ItemPropertyChanged(QObject *Sender, const QString &PropertyName);
    void ObserveItem(QObject *Item, bool Observe);
    void ObserveItems(bool Observe);
    void UnwindUpdates();
    void ListDestroyed();
    void QueueReload();
    void ReloadIfPending();

    System::TJorvObjectListBase *FItems = nullptr; // Not owned: cleared when it is destroyed.
    QMetaObject::Connection FItemsDestroyed;
    const QMetaObject *FFieldsClass = nullptr; // The class the field definitions were made for.
    bool FLocked = false;
    bool FRefreshPending = false;
    bool FReloadQueued = false;
    bool FReloading = false;
    bool FObserving = false;
    int FUpdateDepth = 0;
};

// The typed view of the same dataset over a TJorvObjectList<T>.
template <class T>
class TDLObjectDataSet : public TDLObjectListDataSet
{
public:
    using TDLObjectListDataSet::TDLObjectListDataSet;

    System::TJorvObjectList<T> *Items() const
    {
        return static_cast<System::TJorvObjectList<T> *>(GetItems());
    }
    void SetItems(System::TJorvObjectList<T> *Value) { TDLObjectListDataSet::SetItems(Value); }
    T *CurrentItem() { return static_cast<T *>(GetCurrent()); }
};

} // namespace Jorv::ObjectEditor
