#include "Common/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

// QtKeychain answers through signals; the callers here need the answer before they go
// on (the settings file is written right after), so each call runs a local event loop
// until its job has finished. A keyring that wants to ask the user for its password
// may never answer without a desktop: after a while the call gives up and counts as
// unavailable, and the job, still running, frees itself when it ends.
//
// The insecure fallback of QtKeychain (a plain settings file) stays off: without a
// Secret Service nothing secret is stored.

namespace Stelvane {

namespace {

constexpr int keychainAnswerTimeoutMs = 30000;

// Runs the job to its end. False when it did not end in time or could not run.
bool RunKeychainJob(QKeychain::Job &job, QString *reason)
{
    if (!QCoreApplication::instance()) {
        if (reason)
            *reason = QStringLiteral("no application object to wait for the Secret Service in");
        return false;
    }
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(keychainAnswerTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished && reason)
        *reason = QStringLiteral("the Secret Service did not answer");
    return finished;
}

QString KeychainReason(const QKeychain::Job &job)
{
    const QString text = job.errorString();
    return text.isEmpty() ? QStringLiteral("keychain error %1").arg(int(job.error())) : text;
}

// The job is owned here while it runs; when it does not end in time it is let go to
// free itself at its end.
template <class TJob>
struct TKeychainJobHolder
{
    explicit TKeychainJobHolder(const QString &service)
        : job(new TJob(service))
    {
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
    }
    ~TKeychainJobHolder()
    {
        if (finished)
            delete job;
        else
            job->setAutoDelete(true);
    }
    TJob *job;
    bool finished = false;
};

} // namespace

TKeychainSecretStore::TKeychainSecretStore(const QString &service)
    : m_service(service)
{}

bool TKeychainSecretStore::WriteSecret(const QString &name, const QString &secret, QString *reason)
{
    TKeychainJobHolder<QKeychain::WritePasswordJob> holder(m_service);
    holder.job->setKey(name);
    holder.job->setTextData(secret);
    holder.finished = RunKeychainJob(*holder.job, reason);
    if (!holder.finished)
        return false;
    if (holder.job->error() != QKeychain::NoError) {
        if (reason)
            *reason = KeychainReason(*holder.job);
        return false;
    }
    return true;
}

TSecretStatus TKeychainSecretStore::ReadSecret(const QString &name, QString &secret, QString *reason)
{
    secret.clear();
    TKeychainJobHolder<QKeychain::ReadPasswordJob> holder(m_service);
    holder.job->setKey(name);
    holder.finished = RunKeychainJob(*holder.job, reason);
    if (!holder.finished)
        return TSecretStatus::Unavailable;
    switch (holder.job->error()) {
    case QKeychain::NoError:
        secret = holder.job->textData();
        return TSecretStatus::Found;
    case QKeychain::EntryNotFound:
        return TSecretStatus::Missing;
    default:
        if (reason)
            *reason = KeychainReason(*holder.job);
        return TSecretStatus::Unavailable;
    }
}

bool TKeychainSecretStore::DeleteSecret(const QString &name, QString *reason)
{
    TKeychainJobHolder<QKeychain::DeletePasswordJob> holder(m_service);
    holder.job->setKey(name);
    holder.finished = RunKeychainJob(*holder.job, reason);
    if (!holder.finished)
        return false;
    const QKeychain::Error error = holder.job->error();
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
        return true;
    if (reason)
        *reason = KeychainReason(*holder.job);
    return false;
}

ISecretStore &SecretStore()
{
    static TKeychainSecretStore store;
    return store;
}

} // namespace Stelvane
