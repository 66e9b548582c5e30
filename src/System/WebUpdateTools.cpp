/*
 * Fetches a URL or a local path into a device, a file or a string, block by block, and keeps the
 * caller's counts up to date. GetUrlToStream chooses between the local copy and the HTTP transfer;
 * the file and string variants only wrap their target in a device and go through it. For HTTP,
 * HttpGetToStream sets up a curl handle and blocks in EasyPerform, which calls back into WriteBody
 * and TransferInfo. These share one THttpTransfer on the caller's stack, where a refusal is
 * recorded. The CA file name is the one setting kept between calls, guarded by a mutex.
 */
#include "System/WebUpdateTools.h"

#include "System/Platform/Exception.h"
#include "System/WebUpdateToolsCurl.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>

namespace Jorv::System {

namespace {

QString WebUpdateText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

QMutex &caFileLock()
{
    static QMutex lock;
    return lock;
}

// Hands out the bare reference, so the caller must hold caFileLock for as long as it uses it.
QString &caFile()
{
    static QString file;
    return file;
}

// Returns a copy made under the lock, so a transfer keeps the name it started with even if
// SetDownloadCAFile runs meanwhile.
QString CurrentCAFile()
{
    QMutexLocker locker(&caFileLock());
    return caFile();
}

// What the body callback needs of one transfer.
struct THttpTransfer
{
    CURL *Curl = nullptr;
    QIODevice *Stream = nullptr;
    std::atomic<bool> *Abort = nullptr;
    const TDownloadProgressEvent *OnProgress = nullptr;
    const TDownloadWaitEvent *OnWait = nullptr;
    TDownloadCounts *Counts = nullptr;
    bool RequireLength = false;
    bool HeaderSeen = false;
    // Tells an announced length of 0 from no length at all; Counts->ContentLength is 0 in both
    // cases.
    bool LengthKnown = false;
    bool Refused = false; // status, a missing length, an abort or a write failure
};

// Reads the status and the announced length once the headers are in.
bool TakeHeaders(THttpTransfer &t)
{
    // Runs for each delivery of body data and once more after the transfer; later calls repeat the
    // first verdict, so the counts are not reset halfway.
    if (t.HeaderSeen)
        return !t.Refused;
    t.HeaderSeen = true;
    long status = 0;
    LibCurl().EasyGetinfo(t.Curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0 && (status < 200 || status > 299)) {
        t.Refused = true;
        return false;
    }
    // curl reports -1 when the response names no length.
    curl_off_t length = -1;
    LibCurl().EasyGetinfo(t.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.LengthKnown = length >= 0;
    t.Counts->ContentLength = t.LengthKnown ? qint64(length) : 0;
    t.Counts->Transferred = 0;
    if ((!t.LengthKnown && t.RequireLength) || t.Abort->load()) {
        t.Refused = true;
        return false;
    }
    return true;
}

// curl takes any return value other than the full size as a failure and ends the transfer. A
// delivery of 16384 bytes becomes two writes, 10000 and 6384, with a progress call after each.
size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto &t = *static_cast<THttpTransfer *>(user);
    const size_t total = size * count;
    if (!TakeHeaders(t))
        return CURL_WRITEFUNC_ERROR;
    // The body reaches the stream in blocks of at most HttpBlockSize, each after a look
    // at the abort flag, whatever size the library hands over.
    size_t done = 0;
    while (done < total) {
        if (t.Abort->load()) {
            t.Refused = true;
            return CURL_WRITEFUNC_ERROR;
        }
        const qint64 block = std::min<qint64>(HttpBlockSize, qint64(total - done));
        // A short write is a failure too, and its bytes are not added to Transferred.
        if (t.Stream->write(data + done, block) != block) {
            t.Refused = true;
            return CURL_WRITEFUNC_ERROR;
        }
        done += size_t(block);
        t.Counts->BytesRead = block;
        t.Counts->Transferred += block;
        if (*t.OnProgress)
            (*t.OnProgress)(t.Counts->ContentLength, t.Counts->Transferred);
    }
    return total;
}

// Between blocks: the abort flag also stops a transfer that waits for the server.
int TransferInfo(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto &t = *static_cast<THttpTransfer *>(user);
    if (*t.OnWait)
        (*t.OnWait)();
    // Looked at after OnWait, so a cancel made inside that call takes effect at once. The nonzero
    // return makes EasyPerform fail.
    if (t.Abort->load()) {
        t.Refused = true;
        return 1;
    }
    return 0;
}

struct TCurlDeleter
{
    void operator()(CURL *curl) const { LibCurl().EasyCleanup(curl); }
};

} // namespace

// Only an absolute path counts as local; a relative one such as "files/a.zip" is treated as a URL.
bool IsLocalFileName(const QString &Url)
{
    return Url.startsWith(u'/');
}

bool IsHttpsUrl(const QString &Url)
{
    qsizetype i = 0;
    while (i < Url.size() && Url[i] == u' ')
        ++i;
    return Url.mid(i).toLower().startsWith(QLatin1String("https://"));
}

void SplitUrl(const QString &Url, QString &Host, QString &Path)
{
    QString rest = Url;
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")})
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = rest.mid(scheme.size());
            break;
        }
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
        Host.clear();
        Path = rest;
        return;
    }
    Host = rest.left(slash);
    Path = rest.mid(slash);
}

