#pragma once
// libcurl, loaded while HTTP clients need it rather than linked: a tray
// program that is only waiting for Print Screen maps no network code at all,
// and after an upload the library and what it brought in go again.
#include <curl/curl.h>

namespace platform::curl {

struct Api {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
};

// One more user of the library: the first loads it and runs
// curl_global_init. Null when libcurl cannot be loaded (every request then
// fails as if the network were down); otherwise Release must follow.
// Thread-safe.
const Api* Acquire();

// One user fewer: the last one unloads the library (curl_global_cleanup,
// then dlclose), unless it was pinned.
void Release();

// Keeps the library loaded until the process ends. For a request that ended
// early (aborted, timed out): libcurl may still be finishing a name lookup
// on a thread of its own, which must not lose its code.
void Pin();

// The library while the caller holds a use of it.
const Api& Current();

}  // namespace platform::curl
