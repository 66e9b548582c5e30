#pragma once

// A real HTTPS server for the tests of the downloads: Python's http.server with ssl
// (tests/helpers/https_test_server.py, copied into the build tree) on 127.0.0.1 at a
// free port, with a certificate that openssl req makes for 127.0.0.1 in a temporary
// folder. It serves the files below Root(); the script names the path prefixes that
// send a file chunked, cut short or held back. Stopped when the object goes.

#include "BuildTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class THttpsTestServer
{
public:
    THttpsTestServer()
    {
        if (!FFolder.isValid() || !QDir().mkpath(Root()))
            return;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), FFolder.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                       CertFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return;
        FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FServer.start(QStringLiteral("/usr/bin/python3"),
                      {BuildTreePath("tests/https_test_server.py"), Root(), CertFile(),
                       FFolder.filePath(QStringLiteral("key.pem")), RequestLogFile()});
        if (!FServer.waitForStarted(30000))
            return;
        while (!FServer.canReadLine() && FServer.waitForReadyRead(30000)) {
        }
        const QByteArray line = FServer.readLine().trimmed();
        if (line.startsWith("port "))
            FPort = line.mid(5).toInt();
    }

    ~THttpsTestServer()
    {
        if (FServer.state() != QProcess::NotRunning) {
            FServer.kill();
            FServer.waitForFinished(30000);
        }
    }

    THttpsTestServer(const THttpsTestServer &) = delete;
    THttpsTestServer &operator=(const THttpsTestServer &) = delete;

    bool Running() const { return FPort > 0; }
    int Port() const { return FPort; }
    // The folder the server serves; files put there are served at once.
    QString Root() const { return FFolder.filePath(QStringLiteral("root")); }
    // The server's certificate, which also serves as the CA that vouches for it.
    QString CertFile() const { return FFolder.filePath(QStringLiteral("cert.pem")); }
    QString RequestLogFile() const { return FFolder.filePath(QStringLiteral("requests.log")); }
    QString Url(const QString &Path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(FPort).arg(Path); }

    // The paths asked for so far, in order.
    QStringList Requests() const
    {
        QFile log(RequestLogFile());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    bool Put(const QString &Path, const QByteArray &Body) const
    {
        const QString name = Root() + u'/' + Path;
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile file(name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Body) == Body.size();
    }

private:
    QTemporaryDir FFolder;
    QProcess FServer;
    int FPort = 0;
};
