#pragma once

// Fetching the update server's files: a GET of a URL into a stream, a file or a text,
// in blocks, with an abort flag the caller owns and progress after each block. A source
// that is a local path (it begins with "/") is copied instead, so that the same calls
// work against a folder. Plain routines without state: any thread may call them.
//
// A transfer succeeds only when the server answered with a 2xx status and the whole body
// arrived: when the response names its length, exactly that many bytes. RequireLength
// decides only whether a response without a length is read at all.
//
// HTTPS peers are verified against the system's certificate store, or against the one
// CA file set by SetDownloadCAFile (the program's tests point it at their own server's
// certificate). Only http and https are spoken, also across redirects.
//
// Its parts:
//   WebUpdateTools.cpp      the transfers and the local copies;
//   WebUpdateToolsCurl.h    libcurl, loaded when the first transfer starts.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class QIODevice;

namespace Jorv::System {

using TDownloadProgressEvent = std::function<void(qint64 Total, qint64 Downloaded)>;
// Called while an HTTP transfer waits for the server (about once a second when nothing
// arrives), so that a window can stay alive and its Cancel reach the abort flag.
using TDownloadWaitEvent = std::function<void()>;

// What a transfer reports back besides its result.
struct TDownloadCounts
{
    qint64 ContentLength = 0; // the announced length (the file size for a path), 0 when none
    qint64 BytesRead = 0;     // size of the last block
    qint64 Transferred = 0;   // bytes written to the target so far
};

bool IsLocalFileName(const QString &Url);
bool IsHttpsUrl(const QString &Url);
// Drops a leading "https://" or "http://" (any letter case); Host is the text before
// the first "/", Path the rest from that "/" on.
void SplitUrl(const QString &Url, QString &Host, QString &Path);

// The CA bundle HTTPS peers are checked against instead of the system's; empty puts
// the system's back.
void SetDownloadCAFile(const QString &FileName);

// Port is used for an "http://" URL that names none (0 means 80).
bool HttpGetToStream(const QString &Url, bool RequireLength, QIODevice &Stream, std::atomic<bool> &Abort, int Port,
                     TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress = {},
                     const TDownloadWaitEvent &OnWait = {});
bool CopyLocalFileToStream(const QString &Path, QIODevice &Stream, std::atomic<bool> &Abort, TDownloadCounts &Counts,
                           const TDownloadProgressEvent &OnProgress = {});
bool GetUrlToStream(const QString &Url, bool RequireLength, QIODevice &Stream, std::atomic<bool> &Abort, int Port,
                    TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress = {},
                    const TDownloadWaitEvent &OnWait = {});
// Creates FileName (an existing file is emptied) and fills it; the file stays, maybe
// incomplete, when the answer is false. Raises EInOutError when it cannot be created.
bool GetUrlToFile(const QString &Url, bool RequireLength, const QString &FileName, std::atomic<bool> &Abort, int Port,
                  TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress = {},
                  const TDownloadWaitEvent &OnWait = {});
// On success Text is the body read as UTF-8; on failure it is left as it was.
bool GetUrlToString(const QString &Url, bool RequireLength, QString &Text, std::atomic<bool> &Abort, int Port,
                    TDownloadCounts &Counts, const TDownloadProgressEvent &OnProgress = {});

// Whether the file starts with the ELF magic, as a program of this platform does.
// Raises EInOutError when the file cannot be read.
bool IsExecutableFile(const QString &FileName);

// Block sizes: HTTP bodies reach the stream in blocks of at most HttpBlockSize, local
// files in blocks of at most LocalBlockSize.
inline constexpr qint64 HttpBlockSize = 10000;
inline constexpr qint64 LocalBlockSize = 1000000;

} // namespace Jorv::System
