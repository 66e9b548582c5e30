#pragma once

// What the repair and recover tests share: fixtures made by the sqlite3 shell, a page
// of a table overwritten by dd as damage comes, the shell as the judge of what a file
// holds, and a log collected from an engine.

#include "DatabaseTestSupport.h"
#include "ProgramRun.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace RescueTestSupport {

// The first column of the first row the Debian shell answers, trimmed.
inline QString Ask(const QString &FileName, const QString &SQL)
{
    return DatabaseTestSupport::Cli(FileName, SQL).Output.trimmed();
}

inline qint64 CountOf(const QString &FileName, const QString &Table)
{
    bool ok = false;
    const qint64 count =
        Ask(FileName, QStringLiteral("select count(*) from ") + DatabaseTestSupport::ShellName(Table)).toLongLong(&ok);
    return ok ? count : -1;
}

// The shell's digest of a table's content.
inline QString Sha3Of(const QString &FileName, const QString &Table)
{
    return DatabaseTestSupport::Cli(FileName, QStringLiteral(".sha3sum ") + Table).Output.trimmed();
}

inline QString Sha256Of(const QString &FileName)
{
    const TProgramRun run = RunProgram(QStringLiteral("sha256sum"), {FileName});
    return QString::fromUtf8(run.Output).section(u' ', 0, 0);
}

// Overwrites page Page (1-based, 4096 bytes) with zeros in place, as dd does it.
inline void ZeroPage(const QString &FileName, qint64 Page)
{
    const TProgramRun run = RunProgram(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"),
                                                              QStringLiteral("of=") + FileName,
                                                              QStringLiteral("bs=4096"),
                                                              QStringLiteral("seek=%1").arg(Page - 1),
                                                              QStringLiteral("count=1"),
                                                              QStringLiteral("conv=notrunc")});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.constData();
}

// A sqlite3 shell kept running on a file after it ran SQL, until the object goes.
class THeldShell
{
public:
    THeldShell(const QString &FileName, const QString &SQL)
    {
        FShell.start(QStringLiteral("sqlite3"), {FileName});
        FShell.write((SQL + QStringLiteral("\n.print held\n")).toUtf8());
        while (!FOutput.contains("held") && FShell.waitForReadyRead(-1))
            FOutput += FShell.readAllStandardOutput();
    }
    ~THeldShell()
    {
        FShell.closeWriteChannel();
        FShell.waitForFinished(-1);
    }

private:
    QProcess FShell;
    QByteArray FOutput;
};

// Lines as an engine hands them over, the convention applied as the windows apply it.
struct TCollectedLog
{
    QStringList Lines;
    QStringList Raw;
    // The answer for Continue; a line that holds StopAt (when set) answers false.
    QString StopAt;
    bool Stopped = false;

    void Add(const QString &Text, bool &Continue)
    {
        Raw << Text;
        if (Text.startsWith(u'\b')) {
            if (Lines.isEmpty())
                Lines << Text.mid(1);
            else
                Lines.last() = Text.mid(1);
        } else if (!Lines.isEmpty() && Lines.last() == QStringLiteral(" ")) {
            Lines.last() = Text;
        } else {
            Lines << Text;
        }
        if (!StopAt.isEmpty() && Text.contains(StopAt))
            Stopped = true;
        Continue = !Stopped;
    }
    bool Holds(const QString &Part) const
    {
        for (const QString &line : Lines) {
            if (line.contains(Part))
                return true;
        }
        return false;
    }
    QString Text() const { return Lines.join(u'\n'); }
};

} // namespace RescueTestSupport
