/*
 * Times nested calls with a profiler, then checks the CSV report it writes when destroyed and the
 * exit lines it sends to the log. Each timed call lives as long as the handle BeginProc returns,
 * so scopes and resets decide when a call ends, and dropping m_profiler produces the report. The
 * fixture tests work in this process with a recording sink; the later ones run an installed
 * program with an ini file and look at the folder and log it leaves behind.
 */
#include "QtPrinters.h"

#include "DiagnosticsTestSupport.h"

#include "System/Logging.h"
#include "System/Profiler.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace Jorv::System;
using namespace DiagnosticsTest;

namespace {

// The unit is spelt with the Greek letter U+03BC; the look-alike micro sign U+00B5 would have
// other bytes and fail the comparison.
const QString Header = QStringLiteral(
    "Procedure,Calls,Counter,Time(\u03bcs),Time/Call(\u03bcs),Percent,TotalTime(\u03bcs),OwnPercent");

// The rows as python's csv module reads them.
QList<QStringList> ReadCsv(const QString &fileName)
{
    // A separate parser checks the quoting. With strict=True malformed CSV raises an error, so
    // python exits with a non-zero code and the list comes back empty.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    EXPECT_FALSE(python.isEmpty()) << "python3 is needed to read the report";
    const ProcessResult result = RunProcess(
        python, {QStringLiteral("-c"),
                 QStringLiteral("import csv, json, sys\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                 fileName});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(result.output).array())
        rows.append(row.toVariant().toStringList());
    return rows;
}

// A missing title fails the test but returns an empty row, on which value() still gives empty
// strings instead of reading out of range.
QStringList RowOf(const QList<QStringList> &rows, const QString &title)
{
    for (const QStringList &row : rows)
        if (row.value(0) == title)
            return row;
    ADD_FAILURE() << "no row for " << title.toStdString();
    return {};
}

// A missing or unreadable column counts as 0.
double Column(const QStringList &row, int column)
{
    return row.value(column).toDouble();
}

// Spins instead of sleeping; it cannot return before the span has passed, which gives the tests a
// firm lower bound for the measured time.
void BusyFor(std::chrono::microseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// Keeps each message as "msg|params", or as the bare message when there are no parameters. The
// lock lets threads log while another reads a copy of the lines.
class TProfilerLogger : public ILogger
{
public:
    void Log(const QString &msg, const QString &params) override
    {
        std::lock_guard guard(m_lock);
        m_lines.append(params.isEmpty() ? msg : msg + u'|' + params);
    }
    void CheckStartupTime(std::chrono::milliseconds) override {}
    QStringList Lines() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_lines;
};

// A profiler writing into a temporary folder, and the logging hub switched on with a
// sink that records what reaches it.
class ProfilerTest : public testing::Test
{
protected:
    ProfilerTest()
    {
        m_profiler->SetFolder(m_dir.path() + u'/');
        m_profiler->SetFileName(QStringLiteral("report.csv"));
        TLogging::SetActive(true);
        TLogging::SetSinksActive(true);
        TLogging::RegisterLogger(m_sink);
    }
    ~ProfilerTest() override
    {
        // The profiler goes first, while the sink is still registered and the folder exists,
        // because its destruction writes the report and may log a failure. After that the switches
        // return to the values they had before the test.
        m_profiler.reset();
        TLogging::UnregisterLogger(m_sink);
        TLogging::SetActive(m_wasActive);
        TLogging::SetSinksActive(m_sinksWereActive);
    }

    QString Report() const { return m_dir.filePath(QStringLiteral("report.csv")); }

    QTemporaryDir m_dir;
    // Initialised before the constructor's body switches logging on, so these two hold the earlier
    // state.
    const bool m_wasActive = TLogging::Active();
    const bool m_sinksWereActive = TLogging::SinksActive();
    std::shared_ptr<TProfilerLogger> m_sink = std::make_shared<TProfilerLogger>();
    std::shared_ptr<TProfiler> m_profiler = std::make_shared<TProfiler>();
};

TEST_F(ProfilerTest, ReportHasOneLinePerTitleAndSplitsOwnFromTotalTime)
{
    {
        const auto outer = m_profiler->BeginProc(QStringLiteral("Outer"), QStringLiteral("1"));
        BusyFor(std::chrono::microseconds(300));
        for (int i = 0; i < 2; ++i) {
            const auto inner = m_profiler->BeginProc(QStringLiteral("Inner"), QStringLiteral("x"));
            BusyFor(std::chrono::microseconds(200));
        }
        // Handles are destroyed in reverse order at the closing brace, so this call ends before
        // Outer does.
        const auto other = m_profiler->BeginProc(QStringLiteral("Inner"), QStringLiteral("y"));
    }
    // The handle is a temporary, so the call ends with this statement. The comma and quotes in its
    // title make the report quote the field.
    m_profiler->BeginProc(QStringLiteral("Open"), QStringLiteral("\"shop, 2.db\""));
    m_profiler.reset();

    EXPECT_TRUE(ReadBytes(Report()).startsWith(Header.toUtf8() + "\r\n"));
    const QList<QStringList> rows = ReadCsv(Report());
    // The header and four titles: the two "Inner x" calls share a row, while "Inner y" has its own
    // because the parameters are part of the title.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].join(u','), Header);
    for (const QStringList &row : rows.mid(1))
        EXPECT_EQ(row.size(), 8) << row.join(u'|').toStdString();

    const QStringList outer = RowOf(rows, QStringLiteral("Outer 1"));
    const QStringList inner = RowOf(rows, QStringLiteral("Inner x"));
    const QStringList other = RowOf(rows, QStringLiteral("Inner y"));
    RowOf(rows, QStringLiteral("Open \"shop, 2.db\""));
    EXPECT_EQ(outer.value(1), QStringLiteral("1"));
    EXPECT_EQ(inner.value(1), QStringLiteral("2"));
    EXPECT_EQ(other.value(1), QStringLiteral("1"));

    // Outer's own time leaves out the timed calls made inside it, its total does not.
    constexpr int Own = 3, PerCall = 4, Percent = 5, Total = 6, OwnPercent = 7;
    // What Outer's total has beyond its own time must equal the totals of the calls inside it.
    // Four values rounded to two decimals can be off by 0.02 together, within the tolerance.
    EXPECT_NEAR(Column(outer, Total) - Column(outer, Own),
                Column(inner, Total) + Column(other, Total), 0.05);
    EXPECT_GE(Column(outer, Own), 300);
    // "Inner x" was called twice, so its time per call is half its own time.
    EXPECT_NEAR(Column(inner, PerCall), Column(inner, Own) / 2, 0.01);
    EXPECT_NEAR(Column(outer, OwnPercent), Column(outer, Own) * 100 / Column(outer, Total), 0.01);
    double percentSum = 0;
    for (const QStringList &row : rows.mid(1)) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+\.\d\d$)")).match(row[Percent]).hasMatch());
        percentSum += Column(row, Percent);
    }
    // The shares add up to 100 across the rows; the tolerance covers the rounding of four
    // percentages.
    EXPECT_NEAR(percentSum, 100, 0.05);

    // Lines appear in the order the calls ended, so the inner calls come before Outer.
    EXPECT_EQ(m_sink->Lines(),
              (QStringList{QStringLiteral("Inner exit|x"), QStringLiteral("Inner exit|x"),
                           QStringLiteral("Inner exit|y"), QStringLiteral("Outer exit|1"),
                           QStringLiteral("Open exit|\"shop, 2.db\"")}));
}

TEST_F(ProfilerTest, RunWithoutTimedCallsWritesNoReport)
{
    m_profiler.reset();
    EXPECT_FALSE(QFileInfo::exists(Report()));
}

TEST_F(ProfilerTest, CallsOnOtherThreadsAreNotTimed)
{
    // Starts out non-null, so a null afterwards must have come from BeginProc on the worker
    // thread.
    std::shared_ptr<IInterface> call = std::make_shared<TProfilerLogger>();
    std::thread([&] { call = m_profiler->BeginProc(QStringLiteral("Worker"), QString()); }).join();
    EXPECT_EQ(call, nullptr);
}

TEST_F(ProfilerTest, CallEndingOutOfTurnIsLoggedAndLeftOut)
{
    auto outer = m_profiler->BeginProc(QStringLiteral("Outer"), QString());
    auto inner = m_profiler->BeginProc(QStringLiteral("Inner"), QString());
    // Outer ends while Inner is still on top of the stack. The mismatch is logged and Outer gets
    // no row, but Inner and the later After are still timed.
    outer.reset();
    inner.reset();
    m_profiler->BeginProc(QStringLiteral("After"), QString());
    m_profiler.reset();
    // Looks at the first two lines only, as After adds an exit line of its own. A title without
    // parameters keeps its trailing space.
    EXPECT_EQ(m_sink->Lines().mid(0, 2),
              (QStringList{QStringLiteral("Expected \"Outer \", found \"Inner \" on stack"),
                           QStringLiteral("Inner exit")}));

    const QList<QStringList> rows = ReadCsv(Report());
    QStringList titles;
    for (const QStringList &row : rows.mid(1))
        titles.append(row.value(0));
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("After "), QStringLiteral("Inner ")}));
}

