/*
 * Tests the housekeeping of the diagnostics folder and the text that tells its size. JORV_DIAG_DIR
 * points the code under test at a temporary folder, which each test fills with files of known
 * names and sizes. The purge test then compares the remaining names, sizes and bytes with what it
 * worked out before the purge, using shell tools as an independent reference. The size test runs
 * once per entry of a table and also changes the default locale, which the fixture restores.
 */
#include "QtPrinters.h"

#include "DiagnosticsTestSupport.h"

#include "System/DiagnosticsPurge.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Jorv::System;
using namespace DiagnosticsTest;

namespace {

// Lines of varying length, so that the cut does not fall on a line's start by chance.
QByteArray LogOfSize(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size);
    // The i % 97 filler varies the line length from entry to entry. The loop overshoots and the
    // truncation below gives the exact size, so the last line may end midway.
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "2026-01-12 10:00:00.000  entry " + QByteArray::number(i) + ' '
                 + QByteArray(i % 97, 'z') + "\r\n";
    bytes.truncate(size);
    return bytes;
}

class DiagnosticsPurgeTest : public testing::Test
{
protected:
    QString Path(const QString &name) const { return m_folder + name; }

    QTemporaryDir m_dir;
    // The order of these members matters: the folder name is made from m_dir and the environment
    // value from m_folder. Destruction runs backwards, so the variable is restored before the
    // folder is deleted. The closing slash lets Path simply append a name.
    const QString m_folder = m_dir.path() + QStringLiteral("/diag/");
    ScopedEnvironment m_diagDir{"JORV_DIAG_DIR", QFile::encodeName(m_folder)};
};

TEST_F(DiagnosticsPurgeTest, KeepsTenRunLogsAndCutsTheBigOnesToTheirEnd)
{
    QStringList logs;
    for (int day = 1; day <= 12; ++day) {
        const QString stem = QStringLiteral("2026-01-%1_120000_p%2").arg(day, 2, 10, QChar(u'0')).arg(day);
        // The extension counts without regard to case.
        logs.append(stem + (day == 1 ? QStringLiteral(".LOG") : QStringLiteral(".log")));
        WriteBytes(Path(logs.last()), "run " + QByteArray::number(day) + "\r\n");
        WriteBytes(Path(stem + QStringLiteral(".bugreport.txt")), "report");
    }
    // The list counts from 0, so these are the logs of days 11 and 12, both among the ten newest.
    // The first has exactly 1,048,576 bytes and must stay whole; the second is beyond that and
    // gets cut.
    const QString exactlyOneMiB = logs[10];
    const QString big = logs[11];
    WriteBytes(Path(exactlyOneMiB), LogOfSize(1024 * 1024));
    WriteBytes(Path(big), LogOfSize(3'000'000));
    // Not run logs by name: too short, starting with 0, without "_p", not ".log".
    const QStringList strangers{QStringLiteral("short_p1.log"),
                                QStringLiteral("0999-01-01_000000_p1.log"),
                                QStringLiteral("2026-01-12_120000_x1.log"),
                                QStringLiteral("2026-01-12_120000_p1.txt")};
    // At 2,000,000 bytes each of these would be cut if it were taken for a run log.
    for (const QString &name : strangers)
        WriteBytes(Path(name), LogOfSize(2'000'000));

    // What the cut must keep: the bytes after the first line feed of the last 256 KiB.
    const ProcessResult tail = RunProcess(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral(R"(tail -c 262144 "$1" | tail -n +2)"),
                               QStringLiteral("sh"), Path(big)});
    ASSERT_EQ(tail.exitCode, 0) << tail.errors.toStdString();
    // Worked out before the purge changes the log, and saved beside the diagnostics folder, not in
    // it, so that it does not turn up among the remaining files.
    WriteBytes(m_dir.filePath(QStringLiteral("kept")), tail.output);

    PurgeDiagnosticsLogs();

    // mid(2) drops the logs of days 1 and 2, the two oldest of twelve. Their bug reports must go
    // with them, so the reports expected below start at day 3.
    QStringList expected = logs.mid(2) + strangers;
    for (int day = 3; day <= 12; ++day)
        expected.append(QStringLiteral("2026-01-%1_120000_p%2.bugreport.txt").arg(day, 2, 10, QChar(u'0')).arg(day));
    QStringList remaining = QDir(m_folder).entryList(QDir::Files);
    // Both lists are sorted the same way, as the order entryList returns need not match that of
    // QStringList.
    expected.sort();
    remaining.sort();
    EXPECT_EQ(remaining, expected);

    EXPECT_EQ(QFileInfo(Path(exactlyOneMiB)).size(), 1024 * 1024);
    for (const QString &name : strangers)
        EXPECT_EQ(QFileInfo(Path(name)).size(), 2'000'000) << name.toStdString();

    const QByteArray trimmed = ReadBytes(Path(big));
    // The 4 steps over the two line ends that close the marker. Without a marker indexOf gives -1,
    // the sum is 3, and three bytes cannot match the pattern.
    const qsizetype markerEnd = trimmed.indexOf("\r\n\r\n") + 4;
    const QRegularExpression marker(QStringLiteral(
        R"(^=== earlier entries removed on \d{4}-\d\d-\d\d \d\d:\d\d:\d\d: the log had reached 3000000 bytes ===\r\n\r\n$)"));
    EXPECT_TRUE(marker.match(QString::fromLatin1(trimmed.left(markerEnd))).hasMatch())
        << trimmed.left(120).toStdString();
    // The argument after the script becomes $0, so the log is $1, the offset $2 and the saved tail
    // $3. tail -c +N counts from 1, hence markerEnd + 1 for the first byte after the marker. cmp
    // exits with 0 only when both inputs are identical.
    const ProcessResult compare = RunProcess(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral(R"(tail -c +"$2" "$1" | cmp - "$3")"), QStringLiteral("sh"),
         Path(big), QString::number(markerEnd + 1), m_dir.filePath(QStringLiteral("kept"))});
    EXPECT_EQ(compare.exitCode, 0) << compare.output.toStdString();
}

