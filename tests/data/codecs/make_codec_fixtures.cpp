// Writes the picture files of this folder with the Linux build's codecs:
//     cmake --build build --target make_codec_fixtures && build/tests/make_codec_fixtures tests/data/codecs
// bars.png: our PNG writer; skin.png: libpng (RGBA); bars_q75.jpg: libjpeg at
// quality 75; gray.jpg and cmyk_adobe.jpg: libjpeg in those colour spaces.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "tests/data/codecs/fixture_pictures.h"
#include "tests/support/raw_jpeg.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    const bool ok = !bytes.empty() && ReplaceFileAtomically(path, std::span<const uint8_t>(bytes), kPublicFileMode).Ok();
    std::printf("%s %s (%zu bytes)\n", ok ? "wrote" : "FAILED", path.c_str(), bytes.size());
    return ok;
}

std::vector<uint8_t> LibpngRgba(const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in a little-endian word
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_codec_fixtures <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = Write(dir + "bars.png", codecs::EncodePng(codecfixtures::Bars()));
    ok &= Write(dir + "skin.png", LibpngRgba(codecfixtures::Skin()));
    ok &= Write(dir + "bars_q75.jpg", codecs::EncodeJpeg(codecfixtures::Bars(), 75));
    ok &= Write(dir + "gray.jpg", testsupport::RawJpeg(JCS_GRAYSCALE, 1, false, {100}, 16, 8));
    // Adobe stores CMYK inverted: pure red is no cyan, full magenta and yellow, no black.
    ok &= Write(dir + "cmyk_adobe.jpg", testsupport::RawJpeg(JCS_CMYK, 4, true, {255, 0, 0, 255}, 16, 8));
    return ok ? 0 : 1;
}
