/*
 * Decouples an object that announces property changes from its observers: each observer is an
 * event that receives the sender and the name of the property that changed.
 */
#pragma once

#include "System/Platform/Interface.h"
#include "System/Platform/Method.h"

#include <QString>

namespace Jorv::System {

using TPropertyChangedEvent = TMethod<QObject *, const QString &>;

class INotifyPropertyChanged : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{0ACCB905-CF8D-4E86-B0E5-552BC7D4DE4F}")
    virtual void NotifyPropertyChanged(QObject *sender, const QString &propertyName) = 0;
    virtual void AddObserver(const TPropertyChangedEvent &event) = 0;
    virtual void RemoveObserver(const TPropertyChangedEvent &event) = 0;
};

} // namespace Jorv::System
