#include "platform/http/curl_api.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::curl {
namespace {

template <typename Fn>
bool Resolve(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

const Api* LoadOnce() {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static Api api;
    const bool ok = Resolve(lib, "curl_global_init", api.global_init) &&
                    Resolve(lib, "curl_easy_init", api.easy_init) &&
                    Resolve(lib, "curl_easy_cleanup", api.easy_cleanup) &&
                    Resolve(lib, "curl_easy_reset", api.easy_reset) &&
                    Resolve(lib, "curl_easy_setopt", api.easy_setopt) &&
                    Resolve(lib, "curl_easy_perform", api.easy_perform) &&
                    Resolve(lib, "curl_easy_getinfo", api.easy_getinfo) &&
                    Resolve(lib, "curl_slist_append", api.slist_append) &&
                    Resolve(lib, "curl_slist_free_all", api.slist_free_all) &&
                    Resolve(lib, "curl_easy_strerror", api.easy_strerror);
    if (!ok || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &api;
}

}  // namespace

const Api* Load() {
    static std::once_flag once;
    static const Api* api = nullptr;
    std::call_once(once, [] { api = LoadOnce(); });
    return api;
}

}  // namespace platform::curl