void SetDownloadCAFile(const QString &FileName)
{
    QMutexLocker locker(&caFileLock());
    caFile() = FileName;
}

bool HttpGetToStream(const QString &Url, bool RequireLength, QIODevice &Stream, std::atomic<bool> &Abort, int Port,
                     TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress,
                     const TDownloadWaitEvent &OnWait)
{
    // Clears a flag raised before the call; only an abort raised from here on stops the transfer.
    Abort = false;
    const TLibCurl &lib = LibCurl();
    std::unique_ptr<CURL, TCurlDeleter> curl(lib.EasyInit());
    if (!curl)
        return false;
    const bool https = IsHttpsUrl(Url);
    const QByteArray url = Url.trimmed().toUtf8();
    const QByteArray caBundle = CurrentCAFile().toLocal8Bit();

    THttpTransfer t;
    t.Curl = curl.get();
    t.Stream = &Stream;
    t.Abort = &Abort;
    t.OnProgress = &OnProgress;
    t.OnWait = &OnWait;
    t.Counts = &Counts;
    t.RequireLength = RequireLength;

    CURL *c = curl.get();
    lib.EasySetopt(c, CURLOPT_URL, url.constData());
    // Only the web: no file, FTP or other handler a URL or a redirect could name, and
    // an HTTPS request never continues in the clear.
    lib.EasySetopt(c, CURLOPT_PROTOCOLS_STR, https ? "https" : "http,https");
    lib.EasySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    lib.EasySetopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib.EasySetopt(c, CURLOPT_MAXREDIRS, 5L);
    if (!https && Port > 0 && Port != 80) {
        // A port written in the URL wins over the one given.
        QString host;
        QString path;
        SplitUrl(Url.trimmed(), host, path);
        if (!host.contains(u':'))
            lib.EasySetopt(c, CURLOPT_PORT, long(Port));
    }
    lib.EasySetopt(c, CURLOPT_USERAGENT, "Mozilla/5.0");
    lib.EasySetopt(c, CURLOPT_HTTPGET, 1L);
    // The first option checks the certificate chain, the second that the certificate was issued
    // for the host asked for; either alone is not enough.
    lib.EasySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.EasySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle.isEmpty()) {
        lib.EasySetopt(c, CURLOPT_CAINFO, caBundle.constData());
        // Without this, a certificate directory built into the library as its default could still
        // vouch for peers beside the chosen file.
        lib.EasySetopt(c, CURLOPT_CAPATH, nullptr);
    }
    // Keeps libcurl from using signals for its timeouts, which would not suit calls from several
    // threads.
    lib.EasySetopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.EasySetopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute has gone.
    lib.EasySetopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.EasySetopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    lib.EasySetopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    lib.EasySetopt(c, CURLOPT_WRITEDATA, &t);
    // Progress reporting is off by default, and TransferInfo would then not be called.
    lib.EasySetopt(c, CURLOPT_NOPROGRESS, 0L);
    lib.EasySetopt(c, CURLOPT_XFERINFOFUNCTION, &TransferInfo);
    lib.EasySetopt(c, CURLOPT_XFERINFODATA, &t);

    const CURLcode result = lib.EasyPerform(c);
    if (result != CURLE_OK || t.Refused)
        return false;
    // An empty body never reaches the callback.
    if (!TakeHeaders(t))
        return false;
    // With a length announced, 4000 bytes of 5000 is a failure, while an empty body announced as 0
    // passes. Without one, curl's own result has to do.
    return !t.LengthKnown || Counts.Transferred == Counts.ContentLength;
}

