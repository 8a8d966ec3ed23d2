#pragma once
// Ownership of wayland-client objects, and waiting for a compositor's answer
// with a time limit.
#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <memory>

namespace platform::wayland {

template <auto Destroy>
struct ProxyDeleter {
    template <class T>
    void operator()(T* p) const {
        if (p) Destroy(p);
    }
};
template <class T, auto Destroy>
using Owned = std::unique_ptr<T, ProxyDeleter<Destroy>>;

using DisplayPtr = Owned<wl_display, &wl_display_disconnect>;

// Reads and dispatches events until done() holds. False when the connection
// breaks or the limit passes first.
bool DispatchUntil(wl_display* display, const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace platform::wayland
