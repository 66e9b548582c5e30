/*
 * Binds the functions of TLibCurl at run time with dlopen and dlsym. LibCurl() hands out one
 * shared table; its first successful call runs Load(), which opens the library, resolves each
 * function and then initialises libcurl globally. A library that will not open or lacks a function
 * raises EInOutError and leaves the table empty.
 */
#include "System/WebUpdateToolsCurl.h"

#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>

#include <mutex>

namespace Jorv::System {

namespace {

// The soname of libcurl's ABI 4, which the headers built against describe.
constexpr const char *libCurlName = "libcurl.so.4";

template <typename Function>
void Resolve(void *library, const char *symbol, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    if (!function)
        throw EInOutError(QCoreApplication::translate("Stelvane", "%1 has no function %2. Install the libcurl4 package.")
                              .arg(QString::fromLatin1(libCurlName), QString::fromLatin1(symbol)));
}

TLibCurl Load()
{
    // RTLD_NOW binds the library's own undefined symbols here, so a broken dependency is reported
    // at loading and not in the middle of a transfer.
    void *library = dlopen(libCurlName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw EInOutError(QCoreApplication::translate("Stelvane", "Downloads need %1, which could not be loaded: %2. "
                                                                  "Install the libcurl4 package.")
                              .arg(QString::fromLatin1(libCurlName), QString::fromLocal8Bit(dlerror())));
    // The library stays loaded for the rest of the run: transfers may be running on
    // several threads.
    TLibCurl curl;
    CURLcode (*globalInit)(long flags) = nullptr;
    Resolve(library, "curl_global_init", globalInit);
    Resolve(library, "curl_easy_init", curl.EasyInit);
    Resolve(library, "curl_easy_cleanup", curl.EasyCleanup);
    Resolve(library, "curl_easy_setopt", curl.EasySetopt);
    Resolve(library, "curl_easy_getinfo", curl.EasyGetinfo);
    Resolve(library, "curl_easy_perform", curl.EasyPerform);
    globalInit(CURL_GLOBAL_DEFAULT);
    return curl;
}

} // namespace

const TLibCurl &LibCurl()
{
    static std::mutex lock;
    static TLibCurl loaded;
    const std::lock_guard guard(lock);
    // EasyInit doubles as the "loaded" mark. When Load() throws, the assignment is not reached, so
    // the pointer stays null and the next call loads again.
    if (!loaded.EasyInit)
        loaded = Load();
    return loaded;
}

} // namespace Jorv::System
