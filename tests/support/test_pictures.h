#pragma once
// Pictures for capture tests: a desktop whose every pixel tells where it is,
// and where two pictures first differ.
#include <cstdint>
#include <string>

#include "common/image.h"

namespace testsupport {

// Flat areas, gradients and pixel-level detail, so that an off-by-one
// anywhere shows. Opaque colours as the screen holds them (0x00RRGGBB).
inline Image DesktopPicture(int width, int height) {
    Image p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            if (y < 40) v = 0x2050A0;
            else if ((x / 16 + y / 16) % 2) v = static_cast<uint32_t>((x * 5) & 0xFF) << 16 | static_cast<uint32_t>((y * 3) & 0xFF) << 8 | 0x40;
            else v = static_cast<uint32_t>((x * 131 + y * 71) * 2654435761u) & 0xFFFFFF;
            p.at(x, y) = v;
        }
    return p;
}

// "" when the colours (alpha aside) are equal, else the first difference.
inline std::string FirstDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height)
        return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " vs " + std::to_string(b.width) +
               "x" + std::to_string(b.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if ((a.at(x, y) & 0xFFFFFF) != (b.at(x, y) & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

}  // namespace testsupport
