#pragma once
// Test pictures for the PNG writer.
#include <cstdint>
#include <random>

#include "common/image.h"

namespace pngtest {

// A picture with what screens have: flat areas, repeated rows, sharp edges
// and noise.
inline Image ScreenLike(int w, int h, uint32_t seed) {
    Image img(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            if (y < h / 4) p = 0x203040;
            else if ((x / 7 + y / 5) % 3 == 0) p = 0xF0F0F0;
            else if (x > w / 2) p = rng() & 0xFFFFFF;
            else p = static_cast<uint32_t>((x * 3) & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 | 0x80;
            img.at(x, y) = p;
        }
    return img;
}

}  // namespace pngtest
