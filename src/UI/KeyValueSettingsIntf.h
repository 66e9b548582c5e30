#pragma once

#include "System/Platform/Interface.h"

#include <QString>

#include <memory>

namespace Jorv::UI {

// A store of plain-text values by key, kept with the settings. Keys ignore letter case;
// an empty value and a missing key read the same. Numbers, Booleans and lists are
// formatted by the caller.
class IKeyValueSettings : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{B56ABFF2-A096-40D9-A9E4-49588B8C73BB}")
    virtual QString GetValues(const QString &key) const = 0;
    // An empty value removes the key.
    virtual void SetValues(const QString &key, const QString &value) = 0;
};

// The registered service; raises "Service factory not found for " and the identifier
// when nothing serves it. The look-ups of both settings interfaces are in
// SettingsServices.cpp.
std::shared_ptr<IKeyValueSettings> KeyValueSettings();

} // namespace Jorv::UI
