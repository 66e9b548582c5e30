#include "QtPrinters.h"

#include "ProbeRunSupport.h"
#include "System/HeapProbe.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

struct QuarantineCase
{
    const char *name;
    qint64 requested;
    qint64 size;
};

class HeapProbeQuarantine : public testing::TestWithParam<QuarantineCase>
{};

TEST_P(HeapProbeQuarantine, SizeIsAPowerOfTwoWithinBounds)
{
    EXPECT_EQ(HeapProbeQuarantineSize(GetParam().requested), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HeapProbeQuarantine,
    testing::Values(QuarantineCase{"One", 1, 16384}, QuarantineCase{"ZeroOrText", 0, 16384},
                    QuarantineCase{"HundredThousand", 100000, 131072},
                    QuarantineCase{"Huge", 100000000, 16777216}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeapProbe, SelfTestReportsTwoMarkedUsesOfTheNamedReleasedObject)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the heap probe is off in sanitizer builds";
#endif
    const ProbeTest::ProbeResult result = ProbeTest::RunProbe(
        {QStringLiteral("heap-selftest")},
        {{QStringLiteral("JORV_HEAP_PROBE"), QStringLiteral("1")},
         {QStringLiteral("JORV_HEAP_PROBE_SELFTEST"), QStringLiteral("1")}});
    EXPECT_FALSE(result.crashed) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("heap probe armed: quarantine 16384 entries")))
        << result.log.toStdString();
    EXPECT_EQ(result.log.count(QStringLiteral("=== a released object was used again ===")), 2)
        << result.log.toStdString();
    EXPECT_EQ(result.log.count(QStringLiteral("  marked    : yes, as released memory")), 2)
        << result.log.toStdString();
    EXPECT_GE(result.log.count(QStringLiteral("  it was: Jorv::System::TProbeSample")), 2)
        << result.log.toStdString();
    // The fill value is not a canonical x86-64 address: the fault carries no address
    // there, so the registers are what mark it.
    EXPECT_TRUE(result.log.contains(QStringLiteral("0000badd00000000  "))) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("    +0000000000000000 0000badd00000000")))
        << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("Program stopped"))) << result.log.toStdString();
}

// A released block's first word is read as the vtable pointer of an object; a null or
// wild one must not send the probe itself out of the program's image (it once took a
// null word less eight for an address inside it and faulted at the program's start).
TEST(HeapProbe, BlocksWhoseFirstWordPointsNowhereAreQuarantinedWithoutAFault)
{
#ifdef STELVANE_SANITIZED
    GTEST_SKIP() << "the heap probe is off in sanitizer builds";
#endif
    const ProbeTest::ProbeResult result = ProbeTest::RunProbe(
        {QStringLiteral("heap-odd-words")}, {{QStringLiteral("JORV_HEAP_PROBE"), QStringLiteral("1")}});
    EXPECT_FALSE(result.crashed) << result.log.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("heap probe armed"))) << result.log.toStdString();
    EXPECT_FALSE(result.log.contains(QStringLiteral("a released object was used again")))
        << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("Program stopped"))) << result.log.toStdString();
}

} // namespace
