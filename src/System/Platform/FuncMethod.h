#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <cstring>
#include <type_traits>

namespace Jorv::System {

// A method reference that answers a value, with the rules of TMethod: bound to a
// QObject, equal when code and object are equal, and a call through it after its object
// was destroyed does nothing and answers a value-initialised Result.
template <class Result, typename... Args>
class TFuncMethod
{
public:
    TFuncMethod() = default;

    template <class Object, class Class>
    TFuncMethod(Object *object, Result (Class::*method)(Args...))
    {
        bind<Class>(object, method);
    }

    template <class Object, class Class>
    TFuncMethod(Object *object, Result (Class::*method)(Args...) const)
    {
        bind<const Class>(object, method);
    }

    bool IsAssigned() const { return m_invoke != nullptr; }
    bool IsAlive() const { return m_invoke != nullptr && !m_alive.isNull(); }
    const QObject *Object() const { return m_object; }

    bool operator==(const TFuncMethod &other) const
    {
        return m_object == other.m_object && m_code == other.m_code
               && m_invoke == other.m_invoke;
    }
    bool operator!=(const TFuncMethod &other) const { return !(*this == other); }

    Result operator()(Args... args) const
    {
        if (!IsAlive())
            return Result();
        return m_invoke(m_target, m_code, args...);
    }

private:
    using Code = std::array<unsigned char, 2 * sizeof(void *)>;

    template <class Class, class Object, class Member>
    void bind(Object *object, Member method)
    {
        static_assert(std::is_base_of_v<QObject, Object>, "a method must be bound to a QObject");
        static_assert(std::is_base_of_v<std::remove_const_t<Class>, Object>,
                      "the method must belong to the object's class");
        static_assert(sizeof(Member) <= sizeof(Code), "unexpected member pointer size");
        if (!object || !method)
            return;
        m_object = static_cast<const QObject *>(object);
        m_alive = const_cast<QObject *>(m_object);
        m_target = const_cast<void *>(
            static_cast<const void *>(static_cast<Class *>(object)));
        std::memcpy(m_code.data(), &method, sizeof(Member));
        m_invoke = [](void *target, const Code &code, Args... args) -> Result {
            Member member;
            std::memcpy(&member, code.data(), sizeof(Member));
            return (static_cast<Class *>(target)->*member)(args...);
        };
    }

    const QObject *m_object = nullptr; // Not owned.
    void *m_target = nullptr;          // Not owned: the object as the method's class.
    QPointer<QObject> m_alive;
    Code m_code{};
    Result (*m_invoke)(void *, const Code &, Args...) = nullptr;
};

} // namespace Jorv::System
