// The driver in processes of its own (the DriverRun helper): on Debian's library,
// which this test program links and so cannot load as a copy apart, judged by
// Debian's sqlite3 shell; and with floating-point traps armed before start-up.

#include "BuildTree.h"
#include "DriverTestSupport.h"
#include "ProgramRun.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

struct THelperRun
{
    bool Crashed = false;
    int ExitCode = -1;
    QMap<QString, QString> Values; // the helper's "name=value" lines
};

THelperRun runHelper(const QStringList &arguments)
{
    const TProgramRun helper = RunProgram(BuildTreePath(DRIVER_RUN_PATH), arguments);
    THelperRun run;
    run.Crashed = helper.Crashed;
    run.ExitCode = helper.ExitCode;
    for (const QString &line : QString::fromUtf8(helper.Output).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            run.Values.insert(line.left(equals), line.mid(equals + 1));
    }
    return run;
}

// Whether the shell runs sql on a fresh in-memory database without an error.
bool shellRuns(const QString &sql)
{
    return DriverTestSupport::RunShell({QStringLiteral(":memory:"), sql}).ExitCode == 0;
}

TEST(DriverProcessTest, DebiansLibraryDescribesItselfAsItsShellSeesIt)
{
    const THelperRun run = runHelper({QStringLiteral("describe"), QStringLiteral("libsqlite3.so.0")});
    ASSERT_EQ(run.ExitCode, 0);
    ASSERT_EQ(run.Values.value(QStringLiteral("loaded")), QStringLiteral("1"));
    EXPECT_EQ(run.Values.value(QStringLiteral("present")), QStringLiteral("1"));

    const QString shellVersion = DriverTestSupport::RunShell({QStringLiteral("--version")}).Output.section(u' ', 0, 0);
    EXPECT_EQ(run.Values.value(QStringLiteral("libversion")), shellVersion);

    struct TProbe
    {
        const char *Name;
        const char *Word; // in the description; none for the table list
        QString SQL;
    };
    const TProbe probes[] = {
        {"fts3", "FTS3", QStringLiteral("create virtual table test using fts3(a, b, c)")},
        {"fts4", "FTS4", QStringLiteral("create virtual table test using fts4(a, b, c)")},
        {"fts5", "FTS5", QStringLiteral("create virtual table test using fts5(a, b, c)")},
        {"rtree", "RTREE", QStringLiteral("create virtual table test using rtree(a, b, c)")},
        {"icu", "ICU", QStringLiteral("SELECT icu_load_collation('pl_PL', 'POLISH')")},
        {"table_list", nullptr, QStringLiteral("select 1 from pragma_table_list limit 1")},
    };
    QStringList words;
    for (const TProbe &probe : probes) {
        const bool shell = shellRuns(probe.SQL);
        EXPECT_EQ(run.Values.value(QString::fromUtf8(probe.Name)), shell ? QStringLiteral("1") : QStringLiteral("0"))
            << probe.Name;
        if (shell && probe.Word)
            words.append(QString::fromUtf8(probe.Word));
    }
    EXPECT_EQ(run.Values.value(QStringLiteral("description")),
              QStringLiteral("libsqlite3.so.0 %1 [%2]").arg(shellVersion, words.join(u' ')));
    EXPECT_EQ(run.Values.value(QStringLiteral("description")),
              QStringLiteral("libsqlite3.so.0 3.40.1 [FTS3 FTS4 FTS5 RTREE]"));
}

TEST(DriverProcessTest, DivisionByZeroInsideSQLiteGivesInfinityAfterStartUp)
{
    const THelperRun run = runHelper({QStringLiteral("divide"), QStringLiteral("libsqlite3.so.0")});
    ASSERT_FALSE(run.Crashed) << "the division trapped";
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Values.value(QStringLiteral("main")), QStringLiteral("Inf"));
    EXPECT_EQ(run.Values.value(QStringLiteral("thread")), QStringLiteral("Inf"));
}

TEST(DriverProcessTest, DivisionByZeroTrapsWithoutTheStartUp)
{
    // The trap the start-up disarms is real: without it the same run dies.
    const THelperRun run = runHelper(
        {QStringLiteral("divide"), QStringLiteral("libsqlite3.so.0"), QStringLiteral("--no-start-up")});
    // A sanitizer reports the signal and exits with a failure code instead.
    EXPECT_TRUE(run.Crashed || run.ExitCode != 0);
    EXPECT_FALSE(run.Values.contains(QStringLiteral("main")));
}

} // namespace