TEST_F(ProfilerTest, ReportThatCannotBeWrittenIsLogged)
{
    // A plain file stands where the folder should be, so the report cannot be created below it
    // whatever the user's permissions.
    WriteBytes(m_dir.filePath(QStringLiteral("file")), "");
    m_profiler->SetFolder(m_dir.filePath(QStringLiteral("file")) + u'/');
    m_profiler->BeginProc(QStringLiteral("Save"), QString());
    m_profiler.reset();
    const QStringList lines = m_sink->Lines();
    // The exit of Save comes first, then the failure from the profiler's destruction.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Profiler report not written|"))) << lines[1].toStdString();
}

// Backdates the modification time. A failed assertion here returns from this helper only, not from
// the calling test.
void SetAge(const QString &fileName, int days)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-days),
                                 QFileDevice::FileModificationTime));
}

TEST(ProfilerProcessTest, ProfiledRunWritesItsReportAndDeletesOnesOlderThanAWeek)
{
    Installation install;
    WriteBytes(install.Program + QStringLiteral(".ini"), "[Profiler]\nEnabled=1\n");
    const QString folder = install.UserData + QStringLiteral("Profiling/");
    // Eight and six days lie on either side of the one-week limit. The text file shows that age
    // decides and not the extension.
    for (const auto &[name, days] : {std::pair{"old.csv", 8}, {"old-notes.txt", 8}, {"young.csv", 6}}) {
        WriteBytes(folder + QString::fromUtf8(name), "x");
        SetAge(folder + QString::fromUtf8(name), days);
    }

    const RunValues run = install.Run({QStringLiteral("profile")});

    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // What remains is young.csv and the new report; taking out the first leaves the report at
    // files[0].
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.removeOne(QStringLiteral("young.csv")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d{6}\.csv$)")).match(files[0]).hasMatch());
    const QList<QStringList> rows = ReadCsv(folder + files[0]);
    ASSERT_EQ(rows.size(), 3);
    QStringList titles{rows[1].value(0), rows[2].value(0)};
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Inner say \"hi\""), QStringLiteral("Outer 1")}));

    const QString log = QString::fromUtf8(ReadBytes(run.value(QStringLiteral("log"))));
    // The log file indents these lines by two spaces, puts a space before the parameters and ends
    // them with CR LF.
    EXPECT_TRUE(log.contains(QStringLiteral("  Inner exit say \"hi\"\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("  Outer exit 1\r\n")));
}

class ProfilerSwitchTest : public testing::TestWithParam<const char *>
{};

// A null parameter means that no ini file is written. Not even the Profiling folder may appear,
// and an Enabled key in another section does not count.
TEST_P(ProfilerSwitchTest, ProfilingOffTouchesNothing)
{
    Installation install;
    if (GetParam())
        WriteBytes(install.Program + QStringLiteral(".ini"), GetParam());
    install.Run({QStringLiteral("profile")});
    EXPECT_FALSE(QFileInfo::exists(install.UserData + QStringLiteral("Profiling")));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfilerSwitchTest,
                         testing::Values(nullptr, "[Profiler]\nEnabled=0\n", "[Settings]\nEnabled=1\n"),
                         [](const auto &info) {
                             return std::string(info.index == 0   ? "NoIniFile"
                                                : info.index == 1 ? "SwitchedOff"
                                                                  : "OtherSection");
                         });

} // namespace
