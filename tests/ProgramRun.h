#pragma once

// Runs a program to its end (a helper of the tests, or a tool such as the sqlite3
// shell that serves as an oracle) and keeps what it wrote.
//
// Programs are started by fork and exec, not through QProcess: QProcess starts its
// child with vfork, after which ThreadSanitizer no longer sees the parent's locks and
// reports races that are none in every thread test that runs afterwards.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

struct TProgramRun
{
    bool Crashed = false;
    int ExitCode = -1; // -1 when it did not start, did not finish or crashed
    QByteArray Output;
    QByteArray Errors;
};

// A program started by fork and exec in a process group of its own; the destructor
// kills the group when it is still running.
class TForkedProcess
{
public:
    TForkedProcess() = default;
    TForkedProcess(const TForkedProcess &) = delete;
    TForkedProcess &operator=(const TForkedProcess &) = delete;
    ~TForkedProcess()
    {
        if (FPid > 0) {
            kill(-FPid, SIGKILL);
            Wait();
        }
    }

    // Input is written to the program's standard input while its output is read, so
    // neither side can fill a pipe and wait for the other.
    bool Start(const QStringList &Arguments, const QByteArray &Input = {})
    {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
            return false;
        std::vector<QByteArray> args;
        for (const QString &argument : Arguments)
            args.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        FPid = fork();
        if (FPid == 0) {
            setpgid(0, 0);
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                close(fd);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        // Here too, so that the group exists whichever side runs first.
        if (FPid > 0)
            setpgid(FPid, FPid);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        FIn = in[1];
        FOut = out[0];
        FErr = err[0];
        FInput = Input;
        FWritten = 0;
        fcntl(FIn, F_SETFL, fcntl(FIn, F_GETFL) | O_NONBLOCK);
        if (FInput.isEmpty())
            CloseInput();
        if (FPid < 0) {
            CloseAll();
            return false;
        }
        return true;
    }

    // Feeds the input, reads the output to its end, then reaps the program; its exit
    // code, -1 when it was killed or crashed (Crashed then tells which). A program
    // still running after TimeoutMs is killed; a negative TimeoutMs waits for ever.
    int Wait(int TimeoutMs = -1)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (FIn >= 0 || FOut >= 0 || FErr >= 0) {
            pollfd fds[3] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}, {FIn, POLLOUT, 0}};
            int wait = -1;
            if (TimeoutMs >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now());
                if (left.count() <= 0) {
                    TimedOut = true;
                    kill(-FPid, SIGKILL);
                    CloseAll();
                    break;
                }
                wait = int(left.count());
            }
            if (poll(fds, 3, wait) < 0) {
                if (errno == EINTR)
                    continue;
                CloseAll();
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !fds[i].revents)
                    continue;
                char buffer[65536];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    close(fds[i].fd);
                    (i == 0 ? FOut : FErr) = -1;
                } else {
                    (i == 0 ? Output : Errors).append(buffer, got);
                }
            }
            if (fds[2].fd >= 0 && fds[2].revents) {
                const ssize_t put = write(FIn, FInput.constData() + FWritten,
                                          size_t(FInput.size() - FWritten));
                if (put > 0)
                    FWritten += put;
                if ((put < 0 && errno != EAGAIN && errno != EINTR) || FWritten >= FInput.size())
                    CloseInput();
            }
        }
        int status = 0;
        if (FPid > 0)
            waitpid(FPid, &status, 0);
        FPid = -1;
        Crashed = WIFSIGNALED(status) && !TimedOut;
        return WIFEXITED(status) && !TimedOut ? WEXITSTATUS(status) : -1;
    }

    QByteArray Output;
    QByteArray Errors;
    bool Crashed = false;
    bool TimedOut = false;

private:
    void CloseInput()
    {
        if (FIn >= 0)
            close(FIn);
        FIn = -1;
    }
    void CloseAll()
    {
        CloseInput();
        for (int *fd : {&FOut, &FErr}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }

    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    int FErr = -1;
    QByteArray FInput;
    qsizetype FWritten = 0;
};

inline TProgramRun RunProgram(const QString &Program, const QStringList &Arguments,
                              const QByteArray &Input = {})
{
    TForkedProcess process;
    TProgramRun run;
    if (!process.Start(QStringList{Program} + Arguments, Input)) {
        run.Errors = "cannot start " + Program.toUtf8();
        return run;
    }
    const int code = process.Wait(120000);
    run.Output = process.Output;
    run.Errors = process.Errors;
    if (process.TimedOut) {
        ADD_FAILURE() << Program.toStdString() << " did not finish";
        return run;
    }
    // exec failing in the child shows as exit code 127 with nothing written.
    if (code == 127 && run.Output.isEmpty() && run.Errors.isEmpty()) {
        run.Errors = "cannot start " + Program.toUtf8();
        return run;
    }
    run.Crashed = process.Crashed;
    run.ExitCode = code;
    return run;
}
