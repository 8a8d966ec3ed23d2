#pragma once
// Copying a compositor's frame (one output's pixels in a shared-memory
// buffer) into a picture of the screen.
#include <cstddef>
#include <cstdint>

#include "common/image.h"

namespace platform::wayland {

// The wl_shm pixel layouts of 32-bit frames this program reads.
enum class FramePixelOrder { Unknown, Xrgb, Xbgr };

// wl_shm.format codes (0 and 1 are ARGB/XRGB, the rest DRM fourcc codes).
FramePixelOrder PixelOrderOfShmFormat(uint32_t format);

struct FrameLayout {
    int width = 0, height = 0;  // pixels
    std::size_t stride = 0;     // bytes from one row to the next
    FramePixelOrder order = FramePixelOrder::Unknown;
    bool yInvert = false;       // the rows are stored bottom to top
};

// Puts the frame into out with the frame's top-left pixel at (originX,
// originY) of out, as 0x00RRGGBB; the parts outside out are dropped. False
// (out untouched) for a layout that cannot be read.
bool CopyFrameInto(const uint8_t* data, std::size_t size, const FrameLayout& frame, int originX, int originY,
                   Image& out);

// A turned or mirrored output's frame holds the picture as the output shows
// it; the same frame turned back into layout orientation (transform is the
// output's wl_output transform, 0 to 7).
Image UnturnFrame(const Image& frame, int transform);

// A scaled output's frame holds device pixels; the screen picture holds
// layout pixels. The frame resized to width x height, each pixel the mean of
// the frame pixels it covers (an identity for the same size).
Image ResizeFrame(const Image& frame, int width, int height);

}  // namespace platform::wayland
