#pragma once
// The largest PNG the readers accept: no screen or skin comes near it, and a
// forged header must not make us allocate gigabytes before reading a row.
#include <cstdint>

namespace codecs {

constexpr bool PngSizeAllowed(uint64_t width, uint64_t height) {
    constexpr uint64_t kMaxSide = uint64_t{1} << 16;
    constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

}  // namespace codecs
