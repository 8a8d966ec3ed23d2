#pragma once
// PNG reading and writing for the whole program. The writer is tuned for
// screen content (large flat areas, text) and is what every capture goes
// through; the reader serves skins, the save and the upload paths.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/image.h"

namespace codecs {

// Encodes the picture as an 8-bit RGB PNG (no alpha channel: the top byte of
// every pixel is ignored). Empty for an empty picture.
std::vector<uint8_t> EncodePng(const ImageView& image);

// Writes the picture as an RGB PNG to path without ever leaving a partly
// written file there (ReplaceFileAtomically: an existing file keeps its
// mode). False (and path untouched) when any step fails, the picture is
// empty, or the folder is not writable.
bool WritePngFile(const ImageView& image, const std::string& path);

// Decodes PNG bytes of any colour type and depth into 0xAARRGGBB pixels
// (non-premultiplied; opaque pictures get alpha 0xFF). Nothing for data that
// is not a readable PNG.
std::optional<Image> DecodePng(std::span<const uint8_t> data);
std::optional<Image> DecodePngFile(const std::string& path);

}  // namespace codecs
