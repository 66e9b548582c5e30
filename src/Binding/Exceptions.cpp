/*
 * Passes the message on to System::Exception and adds no state.
 */
#include "Binding/Exceptions.h"

namespace Jorv::Binding {

EBindingException::EBindingException(const QString &message)
    : System::Exception(message)
{}

} // namespace Jorv::Binding
