#pragma once

#include "System/Platform/Exception.h"

namespace Jorv::Binding {

// A binding names a property, event or method that does not exist or does not fit.
class EBindingException : public System::Exception
{
public:
    explicit EBindingException(const QString &message);
};

} // namespace Jorv::Binding
