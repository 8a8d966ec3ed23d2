#pragma once
// The pictures behind the files of this folder: make_codec_fixtures (Linux)
// writes them with libpng, libjpeg and our PNG writer, and the codec tests of
// every system read the files back against these.
#include <cstdint>

#include "common/image.h"

namespace codecfixtures {

// Eight colour bars over a smooth gradient: hard edges and flat areas, as
// screens have.
inline Image Bars() {
    static const uint32_t kBars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                      0xFF00FF, 0xFF0000, 0x0000FF, 0x101010};
    Image img(96, 48);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.at(x, y) = y < 24 ? 0xFF000000u | kBars[x / 12]
                                  : 0xFF000000u | uint32_t(x * 255 / 95) << 16 | uint32_t(y * 5) << 8 | 0x60;
    return img;
}

// A skin picture: colour with alpha from clear to opaque, not premultiplied.
inline Image Skin() {
    Image img(32, 16);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.at(x, y) = uint32_t(x * 255 / 31) << 24 | uint32_t(200 - y * 8) << 16 | 0x4000u | uint32_t(y * 16);
    return img;
}

}  // namespace codecfixtures
