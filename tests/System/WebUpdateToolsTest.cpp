// The downloads against a real HTTPS server on 127.0.0.1 (Python's http.server with a
// certificate made by openssl), the digest against md5sum, the signature check against
// signatures made by openssl pkeyutl.

#include "System/FileSignature.h"
#include "System/MD5.h"
#include "System/Platform/Exception.h"
#include "System/WebUpdateTools.h"

#include "HttpsTestServer.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Jorv::System;

QByteArray RandomBytes(int size, quint32 seed)
{
    // The same seed gives the same bytes on each call, so a test can build the expected content
    // again instead of storing it.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The server for every test of the suite, with the files the cases ask for.
class DownloadServer : public testing::Test
{
protected:
    // Runs once per suite, not per test. ServerResponses is a suite of its own that inherits this,
    // so it starts a server again. The CA file is set last because the certificate comes from the
    // running server.
    static void SetUpTestSuite()
    {
        Server = new THttpsTestServer;
        ASSERT_TRUE(Server->Running()) << "the test HTTPS server did not start";
        Server->Put(QStringLiteral("empty.bin"), {});
        Server->Put(QStringLiteral("big.bin"), Body());
        SetDownloadCAFile(Server->CertFile());
    }
    // Takes back the CA setting, which outlives the suite, and clears the pointer for the next
    // suite that shares it.
    static void TearDownTestSuite()
    {
        SetDownloadCAFile({});
        delete Server;
        Server = nullptr;
    }
    // Larger than two HTTP blocks and not a multiple of one.
    static QByteArray Body() { return RandomBytes(25123, 7); }

    static THttpsTestServer *Server;
};

THttpsTestServer *DownloadServer::Server = nullptr;

struct TServerCase
{
    const char *Name;
    const char *Path;
    bool RequireLength;
    bool Succeeds;
    bool WholeBody; // else nothing may reach the stream
};

class ServerResponses : public DownloadServer, public testing::WithParamInterface<TServerCase>
{};

TEST_P(ServerResponses, SucceedOnlyWithA2xxStatusAndTheWholeBody)
{
    const TServerCase &c = GetParam();
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    // Starting with true shows that a flag left over from an earlier download does not stop a new
    // one.
    std::atomic<bool> abort = true; // the call clears it
    TDownloadCounts counts;
    int progressCalls = 0;
    const bool result = GetUrlToStream(Server->Url(QString::fromLatin1(c.Path)), c.RequireLength, stream, abort, 80,
                                       counts, [&](qint64, qint64) { ++progressCalls; });
    EXPECT_EQ(result, c.Succeeds);
    const QString path = QString::fromLatin1(c.Path);
    if (c.WholeBody) {
        const QByteArray expected = path.endsWith(QLatin1String("empty.bin")) ? QByteArray() : Body();
        EXPECT_EQ(stream.data(), expected);
        EXPECT_EQ(counts.Transferred, expected.size());
    } else if (!path.contains(QLatin1String("/short/"))) {
        // A refused answer must leave the stream untouched and report no progress. The /short/
        // case is exempt, since part of its body may have arrived before the loss shows.
        EXPECT_TRUE(stream.data().isEmpty());
        EXPECT_EQ(progressCalls, 0);
    }
}

// The chunked file is asked for twice with only RequireLength changed: a chunked answer carries no
// Content-Length, so that flag alone decides between success and refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerResponses,
    testing::Values(TServerCase {"NotFound", "/missing.bin", false, false, false},
                    TServerCase {"ServerError", "/status/500", false, false, false},
                    TServerCase {"EmptyWithLengthZero", "/empty.bin", true, true, true},
                    TServerCase {"WholeFileWithLength", "/big.bin", true, true, true},
                    TServerCase {"ChunkedWhenLengthNotRequired", "/chunked/big.bin", false, true, true},
                    TServerCase {"ChunkedWhenLengthRequired", "/chunked/big.bin", true, false, false},
                    TServerCase {"BodyCutShort", "/short/big.bin", false, false, false}),
    [](const testing::TestParamInfo<TServerCase> &info) { return std::string(info.param.Name); });

