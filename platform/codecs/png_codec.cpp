#include "platform/codecs/png_codec.h"

#include <zlib.h>

#include <bit>
#include <cstring>

#include "common/file_io.h"
#include "platform/codecs/png_codec_deflate.h"

namespace codecs {
namespace {

static_assert(std::endian::native == std::endian::little, "pixel byte order assumes a little-endian host");

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, std::size_t size) {
    PutU32(out, static_cast<uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + typeAt, static_cast<uInt>(4));
    PutU32(out, static_cast<uint32_t>(size ? crc32_z(crc, data, size) : crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const ImageView& image) { return EncodePngTuned(image, PngTuning{}); }

std::vector<uint8_t> EncodePngTuned(const ImageView& image, const PngTuning& tuning) {
    if (image.empty() || image.stride < static_cast<std::size_t>(image.width)) return {};

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);

    uint8_t ihdr[13];
    const uint32_t w = static_cast<uint32_t>(image.width), h = static_cast<uint32_t>(image.height);
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 2;   // colour type: RGB
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // no interlace
    PutChunk(out, "IHDR", ihdr, sizeof ihdr);

    // The compressed rows go straight into one IDAT chunk, its length and
    // checksum filled in after them.
    const std::size_t idatAt = out.size();
    PutU32(out, 0);
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    uint32_t dataCrc = 0;
    if (!DeflateRgbRows(image, tuning, out, dataCrc)) return {};
    const std::size_t size = out.size() - idatAt - 8;
    // Readers handle any IDAT size, but stay well below the 2^31 limit: a
    // longer stream (a picture of a billion pixels) is cut into several.
    constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
    if (size <= kMaxChunk) {
        for (int i = 0; i < 4; ++i) out[idatAt + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        const uLong typeCrc = crc32(crc32(0L, Z_NULL, 0), out.data() + idatAt + 4, 4);
        PutU32(out, static_cast<uint32_t>(crc32_combine(typeCrc, dataCrc, static_cast<z_off_t>(size))));
    } else {
        const std::vector<uint8_t> idat(out.begin() + static_cast<std::ptrdiff_t>(idatAt + 8), out.end());
        out.resize(idatAt);
        for (std::size_t at = 0; at < idat.size(); at += kMaxChunk)
            PutChunk(out, "IDAT", idat.data() + at, std::min(kMaxChunk, idat.size() - at));
    }
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

bool WritePngFile(const ImageView& image, const std::string& path) {
    const std::vector<uint8_t> bytes = EncodePng(image);
    if (bytes.empty()) return false;
    return ReplaceFileAtomically(path, std::span<const uint8_t>(bytes), kPublicFileMode).Ok();
}

std::optional<Image> DecodePngFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return std::nullopt;
    return DecodePng(bytes);
}

}  // namespace codecs
