#pragma once

#include "System/Platform/Interface.h"

#include <QString>
#include <QStringList>

namespace Jorv::UI {

// Where forms keep their window placements between runs: the settings' list of
// key=text lines, saved and loaded with the settings file.
class IPlacementSettings : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{80B652B5-549C-4CED-9206-6DA064889FBB}")
    // The list itself; forms read and write their lines in place.
    virtual QStringList &Placements() = 0;
};

// The text after "key=" of the first line whose name is the key (letter case aside);
// empty when there is none.
QString PlacementValue(const QStringList &placements, const QString &key);
// Replaces or appends the key's line; an empty text removes it.
void SetPlacementValue(QStringList &placements, const QString &key, const QString &text);

} // namespace Jorv::UI
