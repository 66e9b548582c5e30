#include "System/CrashGuard.h"

#include <csignal>
#include <cstdlib>

namespace Jorv::System {

// A signal raised by a stack overflow can only be handled on a stack of its own, so each
// worker thread gets a 64 KiB alternate signal stack that belongs to it and is released
// when the thread ends. A thread that has one already (a sanitizer's, or one set by
// earlier code) keeps it: whoever installed it also releases it, and replacing it would
// have them release ours.

namespace {

constexpr std::size_t guaranteeBytes = 64 * 1024;

class TThreadSignalStack
{
public:
    void Install()
    {
        if (m_memory)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        void *memory = std::malloc(guaranteeBytes);
        if (!memory)
            return;
        stack_t ours{};
        ours.ss_sp = memory;
        ours.ss_size = guaranteeBytes;
        if (sigaltstack(&ours, nullptr) != 0) {
            std::free(memory);
            return;
        }
        m_memory = memory;
    }

    ~TThreadSignalStack()
    {
        if (!m_memory)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_memory
            && !(current.ss_flags & SS_ONSTACK)) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        std::free(m_memory);
    }

private:
    void *m_memory = nullptr; // Owned.
};

thread_local TThreadSignalStack t_signalStack;

} // namespace

void ApplyThreadStackGuarantee()
{
    t_signalStack.Install();
}

} // namespace Jorv::System