TEST_F(DownloadServer, AnnouncedLengthAndProgressFollowTheBlocks)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    std::atomic<bool> abort = false;
    TDownloadCounts counts;
    std::vector<std::pair<qint64, qint64>> progress;
    ASSERT_TRUE(HttpGetToStream(Server->Url(QStringLiteral("/big.bin")), true, stream, abort, 0, counts,
                                [&](qint64 total, qint64 done) { progress.emplace_back(total, done); }));
    EXPECT_EQ(counts.ContentLength, Body().size());
    // Has to be an ASSERT, because back() below is undefined on an empty vector.
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].first, Body().size());
        // The first report has no predecessor. Each later one may add at most one block, so
        // progress cannot jump from the start to the end.
        if (i > 0) {
            EXPECT_LE(progress[i].second - progress[i - 1].second, HttpBlockSize);
        }
    }
    EXPECT_EQ(progress.back().second, Body().size());
}

TEST_F(DownloadServer, AbortAfterTheFirstBlockKeepsExactlyOneBlock)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    std::atomic<bool> abort = false;
    TDownloadCounts counts;
    // The callback raises the flag at the first report. The body is longer than two blocks, so a
    // transfer that checked the flag late would leave more than one block in the stream.
    EXPECT_FALSE(GetUrlToStream(Server->Url(QStringLiteral("/big.bin")), false, stream, abort, 80, counts,
                                [&](qint64, qint64) { abort = true; }));
    EXPECT_EQ(stream.data(), Body().left(int(HttpBlockSize)));
}

TEST_F(DownloadServer, AbortReachesATransferThatWaitsForTheServer)
{
    // The server sends one block and then holds the rest back until told, which this
    // test never does: only the abort flag can end the wait.
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    std::atomic<bool> abort = false;
    TDownloadCounts counts;
    int waits = 0;
    // No progress callback is given here; the last argument is the one called while the transfer
    // waits.
    EXPECT_FALSE(GetUrlToStream(Server->Url(QStringLiteral("/hold/big.bin")), true, stream, abort, 80, counts, {},
                                [&] {
                                    ++waits;
                                    // Waits before any data arrive leave the flag alone. Aborting
                                    // in one of them would end the transfer with an empty stream,
                                    // and the check for exactly one block would fail.
                                    if (counts.Transferred > 0)
                                        abort = true;
                                }));
    EXPECT_GT(waits, 0);
    EXPECT_EQ(stream.data(), Body().left(int(HttpBlockSize)));
}

TEST_F(DownloadServer, ACertificateNoTrustedAuthoritySignedFails)
{
    // Without the CA file the server's certificate leads to no authority the client accepts, so
    // the connection has to fail during the handshake.
    SetDownloadCAFile({});
    // The server is shared by the suite and other tests ask for the same path, so only the
    // difference from this count means anything.
    const qsizetype asked = Server->Requests().count(QStringLiteral("/big.bin"));
    QString text = QStringLiteral("kept");
    std::atomic<bool> abort = false;
    TDownloadCounts counts;
    const bool result = GetUrlToString(Server->Url(QStringLiteral("/big.bin")), false, text, abort, 80, counts);
    // Restored before the checks, because the other tests of the suite need the setting.
    SetDownloadCAFile(Server->CertFile());
    EXPECT_FALSE(result);
    // A failed download leaves the caller's string as it was.
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(Server->Requests().count(QStringLiteral("/big.bin")), asked) << "no request may pass an untrusted peer";
}

TEST_F(DownloadServer, AFileDownloadReplacesWhatWasThere)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("package"));
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the 25123 bytes that replace it: if the old file were overwritten without being
    // cut, 34877 bytes of x would remain at its end and the comparison would fail.
    old.write(QByteArray(60000, 'x'));
    old.close();
    std::atomic<bool> abort = false;
    TDownloadCounts counts;
    ASSERT_TRUE(GetUrlToFile(Server->Url(QStringLiteral("/big.bin")), true, name, abort, 80, counts));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Body());
}

