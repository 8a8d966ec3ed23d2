#pragma once
// A picture in memory: 32-bit pixels, rows top to bottom, no padding.
// Pixel layout 0xAARRGGBB (blue in the lowest byte). Screen captures keep the
// top byte 0 and count as opaque.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    bool empty() const { return width <= 0 || height <= 0; }
    uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Pixels that live elsewhere (an Image, memory shared with the display
// server): rows stride pixels apart. Views of screen captures may carry
// anything in the top byte; readers of opaque pictures ignore it.
struct ImageView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    ImageView() = default;
    ImageView(const uint32_t* p, int w, int h, std::size_t rowStride) : pixels(p), width(w), height(h), stride(rowStride) {}
    // Every Image can be read through a view.
    ImageView(const Image& image)  // NOLINT(google-explicit-constructor)
        : pixels(image.pixels.data()), width(image.width), height(image.height),
          stride(static_cast<std::size_t>(image.width)) {}

    bool empty() const { return width <= 0 || height <= 0 || !pixels; }
    const uint32_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
    uint32_t at(int x, int y) const { return row(y)[x]; }
    // The part at (x, y) of size w x h, which must lie inside this view.
    ImageView Part(int x, int y, int w, int h) const { return {row(y) + x, w, h, stride}; }
};
