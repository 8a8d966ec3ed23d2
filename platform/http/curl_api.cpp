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

struct Library {
    std::mutex mutex;
    void* handle = nullptr;
    Api api;
    int users = 0;
    bool pinned = false;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

bool Open(Library& l) {
    l.handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) return false;
    Api& api = l.api;
    void* lib = l.handle;
    const bool ok = Resolve(lib, "curl_global_init", api.global_init) &&
                    Resolve(lib, "curl_global_cleanup", api.global_cleanup) &&
                    Resolve(lib, "curl_easy_init", api.easy_init) &&
                    Resolve(lib, "curl_easy_cleanup", api.easy_cleanup) &&
                    Resolve(lib, "curl_easy_reset", api.easy_reset) &&
                    Resolve(lib, "curl_easy_setopt", api.easy_setopt) &&
                    Resolve(lib, "curl_easy_perform", api.easy_perform) &&
                    Resolve(lib, "curl_easy_getinfo", api.easy_getinfo) &&
                    Resolve(lib, "curl_slist_append", api.slist_append) &&
                    Resolve(lib, "curl_slist_free_all", api.slist_free_all) &&
                    Resolve(lib, "curl_easy_strerror", api.easy_strerror);
    if (ok && api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) return true;
    dlclose(l.handle);
    l.handle = nullptr;
    l.api = {};
    return false;
}

}  // namespace

const Api* Acquire() {
    Library& l = TheLibrary();
    std::lock_guard lock(l.mutex);
    if (!l.handle && !Open(l)) return nullptr;
    ++l.users;
    return &l.api;
}

void Release() {
    Library& l = TheLibrary();
    std::lock_guard lock(l.mutex);
    if (--l.users > 0 || l.pinned) return;
    l.api.global_cleanup();
    dlclose(l.handle);
    l.handle = nullptr;
    l.api = {};
}

void Pin() {
    Library& l = TheLibrary();
    std::lock_guard lock(l.mutex);
    l.pinned = true;
}

const Api& Current() { return TheLibrary().api; }

}  // namespace platform::curl
