#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Jorv::System {

// A reference to a parameterless procedure or function. Copies share one closure, and
// two references are equal when they share it: lists of pending calls find a closure
// again by that identity, which a plain std::function cannot give.
template <class Result>
class TClosure
{
public:
    TClosure() = default;
    TClosure(std::nullptr_t) {}

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TClosure> && std::is_invocable_r_v<Result, F &>)
    TClosure(F &&body)
        : m_body(std::make_shared<const std::function<Result()>>(std::forward<F>(body)))
    {}

    explicit operator bool() const { return m_body != nullptr; }

    Result operator()() const { return (*m_body)(); }

    bool operator==(const TClosure &other) const { return m_body == other.m_body; }
    bool operator!=(const TClosure &other) const { return m_body != other.m_body; }

private:
    std::shared_ptr<const std::function<Result()>> m_body;
};

using TThreadProcedure = TClosure<void>;

} // namespace Jorv::System
