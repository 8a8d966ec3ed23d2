#pragma once
// Copies of the screen as it is shown: the primary screen's area of the root
// window, other clients' windows included.
#include <algorithm>
#include <memory>

#include "common/image.h"

namespace platform {

// A rectangle in pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
};

// The common part of two rectangles; empty when they do not overlap.
inline ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
    const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const int r = std::min(a.x + a.width, b.x + b.width), btm = std::min(a.y + a.height, b.y + b.height);
    if (r <= l || btm <= t) return {};
    return {l, t, r - l, btm - t};
}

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
