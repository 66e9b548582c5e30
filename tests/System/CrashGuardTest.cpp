#include "QtPrinters.h"

#include "System/CrashGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace Jorv::System;

namespace {

TEST(ApplyThreadStackGuarantee, LeavesTheThreadOneAlternateSignalStackOfAtLeast64KiB)
{
    stack_t first{};
    stack_t second{};
    std::thread worker([&] {
        ApplyThreadStackGuarantee();
        sigaltstack(nullptr, &first);
        ApplyThreadStackGuarantee(); // a second call changes nothing
        sigaltstack(nullptr, &second);
    });
    worker.join();
    EXPECT_FALSE(first.ss_flags & SS_DISABLE);
    EXPECT_EQ(second.ss_sp, first.ss_sp);
#ifndef STELVANE_SANITIZED // the sanitizer gives every thread a stack of its own size
    EXPECT_GE(first.ss_size, 64u * 1024);
#endif
}

} // namespace
