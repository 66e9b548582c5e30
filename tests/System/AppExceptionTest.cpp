/*
 * Checks where the exception in flight goes when a catch-all passes it on: to the installed
 * handler, with standard error left silent, or to standard error as its message and a newline when
 * no handler is set. The handler belongs to the whole process, so the fixture clears it after each
 * test.
 */
#include "System/AppException.h"

#include "System/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace Jorv::System;

namespace {

class HandleAppExceptionTest : public testing::Test
{
protected:
    // The handlers capture locals of the test body by reference; one left installed would write to
    // variables that are gone.
    void TearDown() override { SetAppExceptionHandler({}); }
};

} // namespace

TEST_F(HandleAppExceptionTest, InstalledHandlerReceivesTheExceptionBeingHandled)
{
    std::exception_ptr received;
    int calls = 0;
    SetAppExceptionHandler([&](std::exception_ptr error) {
        received = error;
        ++calls;
    });

    testing::internal::CaptureStderr();
    try {
        throw ECustomException(QStringLiteral("Refresh failed"));
    } catch (...) {
        HandleAppException();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string());

    ASSERT_EQ(calls, 1);
    EXPECT_EQ(ExceptionMessage(received), QStringLiteral("Refresh failed"));
    EXPECT_THROW(std::rethrow_exception(received), ECustomException);
}

TEST_F(HandleAppExceptionTest, WithoutHandlerTheMessageGoesToStandardError)
{
    testing::internal::CaptureStderr();
    try {
        throw ECustomException(QStringLiteral("Refresh failed"));
    } catch (...) {
        HandleAppException();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Refresh failed\n"));
}

TEST_F(HandleAppExceptionTest, OutsideACatchBlockNothingIsReported)
{
    int calls = 0;
    SetAppExceptionHandler([&](std::exception_ptr) { ++calls; });
    HandleAppException();
    EXPECT_EQ(calls, 0);
}
