#include "platform/wayland/frame_pixels.h"

#include <algorithm>

namespace platform::wayland {
namespace {

constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

}  // namespace

FramePixelOrder PixelOrderOfShmFormat(uint32_t format) {
    switch (format) {
        case 0:  // WL_SHM_FORMAT_ARGB8888
        case 1:  // WL_SHM_FORMAT_XRGB8888
            return FramePixelOrder::Xrgb;
        case FourCc('A', 'B', '2', '4'):
        case FourCc('X', 'B', '2', '4'):
            return FramePixelOrder::Xbgr;
        default:
            return FramePixelOrder::Unknown;
    }
}

bool CopyFrameInto(const uint8_t* data, std::size_t size, const FrameLayout& frame, int originX, int originY,
                   Image& out) {
    if (frame.order == FramePixelOrder::Unknown || frame.width <= 0 || frame.height <= 0 ||
        frame.stride < static_cast<std::size_t>(frame.width) * 4 ||
        size < frame.stride * static_cast<std::size_t>(frame.height))
        return false;
    const int left = std::max(0, originX), right = std::min(out.width, originX + frame.width);
    const int top = std::max(0, originY), bottom = std::min(out.height, originY + frame.height);
    for (int y = top; y < bottom; ++y) {
        const int row = y - originY;
        const int stored = frame.yInvert ? frame.height - 1 - row : row;
        // Rows need not be 4-byte aligned in the buffer: read them bytewise.
        const uint8_t* src = data + frame.stride * static_cast<std::size_t>(stored) +
                             static_cast<std::size_t>(left - originX) * 4;
        uint32_t* dst = &out.at(left, y);
        for (int x = left; x < right; ++x, src += 4) {
            // Little-endian words: XRGB keeps blue in the first byte, XBGR red.
            const uint32_t first = src[0], second = src[1], third = src[2];
            *dst++ = frame.order == FramePixelOrder::Xrgb ? third << 16 | second << 8 | first
                                                          : first << 16 | second << 8 | third;
        }
    }
    return true;
}

Image UnturnFrame(const Image& frame, int transform) {
    const int turn = transform & 3;
    const bool mirrored = transform & 4;
    const int w = turn % 2 ? frame.height : frame.width, h = turn % 2 ? frame.width : frame.height;
    Image out(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int mx = mirrored ? w - 1 - x : x;
            int fx = mx, fy = y;
            if (turn == 1) fx = y, fy = w - 1 - mx;
            if (turn == 2) fx = w - 1 - mx, fy = h - 1 - y;
            if (turn == 3) fx = h - 1 - y, fy = mx;
            out.at(x, y) = frame.at(fx, fy);
        }
    return out;
}

Image ResizeFrame(const Image& frame, int width, int height) {
    Image out(std::max(width, 0), std::max(height, 0), 0);
    if (frame.empty() || out.empty()) return out;
    // The frame columns [first(i), first(i + 1)) make column i; never none.
    const auto first = [](int i, int from, int to) {
        return static_cast<int>(static_cast<int64_t>(i) * from / to);
    };
    for (int y = 0; y < out.height; ++y) {
        const int y0 = first(y, frame.height, out.height);
        const int y1 = std::max(first(y + 1, frame.height, out.height), y0 + 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = first(x, frame.width, out.width);
            const int x1 = std::max(first(x + 1, frame.width, out.width), x0 + 1);
            uint64_t r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = frame.at(sx, sy);
                    r += p >> 16 & 0xFF;
                    g += p >> 8 & 0xFF;
                    b += p & 0xFF;
                }
            const uint64_t n = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
            out.at(x, y) = static_cast<uint32_t>((r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n);
        }
    }
    return out;
}

}  // namespace platform::wayland
