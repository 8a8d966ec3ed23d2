#pragma once
// JPEG reading and writing over libjpeg-turbo. Used by the upload path (the
// screenshot sent as JPEG, list JPEGs reduced before upload), by saving a
// picture as JPEG and by the reference host.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/image.h"

namespace codecs {

// Quality the codec uses when the caller does not choose one.
inline constexpr int kDefaultJpegQuality = 90;

// Decodes a JPEG of any colour space (YCbCr, RGB, grayscale, CMYK and YCCK,
// including the inverted CMYK that Adobe writes) into opaque 0xFFRRGGBB
// pixels. Nothing for data that is not a readable JPEG; a truncated file
// that libjpeg can still finish is accepted, as viewers do, unless strict
// is set (then any data libjpeg has to make up or skip refuses the file).
std::optional<Image> DecodeJpeg(std::span<const uint8_t> data, bool strict = false);

// Reads only the header: width and height, or nothing for data that is not
// a JPEG.
std::optional<std::pair<int, int>> JpegSize(std::span<const uint8_t> data);

// Encodes the picture as a baseline colour JPEG (YCbCr, 4:2:0) with the given
// quality (clamped to 1..100). The top byte of each pixel is ignored. Empty
// for an empty picture or when encoding fails.
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality = kDefaultJpegQuality);

}  // namespace codecs
