#pragma once

// The libcurl calls of the web update tools, through a library loaded when the first
// transfer starts. Linked in, libcurl and what it needs (TLS, LDAP, Kerberos, SSH and
// more: some 17 libraries) would be loaded and bound at every start of the program,
// for downloads that most runs never make.

#include <curl/curl.h>

namespace Jorv::System {

struct TLibCurl
{
    CURL *(*EasyInit)() = nullptr;
    void (*EasyCleanup)(CURL *curl) = nullptr;
    CURLcode (*EasySetopt)(CURL *curl, CURLoption option, ...) = nullptr;
    CURLcode (*EasyGetinfo)(CURL *curl, CURLINFO info, ...) = nullptr;
    CURLcode (*EasyPerform)(CURL *curl) = nullptr;
};

// The library, loaded and globally initialised once, from any thread. EInOutError,
// naming the library and the loader's reason, when it cannot be loaded; a later call
// tries again.
const TLibCurl &LibCurl();

} // namespace Jorv::System
