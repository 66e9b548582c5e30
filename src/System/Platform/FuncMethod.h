#pragma once

#include "System/Platform/Method.h"

namespace Jorv::System {

// A method reference that answers a value, with the rules of TMethod: bound to a
// QObject, equal when code and object are equal, and a call through it after its object
// was destroyed does nothing and answers a value-initialised Result.
template <class Result, typename... Args>
class TFuncMethod : public TMethodReference<Result, Args...>
{
public:
    TFuncMethod() = default;

    template <class Object, class Class>
    TFuncMethod(Object *object, Result (Class::*method)(Args...))
    {
        this->template bind<Class>(object, method);
    }

    template <class Object, class Class>
    TFuncMethod(Object *object, Result (Class::*method)(Args...) const)
    {
        this->template bind<const Class>(object, method);
    }

    Result operator()(Args... args) const
    {
        if (!this->IsAlive())
            return Result();
        return this->invoke(args...);
    }
};

} // namespace Jorv::System
