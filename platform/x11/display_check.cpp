// Whether the X server can be reached, asked with a connection of our own
// before Qt opens one: Qt aborts the process when it cannot.
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/x11/x11_parts.h"

namespace platform::x11 {

std::string DisplayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no display: set DISPLAY or WAYLAND_DISPLAY";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(c) != 0;
    xcb_disconnect(c);
    if (!failed) return {};
    return std::string("cannot open the display \"") + display + "\"; set DISPLAY or WAYLAND_DISPLAY";
}

}  // namespace platform::x11