TEST(LocalDownloads, AbortAfterTheFirstBlockKeepsExactlyOneBlock)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("source"));
    // Two full blocks and 17 bytes more, so the complete copy has to handle a partial last block
    // and the aborted one has something left to skip.
    const QByteArray body = RandomBytes(int(LocalBlockSize * 2 + 17), 3);
    QFile source(name);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(body);
    source.close();

    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    std::atomic<bool> abort = false;
    TDownloadCounts counts;
    // A plain file name goes through the same function as a URL, and the file's size takes the
    // place of the announced length.
    ASSERT_TRUE(GetUrlToStream(name, true, whole, abort, 80, counts));
    EXPECT_EQ(whole.data(), body);
    EXPECT_EQ(counts.ContentLength, body.size());

    QBuffer cut;
    cut.open(QIODevice::WriteOnly);
    EXPECT_FALSE(GetUrlToStream(name, true, cut, abort, 80, counts, [&](qint64, qint64) { abort = true; }));
    EXPECT_EQ(cut.data(), body.left(int(LocalBlockSize)));

    // A missing local file is reported by the result, not by an exception. The flag is still true
    // from the call before, which does not matter as each call clears it.
    EXPECT_FALSE(GetUrlToStream(folder.filePath(QStringLiteral("missing")), false, cut, abort, 80, counts));
}

TEST(UrlParts, SchemeInAnyCaseAndTheSplitAtTheFirstSlash)
{
    // Leading blanks and upper case must not hide the scheme.
    EXPECT_TRUE(IsHttpsUrl(QStringLiteral("  HTTPS://Host/x")));
    EXPECT_FALSE(IsHttpsUrl(QStringLiteral("http://host/x")));
    EXPECT_TRUE(IsLocalFileName(QStringLiteral("/srv/v6/version.txt")));
    EXPECT_FALSE(IsLocalFileName(QStringLiteral("https://host/v6/version.txt")));
    QString host;
    QString path;
    // The port stays with the host, and both parts keep their case.
    SplitUrl(QStringLiteral("HTTPS://Download.Example:8443/v6/Setup.AppImage"), host, path);
    EXPECT_EQ(host, QStringLiteral("Download.Example:8443"));
    EXPECT_EQ(path, QStringLiteral("/v6/Setup.AppImage"));
    // With no slash after the host there is nothing to split at. The host comes back empty and
    // does not keep the value of the previous call.
    SplitUrl(QStringLiteral("http://hostonly"), host, path);
    EXPECT_EQ(host, QString());
}

// ---- digest and executable check

QString Md5sumUpper(const QString &file)
{
    // The second "sh" becomes $0 of the script and the file becomes $1. Passed this way and
    // quoted, a name with blanks or shell characters stays one argument.
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("md5sum \"$1\" | cut -d' ' -f1 | tr a-f A-F"),
                                       QStringLiteral("sh"), file});
    shell.waitForFinished(30000);
    return QString::fromLatin1(shell.readAllStandardOutput().trimmed());
}

class FileDigest : public testing::TestWithParam<int>
{};

TEST_P(FileDigest, EqualsMd5sumInUpperCase)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("data"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RandomBytes(GetParam(), quint32(GetParam())));
    file.close();
    const QString expected = Md5sumUpper(name);
    // An MD5 digest is 16 bytes, so 32 hex digits. This stops the test when md5sum could not run
    // and the expected text is empty.
    ASSERT_EQ(expected.size(), 32);
    EXPECT_EQ(FileMD5(name), expected);
}

// Empty, one byte, one block exactly, a block and one, several blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, FileDigest, testing::Values(0, 1, 65536, 65537, 300001));

TEST(FileDigestErrors, AMissingFileRaises)
{
    // Both functions raise for a file they cannot open, so a missing file is not mistaken for one
    // that is merely not executable.
    EXPECT_THROW(FileMD5(QStringLiteral("/nonexistent/file")), EInOutError);
    EXPECT_THROW(IsExecutableFile(QStringLiteral("/nonexistent/file")), EInOutError);
}

struct TMagicCase
{
    const char *Name;
    // A byte array and not a C string, since some of the cases contain zero bytes.
    QByteArray Start;
    bool Executable;
};

class ExecutableMagic : public testing::TestWithParam<TMagicCase>
{};

TEST_P(ExecutableMagic, OnlyTheElfMagicCounts)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("file"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().Start);
    file.close();
    EXPECT_EQ(IsExecutableFile(name), GetParam().Executable);
}

