#pragma once

#include "System/Platform/Interface.h"

#include <QObject>

namespace Jorv::System {

// A list of objects as stored files see it: items are read, replaced, appended,
// deleted and cleared by index.
class IObjectList : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{2D732EDA-14B8-4623-90E3-F0579C5A614F}")
    virtual void SetItem(qsizetype index, QObject *item) = 0;
    virtual QObject *GetItem(qsizetype index) const = 0;
    virtual qsizetype GetCount() const = 0;
    virtual qsizetype Add(QObject *item) = 0;
    virtual void Delete(qsizetype index) = 0;
    virtual void Clear() = 0;
};

} // namespace Jorv::System
