#pragma once
// The work area of the screen: the part of the desktop that panels and docks
// leave free.
#include <cstdint>

namespace platform {

struct WorkArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// _NET_WORKAREA of the current desktop (_NET_CURRENT_DESKTOP) when the window
// manager publishes it, else the primary screen's available geometry.
WorkArea GetWorkArea();

}  // namespace platform