// The explicit length 4 keeps the final zero byte, where the array would otherwise end at 3 bytes.
// "\x7f" stands apart from "EL" because E is a hex digit and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(Cases, ExecutableMagic,
                         testing::Values(TMagicCase {"Empty", {}, false},
                                         TMagicCase {"MagicCutShort", QByteArray("\x7f" "EL"), false},
                                         TMagicCase {"WindowsProgram", QByteArray("MZ\x90\x00", 4), false},
                                         TMagicCase {"Elf", QByteArray("\x7f" "ELF\x02\x01\x01"), true},
                                         TMagicCase {"GzipArchive", QByteArray("\x1f\x8b\x08\x00", 4), false}),
                         [](const testing::TestParamInfo<TMagicCase> &info) { return std::string(info.param.Name); });

TEST(ExecutableMagicOfARealProgram, IsFound)
{
    // On Linux this link leads to the running test program, which is an ELF file.
    EXPECT_TRUE(IsExecutableFile(QStringLiteral("/proc/self/exe")));
}

// ---- signature

bool RunOpenssl(const QStringList &arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // False also when openssl could not be started or takes longer than 60 seconds. The exit code
    // means something only after a normal exit, so that is checked first.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    // An unreadable file gives an empty array, which then shows up as a failed verification in the
    // test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PackageSignature : public testing::Test
{
protected:
    // Makes two Ed25519 key pairs, then the package, then its signature under the first key. The
    // second pair only serves as a valid key that did not sign.
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        for (const QString &key : {Key, OtherKey}) {
            ASSERT_TRUE(RunOpenssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                                    QStringLiteral("-out"), Path(key)}));
            ASSERT_TRUE(RunOpenssl({QStringLiteral("pkey"), QStringLiteral("-in"), Path(key), QStringLiteral("-pubout"),
                                    QStringLiteral("-out"), Path(key + QStringLiteral(".pub"))}));
        }
        QFile package(Path(Package));
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        package.write(RandomBytes(150000, 11));
        package.close();
        // The package is closed by now, so its buffered bytes are on disk before openssl reads
        // them. With -rawin the input is taken as the message itself and not as a finished digest.
        ASSERT_TRUE(RunOpenssl({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), Path(Key),
                                QStringLiteral("-rawin"), QStringLiteral("-in"), Path(Package), QStringLiteral("-out"),
                                Path(Package + QStringLiteral(".sig"))}));
    }

    QString Path(const QString &name) const { return Folder.filePath(name); }
    QByteArray Signature() const { return ReadAll(Path(Package + QStringLiteral(".sig"))); }
    QByteArray PublicKey(const QString &key) const { return ReadAll(Path(key + QStringLiteral(".pub"))); }

    // Removes the keys, the package and the signature when the fixture is destroyed.
    QTemporaryDir Folder;
    const QString Key = QStringLiteral("publisher.pem");
    const QString OtherKey = QStringLiteral("other.pem");
    const QString Package = QStringLiteral("StelvaneOrlSetup64.AppImage");
};

TEST_F(PackageSignature, VerifiesOnlyTheSignedBytesUnderThePublishersKey)
{
    EXPECT_TRUE(VerifyFileSignature(Path(Package), Signature(), PublicKey(Key)));
    EXPECT_FALSE(VerifyFileSignature(Path(Package), Signature(), PublicKey(OtherKey)));
    // An Ed25519 signature has 64 bytes, so this one has the right length and must fail on its
    // content.
    EXPECT_FALSE(VerifyFileSignature(Path(Package), QByteArray(64, '\0'), PublicKey(Key)));
    // Text that cannot be parsed as a key gives false, not an exception.
    EXPECT_FALSE(VerifyFileSignature(Path(Package), Signature(), QByteArrayLiteral("not a key")));

    QFile package(Path(Package));
    // ReadWrite keeps the existing content, which WriteOnly alone would discard.
    ASSERT_TRUE(package.open(QIODevice::ReadWrite));
    package.seek(75000);
    // Flips the lowest bit of one byte in the middle of the 150000. The XOR changes the byte
    // whatever its value, and the second seek is needed because reading moved the position on.
    char byte = 0;
    package.getChar(&byte);
    package.seek(75000);
    package.putChar(char(byte ^ 0x01));
    package.close();
    // Same signature and key as in the first check, so the changed bit alone causes the refusal.
    EXPECT_FALSE(VerifyFileSignature(Path(Package), Signature(), PublicKey(Key)));
}

} // namespace