struct SizeCase
{
    const char *name;
    QList<qsizetype> sizes;
    QLocale::Language language;
    const char *text;
};

class DiagnosticsSizeTextTest : public testing::TestWithParam<SizeCase>
{
protected:
    void TearDown() override { QLocale::setDefault(m_locale); }

    // A default-constructed QLocale copies the current default, here before the test body changes
    // it, so TearDown can put it back.
    QLocale m_locale;
};

TEST_P(DiagnosticsSizeTextTest, SumsTheFolder)
{
    const SizeCase &c = GetParam();
    QTemporaryDir dir;
    ScopedEnvironment diagDir("JORV_DIAG_DIR", QFile::encodeName(dir.path()));
    for (qsizetype i = 0; i < c.sizes.size(); ++i)
        WriteBytes(dir.filePath(QStringLiteral("f%1").arg(i)), QByteArray(c.sizes[i], 'a'));
    // A subfolder must not count as a file: the empty case still reads "Nothing yet".
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    QLocale::setDefault(QLocale(c.language));
    EXPECT_EQ(GetDiagnosticsSizeText(), QString::fromUtf8(c.text));
}

// The unit changes at 1024: 1023 is still given in bytes. Three files of 512 make 1536 bytes, 1536
// / 1024 = 1.5 KB, written with a comma under the German locale.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticsSizeTextTest,
    testing::Values(SizeCase{"NoFiles", {}, QLocale::C, "Nothing yet"},
                    SizeCase{"OneSmallFile", {500}, QLocale::C, "500 bytes in 1 file"},
                    SizeCase{"JustBelowAKilobyte", {1023}, QLocale::C, "1023 bytes in 1 file"},
                    SizeCase{"OneKilobyte", {1024}, QLocale::C, "1.0 KB in 1 file"},
                    SizeCase{"ThreeFiles", {512, 512, 512}, QLocale::C, "1.5 KB in 3 files"},
                    SizeCase{"DecimalCommaLocale", {512, 512, 512}, QLocale::German, "1,5 KB in 3 files"},
                    SizeCase{"Megabytes", {1024 * 1024, 1024 * 1024}, QLocale::C, "2.0 MB in 2 files"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
