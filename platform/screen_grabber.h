#pragma once
// Copies of the screen as it is shown: the primary screen's area of the root
// window, other clients' windows included.
#include <algorithm>
#include <memory>
#include <utility>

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

// A copy of the screen. Its pixels (0x??RRGGBB: the top byte means nothing)
// may lie in memory shared with the display server, which is given back when
// the object goes.
class IScreenPicture {
public:
    virtual ~IScreenPicture() = default;
    virtual ImageView Pixels() const = 0;
};

// A picture in the program's own memory.
class ImagePicture final : public IScreenPicture {
public:
    explicit ImagePicture(Image image) : FImage(std::move(image)) {}
    ImageView Pixels() const override { return FImage; }

private:
    Image FImage;
};

class IScreenGrabber {
public:
    virtual ~IScreenGrabber() = default;
    // Pixels of area (root coordinates) into out, 0x00RRGGBB; parts outside
    // the root window come back black. False when the server refuses.
    virtual bool Grab(const ScreenRect& area, Image& out) = 0;
    // The same, kept where the grab put it when the backend can (no copy).
    // Null when the server refuses.
    virtual std::unique_ptr<IScreenPicture> GrabPicture(const ScreenRect& area) {
        Image image;
        if (!Grab(area, image)) return nullptr;
        return std::make_unique<ImagePicture>(std::move(image));
    }
    // Readies memory for a grab of area that comes soon (at the start of the
    // pause before a capture), so that the grab itself only copies pixels.
    virtual void Prepare(const ScreenRect& /*area*/) {}
    // True when grabs go through shared memory.
    virtual bool UsesSharedMemory() const = 0;
};

// Uses MIT-SHM when the server offers it on this connection, plain GetImage
// otherwise. Nothing without an X connection.
std::unique_ptr<IScreenGrabber> CreateScreenGrabber();

}  // namespace platform
