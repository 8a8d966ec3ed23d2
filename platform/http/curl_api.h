#pragma once
// libcurl, loaded on the first request rather than linked: a tray program
// that is only waiting for Print Screen maps no network code at all.
#include <curl/curl.h>

namespace platform::curl {

struct Api {
    decltype(&::curl_global_init) global_init = nullptr;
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

// The loaded library with curl_global_init done, or nullptr when libcurl
// cannot be loaded (every request then fails as if the network were down).
// Thread-safe; the library stays loaded until the process ends.
const Api* Load();

}  // namespace platform::curl
