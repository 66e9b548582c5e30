#pragma once

#include <QString>

namespace Stelvane {

enum class TSecretStatus {
    Found,
    // The store answered and holds nothing under the name.
    Missing,
    // No store answered (no session bus, no Secret Service, a locked keyring).
    Unavailable,
};

// Secrets kept outside the program's files, each under a name the caller chooses.
// Reasons name what failed, never the secret.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;

    // Stores the secret under the name, replacing what was stored there.
    virtual bool WriteSecret(const QString &name, const QString &secret, QString *reason = nullptr) = 0;
    virtual TSecretStatus ReadSecret(const QString &name, QString &secret, QString *reason = nullptr) = 0;
    // True also when nothing was stored under the name.
    virtual bool DeleteSecret(const QString &name, QString *reason = nullptr) = 0;
};

// The desktop's Secret Service through QtKeychain, the entries under one service name.
// Main thread, with an application object: each call waits for the service's answer.
class TKeychainSecretStore : public ISecretStore
{
public:
    explicit TKeychainSecretStore(const QString &service = QStringLiteral("Stelvane"));

    bool WriteSecret(const QString &name, const QString &secret, QString *reason = nullptr) override;
    TSecretStatus ReadSecret(const QString &name, QString &secret, QString *reason = nullptr) override;
    bool DeleteSecret(const QString &name, QString *reason = nullptr) override;

private:
    QString m_service;
};

// The store of the process: the Secret Service one.
ISecretStore &SecretStore();

} // namespace Stelvane
