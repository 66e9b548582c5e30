#pragma once

#include "System/CollectionsCommon.h"
#include "System/Platform/Interface.h"
#include "System/Platform/Method.h"

#include <QString>

class QObject;

namespace Jorv::System {
class TJorvObjectListBase;
}

namespace Jorv::UI {

// Sender is the adapter; Item is the object whose text changed or that must be
// repainted.
using TTextChangeEvent = System::TMethod<QObject *, QObject *>;

// A structural change of the tree. Sender is the adapter (not a list, as in the
// object lists' own event); Item is null for changes of the whole tree.
using TTreeViewAdapterNotifyEvent =
    System::TMethod<QObject *, QObject *, System::TJorvCollectionNotification>;

// The model behind a tree control: the control asks it for the root, the children,
// texts, names and icons of the program's objects, and rebuilds or repaints its nodes
// when it is told to. An item is any object.
class ITreeViewAdapter : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{BF55511F-FF60-4DC9-984D-7A6D7C99296C}")

    virtual QObject *GetRoot() = 0;
    virtual void SetRoot(QObject *value) = 0;
    virtual QString GetText(QObject *item) = 0;
    virtual QString GetName(QObject *item) = 0;
    virtual QString GetIconName(QObject *item) = 0;
    virtual QObject *GetItem(QObject *parent, int index) = 0;
    virtual int GetItemCount(QObject *parent) = 0;

    // The selected items, in selection order. Not owning them.
    virtual System::TJorvObjectListBase *GetSelection() = 0;

    // A method registered twice is called twice.
    virtual void AddObserver(const TTreeViewAdapterNotifyEvent &event) = 0;
    // Drops the first registration of the method; one never registered is ignored.
    virtual void RemoveObserver(const TTreeViewAdapterNotifyEvent &event) = 0;

    virtual TTextChangeEvent GetOnTextChange() = 0;
    virtual void SetOnTextChange(const TTextChangeEvent &event) = 0;
    virtual TTextChangeEvent GetOnPaintNow() = 0;
    virtual void SetOnPaintNow(const TTextChangeEvent &event) = 0;
};

} // namespace Jorv::UI
