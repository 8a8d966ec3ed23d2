#pragma once
// The window the user works in, as the window manager names it.
#include <optional>

#include "platform/screen_grabber.h"

namespace platform {

// The outer frame of _NET_ACTIVE_WINDOW in root coordinates: the client
// window with its border and the decorations of _NET_FRAME_EXTENTS. Nothing
// when no window is active (or the named window is gone).
std::optional<ScreenRect> ActiveWindowFrame();

}  // namespace platform
