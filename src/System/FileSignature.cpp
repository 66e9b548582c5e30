/*
 * Checks a detached Ed25519 signature with OpenSSL: the PEM key is parsed, the file mapped, and
 * both go to a one-shot verify. Each step that fails returns false, and the deleters free the
 * OpenSSL objects on every way out.
 */
#include "System/FileSignature.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace Jorv::System {

namespace {

struct TBioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct TKeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct TContextDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool VerifyFileSignature(const QString &FileName, const QByteArray &Signature, const QByteArray &PublicKeyPem)
{
    // The BIO reads the caller's bytes in place, so PublicKeyPem must outlive it.
    std::unique_ptr<BIO, TBioDeleter> bio(BIO_new_mem_buf(PublicKeyPem.constData(), int(PublicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, TKeyDeleter> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return false;

    // Ed25519 signs the message whole; the file is mapped rather than read into memory.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file cannot be mapped, so data then points at this byte with size 0, and a
    // signature of the empty message can still verify.
    static const unsigned char empty = 0;
    const unsigned char *data = &empty;
    if (size > 0) {
        data = file.map(0, size);
        if (!data)
            return false;
    }
    std::unique_ptr<EVP_MD_CTX, TContextDeleter> context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(Signature.constData()),
                            size_t(Signature.size()), data, size_t(size))
           == 1;
}

} // namespace Jorv::System
