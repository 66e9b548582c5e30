#pragma once

// Whether a downloaded file comes from its publisher: a detached Ed25519 signature of
// the whole file, checked against the publisher's public key.

#include <QByteArray>
#include <QString>

namespace Jorv::System {

// True only when Signature is a valid Ed25519 signature of the file's bytes under the
// public key given in PEM form. A file that cannot be read, a malformed key or a key of
// another kind all answer false.
bool VerifyFileSignature(const QString &FileName, const QByteArray &Signature, const QByteArray &PublicKeyPem);

} // namespace Jorv::System
