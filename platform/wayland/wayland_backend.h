#pragma once
// Wayland desktops: windows, the overlay and the clipboard as X11 clients of
// XWayland (exact positions and per-pixel alpha on every compositor); the
// screen, the active window, the keys and the tray through the compositor's
// and the desktop's own services.
#include <memory>

#include "platform/backend.h"

namespace platform::wayland {

std::unique_ptr<IBackend> CreateWaylandBackend();

// True in a Wayland session: WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland.
bool IsWaylandSession();

}  // namespace platform::wayland
