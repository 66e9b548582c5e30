#pragma once

#include "System/Platform/Interface.h"

#include <QString>

#include <memory>

namespace Stelvane {

// Opaque layout texts kept per open database (the query builder's under the alias, the
// diagram's under DiagramLayoutKey). An entry lives while its database is open.
class ILayoutCache : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}")

    // Empty when nothing is kept under the key.
    virtual QString GetLayout(const QString &alias) = 0;
    virtual void SetLayout(const QString &alias, const QString &value) = 0;
};

// The key of a database's diagram layout: the alias, the character 1, "erdiagram".
QString DiagramLayoutKey(const QString &alias);

// The open-database list's cache. Raises "Service factory not found for " and the
// identifier while no list exists.
std::shared_ptr<ILayoutCache> LayoutCache();

} // namespace Stelvane
