/*
 * Checks the capture of stack traces and two functions that rework their text. Captured traces are
 * checked by position: six header lines, then the caller. The text functions, one dropping that
 * header and one shortening each line, run over tables of TextCase, whose names also become the
 * test names.
 */
#include "System/StackTrace.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

using namespace Jorv::System;

namespace {

// Empty parts are skipped, so the break that ends the text does not count as one more line.
QStringList linesOf(const QString &text)
{
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The header is the capture's: the caller is named first right after it, nowhere in it.
void expectCallerAfterHeader(const QString &trace, const QString &caller)
{
    const QStringList lines = linesOf(trace);
    ASSERT_GT(lines.size(), 6) << trace.toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(lines[i].contains(caller)) << "header line " << i << ": " << lines[i].toStdString();
    EXPECT_TRUE(lines[6].contains(caller)) << trace.toStdString();

    const QStringList callers = linesOf(SkipStackTraceHeader(trace));
    ASSERT_FALSE(callers.isEmpty());
    EXPECT_EQ(callers.first(), lines[6]);
}

} // namespace

TEST(StackTraceTest, CurrentTraceNamesTheCallerRightAfterTheHeader)
{
    expectCallerAfterHeader(GetCurrentStackTrace(),
                            QStringLiteral("StackTraceTest_CurrentTraceNamesTheCallerRightAfterTheHeader_Test::TestBody"));
}

TEST(StackTraceTest, CurrentTraceOfAWorkerThreadIsThatThreadsStack)
{
    QString trace;
    std::thread worker([&trace] { trace = GetCurrentStackTrace(); });
    // The join must come before the trace is read, since the worker writes it through a reference.
    worker.join();
    // The worker's routine is the lambda inside this test's body.
    expectCallerAfterHeader(trace, QStringLiteral("CurrentTraceOfAWorkerThreadIsThatThreadsStack_Test::TestBody()::{lambda()"));
}

TEST(StackTraceTest, StackExceptionCarriesItsMessageAndTrace)
{
    const TStackException e;
    EXPECT_EQ(e.Message(), QStringLiteral("Stack Trace Exception"));
    EXPECT_GT(linesOf(e.StackTrace()).size(), 6);
}

struct TextCase
{
    // Used as part of a test name, so it may hold only letters and digits and must be unique
    // within its table.
    const char *name;
    QString text;
    QString expected;
};

// Lets GoogleTest print a case by its name in its messages.
std::ostream &operator<<(std::ostream &out, const TextCase &c)
{
    return out << c.name;
}

std::string caseName(const testing::TestParamInfo<TextCase> &info)
{
    return info.param.name;
}

class SkipStackTraceHeaderTest : public testing::TestWithParam<TextCase>
{};

TEST_P(SkipStackTraceHeaderTest, LeavesTheLinesAfterTheSixth)
{
    EXPECT_EQ(SkipStackTraceHeader(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipStackTraceHeaderTest,
    testing::Values(
        TextCase{"Empty", QString(), QString()},
        TextCase{"SixLines", QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6"), QString()},
        TextCase{"SixLinesAndFinalBreak", QStringLiteral("1\n2\n3\n4\n5\n6\n"), QString()},
        TextCase{"FewerThanSix", QStringLiteral("1\n2"), QString()},
        TextCase{"CrLfIsOneBreak", QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"), QStringLiteral("7\r\n")},
        TextCase{"MixedBreaks", QStringLiteral("1\r2\n3\r\n4\r5\n6\r7\n8"), QStringLiteral("7\r\n8\r\n")},
        TextCase{"EmptyLinesCount", QStringLiteral("\n\n\n\n\n\nx"), QStringLiteral("x\r\n")},
        TextCase{"EmptyLineAfterHeaderKept", QStringLiteral("1\n2\n3\n4\n5\n6\n\nx\n"),
                 QStringLiteral("\r\nx\r\n")},
        TextCase{"LfLfIsTwoBreaks", QStringLiteral("1\n2\n3\n4\n5\n\n\nx"), QStringLiteral("\r\nx\r\n")}),
    caseName);

class CompactStackTraceTest : public testing::TestWithParam<TextCase>
{};

TEST_P(CompactStackTraceTest, KeepsTheLastTwoWordsOfEachLine)
{
    EXPECT_EQ(CompactStackTrace(GetParam().text), GetParam().expected);
}

QString numberedLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("#%1 0x1 f%1 u%1\r\n").arg(i);
    return text;
}

// Shortened lines are joined with "|". The blank between the two words is written even when words
// are missing: "a b\n\nc" gives "a b", then a lone blank, then " c". Only the first eleven lines
// are used, so fifteen numbered lines end at "f11 u11".
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactStackTraceTest,
    testing::Values(
        TextCase{"Empty", QString(), QString()},
        TextCase{"LastTwoWordsInOrder", QStringLiteral("#3 0x55d0 Foo::Bar() File.cpp:42"),
                 QStringLiteral("Foo::Bar() File.cpp:42")},
        TextCase{"OneWord", QStringLiteral("Foo"), QStringLiteral(" Foo")},
        TextCase{"EmptyLineIsABlank", QStringLiteral("a b\n\nc"), QStringLiteral("a b| | c")},
        TextCase{"SurroundingAndRepeatedBlanks", QStringLiteral("\t x   y  z \t"), QStringLiteral("y z")},
        TextCase{"TabIsNoWordBreak", QStringLiteral("x a\tb"), QStringLiteral("x a\tb")},
        TextCase{"FifteenLinesUseEleven", numberedLines(15),
                 QStringLiteral("f1 u1|f2 u2|f3 u3|f4 u4|f5 u5|f6 u6|f7 u7|f8 u8|f9 u9|f10 u10|f11 u11")},
        TextCase{"FewerThanElevenLines", numberedLines(2), QStringLiteral("f1 u1|f2 u2")}),
    caseName);