// A missing file answers false, but one that exists and cannot be opened raises EInOutError. A
// file of 2500000 bytes goes over in blocks of 1000000, 1000000 and 500000.
bool CopyLocalFileToStream(const QString &Path, QIODevice &Stream, std::atomic<bool> &Abort, TDownloadCounts &Counts,
                           const TDownloadProgressEvent &OnProgress)
{
    Abort = false;
    QFile file(Path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(WebUpdateText("Cannot open file \"%1\". %2").arg(Path, file.errorString()));
    Counts.ContentLength = file.size();
    Counts.Transferred = 0;
    QByteArray buffer(int(LocalBlockSize), Qt::Uninitialized);
    for (;;) {
        if (Abort.load())
            return false;
        const qint64 read = file.read(buffer.data(), LocalBlockSize);
        if (read < 0)
            return false;
        // Success rests on reaching the end of the file, not on the size taken at the start.
        if (read == 0)
            return file.atEnd();
        if (Stream.write(buffer.constData(), read) != read)
            return false;
        Counts.BytesRead = read;
        Counts.Transferred += read;
        if (OnProgress)
            OnProgress(Counts.ContentLength, Counts.Transferred);
    }
}

// RequireLength, Port and OnWait have no effect on a local path.
bool GetUrlToStream(const QString &Url, bool RequireLength, QIODevice &Stream, std::atomic<bool> &Abort, int Port,
                    TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress,
                    const TDownloadWaitEvent &OnWait)
{
    if (IsLocalFileName(Url))
        return CopyLocalFileToStream(Url, Stream, Abort, Counts, OnProgress);
    return HttpGetToStream(Url, RequireLength, Stream, Abort, Port, Counts, OnProgress, OnWait);
}

bool GetUrlToFile(const QString &Url, bool RequireLength, const QString &FileName, std::atomic<bool> &Abort, int Port,
                  TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress,
                  const TDownloadWaitEvent &OnWait)
{
    // The target is emptied before the source is looked at, so its former content is lost even
    // when the source turns out to be missing.
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(WebUpdateText("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    const bool done = GetUrlToStream(Url, RequireLength, file, Abort, Port, Counts, OnProgress, OnWait);
    file.close();
    return done;
}

// The body is collected in memory first, and Text is assigned only once the transfer has
// succeeded.
bool GetUrlToString(const QString &Url, bool RequireLength, QString &Text, std::atomic<bool> &Abort, int Port,
                    TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!GetUrlToStream(Url, RequireLength, buffer, Abort, Port, Counts, OnProgress))
        return false;
    Text = QString::fromUtf8(buffer.data());
    return true;
}

bool IsExecutableFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(WebUpdateText("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const QByteArray start = file.read(4);
    // A failed read also yields an empty array, so the error state tells it from a file shorter
    // than four bytes, which is simply not executable.
    if (start.size() < 0 || file.error() != QFileDevice::NoError)
        throw EInOutError(WebUpdateText("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
    // The literal is split because "E" is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    return start == QByteArrayLiteral("\x7f" "ELF");
}

} // namespace Jorv::System
