// PNG reading over libpng's simplified API (the Linux build; Windows reads
// through WIC).
#include <png.h>

#include <cstring>

#include "platform/codecs/png_codec.h"
#include "platform/codecs/png_limits.h"

namespace codecs {

std::optional<Image> DecodePng(std::span<const uint8_t> data) {
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return std::nullopt;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.data(), data.size())) {
        png_image_free(&img);
        return std::nullopt;
    }
    if (!PngSizeAllowed(img.width, img.height)) {
        png_image_free(&img);
        return std::nullopt;
    }
    // BGRA in memory is 0xAARRGGBB in a little-endian word.
    img.format = PNG_FORMAT_BGRA;
    Image result(static_cast<int>(img.width), static_cast<int>(img.height));
    if (!png_image_finish_read(&img, nullptr, result.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    png_image_free(&img);
    return result;
}

}  // namespace codecs
