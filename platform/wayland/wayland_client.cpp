#include "platform/wayland/wayland_client.h"

#include <poll.h>

#include <cerrno>

namespace platform::wayland {

bool DispatchUntil(wl_display* display, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (wl_display_dispatch_pending(display) < 0) return false;
        if (done()) return true;
        if (wl_display_prepare_read(display) != 0) continue;  // events arrived meanwhile
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR) continue;  // a signal; the time limit still holds
            return false;
        }
        if (wl_display_read_events(display) < 0) return false;
    }
}

}  // namespace platform::wayland
