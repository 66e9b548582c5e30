#include "SingleInstance/OneInstance.h"
#include "SingleInstance/OneInstanceMessage.h"

#include "BuildTree.h"
#include "System/Platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace Jorv::SingleInstance;

// Two processes of the helper program in a runtime folder of their own: the first
// stays up as the running copy, the ones after it hand over.
class OneInstanceProcesses : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRuntime.isValid());
        QFile::setPermissions(FRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void TearDown() override
    {
        if (FFirst.state() != QProcess::NotRunning) {
            FFirst.kill();
            FFirst.waitForFinished();
        }
    }

    static QString Helper() { return BuildTreePath("tests/SingleInstance/OneInstanceHelper"); }

    QString SocketPath() const
    {
        return QDir(FRuntime.path()).filePath(QStringLiteral("OneInstanceHelper-%1.socket").arg(getuid()));
    }

    // The first line the running copy prints after those already read.
    QString NextLine(QProcess &process)
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(30000))
                return QStringLiteral("<nothing: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
        }
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

    void StartFirst(QProcess &process)
    {
        process.setProcessEnvironment(FEnvironment);
        process.start(Helper(), {});
        ASSERT_EQ(NextLine(process), QStringLiteral("running copy"));
    }

    // A second start to its end: its exit code, -1 when it crashed or hung.
    int RunSecond(const QStringList &arguments, QString *output = nullptr)
    {
        QProcess second;
        second.setProcessEnvironment(FEnvironment);
        second.start(Helper(), arguments);
        if (!second.waitForFinished(60000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        if (output)
            *output = QString::fromLocal8Bit(second.readAllStandardOutput()).trimmed();
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    QTemporaryDir FRuntime;
    QProcessEnvironment FEnvironment;
    QProcess FFirst;
};

TEST_F(OneInstanceProcesses, SecondStartHandsItsArgumentsOverAndEndsWithCodeZero)
{
    StartFirst(FFirst);
    const QString long400(400, u'x');
    QStringList twelve{long400};
    for (int i = 2; i <= 12; ++i)
        twelve << QStringLiteral("a%1").arg(i);
    EXPECT_EQ(RunSecond(twelve), 0);
    // Ten arguments arrive, the first cut to 300 code units.
    EXPECT_EQ(NextLine(FFirst), QStringLiteral("received 10 300:xxxxxxxxxxxxxxxxxxxx 2:a2 2:a3 2:a4 2:a5 2:a6 "
                                               "2:a7 2:a8 2:a9 3:a10"));
    EXPECT_EQ(RunSecond({}), 0);
    EXPECT_EQ(NextLine(FFirst), QStringLiteral("received 0"));
    EXPECT_EQ(RunSecond({QStringLiteral("quit")}), 0);
    EXPECT_EQ(NextLine(FFirst), QStringLiteral("received 1 4:quit"));
    ASSERT_TRUE(FFirst.waitForFinished(30000));
    EXPECT_EQ(FFirst.exitCode(), 0);
}

TEST_F(OneInstanceProcesses, StartAfterTheRunningCopyWasKilledRunsAsTheRunningCopy)
{
    StartFirst(FFirst);
    ::kill(pid_t(FFirst.processId()), SIGKILL);
    ASSERT_TRUE(FFirst.waitForFinished(30000));
    // The lock and socket files of the killed copy are still there.
    ASSERT_TRUE(QFile::exists(SocketPath()));
    QProcess next;
    StartFirst(next);
    EXPECT_EQ(RunSecond({QStringLiteral("quit")}), 0);
    EXPECT_EQ(NextLine(next), QStringLiteral("received 1 4:quit"));
    EXPECT_TRUE(next.waitForFinished(30000));
}

struct TMalformedCase
{
    const char *Name;
    QByteArray Message;
};

QByteArray withCount(qint32 count)
{
    QByteArray message = EncodeHandOver({QStringLiteral("a.db")}, 1);
    qToLittleEndian<qint32>(count, message.data() + 8);
    return message;
}

QByteArray withUnterminatedSlot()
{
    QByteArray message = EncodeHandOver({QStringLiteral("a.db")}, 1);
    for (int unit = 0; unit <= HandOverMaxArgumentLength; ++unit)
        qToLittleEndian<quint16>(u'z', message.data() + 12 + unit * 2);
    return message;
}

class MalformedHandOver : public OneInstanceProcesses, public testing::WithParamInterface<TMalformedCase>
{};

// A bad message gets no answer and reaches no handler; the running copy goes on
// serving well-formed ones.
TEST_P(MalformedHandOver, IsIgnoredWithoutAnswer)
{
    StartFirst(FFirst);
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    ASSERT_TRUE(socket.waitForConnected(10000));
    socket.write(GetParam().Message);
    ASSERT_TRUE(socket.waitForBytesWritten(10000));
    // The running copy closes the connection without its one-byte answer.
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(10000)) {
    }
    EXPECT_EQ(socket.readAll(), QByteArray());
    EXPECT_NE(socket.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(RunSecond({QStringLiteral("quit")}), 0);
    EXPECT_EQ(NextLine(FFirst), QStringLiteral("received 1 4:quit"));
}

INSTANTIATE_TEST_SUITE_P(
    OneInstance, MalformedHandOver,
    testing::Values(TMalformedCase{"CountEleven", withCount(11)}, TMalformedCase{"CountNegative", withCount(-1)},
                    TMalformedCase{"SlotWithoutZero", withUnterminatedSlot()},
                    TMalformedCase{"TooLong", EncodeHandOver({}, 1) + QByteArray(10, 'x')}),
    [](const testing::TestParamInfo<TMalformedCase> &info) { return std::string(info.param.Name); });

TEST(OneInstanceMessage, DecodesWhatItEncodesWithinTheLimits)
{
    const QStringList arguments{QStringLiteral("/t/ä b.db"), QString(), QString(300, u'y')};
    const QByteArray message = EncodeHandOver(arguments, 42);
    EXPECT_EQ(message.size(), 6032);
    EXPECT_EQ(DecodeHandOver(message), arguments);
    EXPECT_EQ(DecodeHandOver(message.left(6031)), std::nullopt);
}

TEST(OneInstancePeer, OnlyTheSameUserMayHandOver)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(HandOverPeerAllowed(pair[0], getuid()));
    // A peer of another user, as the check sees it when its own user differs.
    EXPECT_FALSE(HandOverPeerAllowed(pair[0], getuid() + 1));
    close(pair[0]);
    close(pair[1]);
    // Not a socket at all.
    EXPECT_FALSE(HandOverPeerAllowed(-1, getuid()));
}

TEST(OneInstanceComponent, OnlyOnePerProcess)
{
    TOneInstance first;
    try {
        TOneInstance second;
        FAIL() << "a second component was made";
    } catch (const Jorv::System::Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Drop only one of these components on your form !"));
    }
    // The first stays the process's one; after it is gone another may be made.
}

} // namespace
