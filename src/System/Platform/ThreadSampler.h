#pragma once

#include <QString>

#include <cstdint>

#include <sys/types.h>

namespace Jorv::System {

// One look at another thread of this process: its return addresses and roughly where
// its stack pointer stood.
struct TThreadSample
{
    static constexpr int maxFrames = 64;
    void *Frames[maxFrames] = {};
    int FrameCount = 0;
    std::uintptr_t StackPointer = 0;
};

// The thread's id as the kernel knows it (what /proc/self/task lists).
pid_t CurrentKernelThreadId();

// Interrupts the thread for a moment to read its stack; false when it did not answer
// within half a second or sampling is not available.
bool SampleThread(pid_t threadId, TThreadSample &sample);

// The sample's frames, one a line ended by CR LF, with module and routine where known.
QString FramesText(const TThreadSample &sample);

} // namespace Jorv::System
