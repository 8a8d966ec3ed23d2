#pragma once
// Copies of the screen as it is shown: the primary screen's area of the root
// window, other clients' windows included.
#include <memory>

#include "common/image.h"

namespace platform {

// A rectangle in pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
};

// The primary output's area in root-window coordinates (RandR); the whole
// root window when the server names no primary output. Empty without X.
ScreenRect PrimaryScreenRect();

class IScreenGrabber {
public:
    virtual ~IScreenGrabber() = default;
    // Pixels of area (root coordinates) into out, 0x00RRGGBB; parts outside
    // the root window come back black. False when the server refuses.
    virtual bool Grab(const ScreenRect& area, Image& out) = 0;
    // True when grabs go through shared memory.
    virtual bool UsesSharedMemory() const = 0;
};

// Uses MIT-SHM when the server offers it on this connection, plain GetImage
// otherwise. Nothing without an X connection.
std::unique_ptr<IScreenGrabber> CreateScreenGrabber();

}  // namespace platform
