#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstring>
#include <type_traits>

namespace Jorv::System {

// What TMethod and TFuncMethod share: a member function together with the object it is
// bound to. Two references are equal when both the code and the object are the same,
// which is what observer lists use to ignore a second registration and to unsubscribe.
//
// The bound object must be a QObject. Every reference also carries a liveness token for
// it, so a call through a reference whose object has been destroyed does nothing
// instead of touching freed memory; lists that hold references rely on that even when
// nobody unsubscribed.
template <class Result, typename... Args>
class TMethodReference
{
public:
    bool IsAssigned() const { return m_invoke != nullptr; }
    // True while the bound object has not been destroyed.
    bool IsAlive() const { return m_invoke != nullptr && !m_alive.isNull(); }

    // The bound object's address, for identity only: it may no longer be alive.
    const QObject *Object() const { return m_object; }

    // Whether both refer to the same member function, whatever objects they are bound to.
    bool SameCode(const TMethodReference &other) const
    {
        return m_code == other.m_code && m_invoke == other.m_invoke;
    }

    bool operator==(const TMethodReference &other) const
    {
        return m_object == other.m_object && SameCode(other);
    }
    bool operator!=(const TMethodReference &other) const { return !(*this == other); }

protected:
    TMethodReference() = default;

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

    // The caller has checked IsAlive().
    Result invoke(Args... args) const { return m_invoke(m_target, m_code, args...); }

private:
    using Code = std::array<unsigned char, 2 * sizeof(void *)>;

    const QObject *m_object = nullptr; // Not owned.
    void *m_target = nullptr;          // Not owned: the object as the method's class.
    QPointer<QObject> m_alive;
    Code m_code{};
    Result (*m_invoke)(void *, const Code &, Args...) = nullptr;
};

// A method reference that answers nothing: the type of events.
template <typename... Args>
class TMethod : public TMethodReference<void, Args...>
{
public:
    TMethod() = default;

    template <class Object, class Class>
    TMethod(Object *object, void (Class::*method)(Args...))
    {
        this->template bind<Class>(object, method);
    }

    template <class Object, class Class>
    TMethod(Object *object, void (Class::*method)(Args...) const)
    {
        this->template bind<const Class>(object, method);
    }

    // Calls the method when its object is still alive; answers whether it was called.
    bool operator()(Args... args) const
    {
        if (!this->IsAlive())
            return false;
        this->invoke(args...);
        return true;
    }
};

// The plain event: the sender is the object that raises it.
using TNotifyEvent = TMethod<QObject *>;

// What a window does when it is asked to close.
enum TCloseAction {
    caNone,     // stays open
    caHide,     // is hidden
    caFree,     // is destroyed
    caMinimize, // is minimised
};

// A window closes: the handlers may change what happens to it.
using TCloseEvent = TMethod<QObject *, TCloseAction &>;
// A window is asked whether it may close: a handler that clears CanClose keeps it open.
using TCloseQueryEvent = TMethod<QObject *, bool &>;

// Whether a reflected property holds a method reference (an event).
bool IsMethodType(QMetaType type);

} // namespace Jorv::System
