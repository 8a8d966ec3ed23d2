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
    std::vector<uint8_t> out;
    if (image.empty() || image.stride < static_cast<std::size_t>(image.width)) return out;

    const std::vector<uint8_t> idat = DeflateRgbRows(image, tuning);
    if (idat.empty()) return out;

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(idat.size() + 128);
    out.insert(out.end(), signature, signature + 8);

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

    // Readers handle any IDAT size, but stay well below the 2^31 limit.
    constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
    for (std::size_t at = 0; at < idat.size(); at += kMaxChunk) {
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
