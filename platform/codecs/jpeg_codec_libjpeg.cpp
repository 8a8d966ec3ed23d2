#include "platform/codecs/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "platform/codecs/jpeg_library_libjpeg.h"

namespace codecs {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// we jump back to the call that started the work. Everything that changes
// after setjmp lives in a heap object reached through an unchanging
// pointer, so nothing depends on the values of locals after the jump.
struct ErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
};

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void SilentMessage(j_common_ptr) {}

// Strict reading: a warning (data missing or corrupt, which libjpeg would
// paper over) ends the decode like an error.
void WarningIsError(j_common_ptr cinfo, int level) {
    if (level < 0) ErrorExit(cinfo);
}

struct DecodeState {
    explicit DecodeState(std::shared_ptr<const JpegLibrary> library) : lib(std::move(library)) {}
    std::shared_ptr<const JpegLibrary> lib;  // first in, last out
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    std::vector<uint8_t> row;
    Image image;
    bool created = false;
    ~DecodeState() {
        if (created) lib->destroy_decompress(&cinfo);
    }
};

struct EncodeState {
    explicit EncodeState(std::shared_ptr<const JpegLibrary> library) : lib(std::move(library)) {}
    std::shared_ptr<const JpegLibrary> lib;  // first in, last out
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    bool created = false;
    ~EncodeState() {
        if (created) lib->destroy_compress(&cinfo);
        std::free(out);
    }
};

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Rows arrive in the colour space we asked for; this turns one into pixels.
void StoreRow(DecodeState& s, int y) {
    const int w = static_cast<int>(s.cinfo.output_width);
    uint32_t* dst = s.image.pixels.data() + static_cast<std::size_t>(y) * w;
    const uint8_t* src = s.row.data();
    switch (s.cinfo.out_color_space) {
        case JCS_GRAYSCALE:
            for (int x = 0; x < w; ++x) {
                const uint32_t g = src[x];
                dst[x] = 0xFF000000u | (g << 16) | (g << 8) | g;
            }
            break;
        case JCS_CMYK: {
            // Adobe writes CMYK inverted (0 = full ink); plain CMYK stores ink amounts.
            const bool inverted = s.cinfo.saw_Adobe_marker;
            for (int x = 0; x < w; ++x) {
                int c = src[4 * x], m = src[4 * x + 1], yy = src[4 * x + 2], k = src[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                // c, m, y, k now hold 255 - ink.
                const uint32_t r = Clamp255((c * k + 127) / 255);
                const uint32_t g = Clamp255((m * k + 127) / 255);
                const uint32_t b = Clamp255((yy * k + 127) / 255);
                dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
            break;
        }
        default:  // JCS_EXT_BGRX: memory order matches 0xAARRGGBB on little-endian
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = src + 4 * x;
                dst[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
            break;
    }
}

bool DecodeInto(DecodeState* s, std::span<const uint8_t> data, bool headerOnly, bool strict = false) {
    const JpegLibrary& lib = *s->lib;
    s->cinfo.err = lib.std_error(&s->err.pub);
    s->err.pub.error_exit = ErrorExit;
    s->err.pub.output_message = SilentMessage;
    if (strict) s->err.pub.emit_message = WarningIsError;
    if (setjmp(s->err.jump)) return false;
    lib.CreateDecompress(&s->cinfo, JPEG_LIB_VERSION, sizeof s->cinfo);
    s->created = true;
    lib.mem_src(&s->cinfo, data.data(), static_cast<unsigned long>(data.size()));
    if (lib.read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (headerOnly) return true;
    switch (s->cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE: s->cinfo.out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK: s->cinfo.out_color_space = JCS_CMYK; break;
        default: s->cinfo.out_color_space = JCS_EXT_BGRX; break;
    }
    lib.start_decompress(&s->cinfo);
    const int w = static_cast<int>(s->cinfo.output_width);
    const int h = static_cast<int>(s->cinfo.output_height);
    if (w <= 0 || h <= 0) return false;
    s->image = Image(w, h);
    s->row.resize(static_cast<std::size_t>(w) * s->cinfo.output_components);
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        const int y = static_cast<int>(s->cinfo.output_scanline);
        JSAMPROW rows[1] = {s->row.data()};
        if (lib.read_scanlines(&s->cinfo, rows, 1) != 1) return false;
        StoreRow(*s, y);
    }
    lib.finish_decompress(&s->cinfo);
    return true;
}

bool EncodeInto(EncodeState* s, const Image& image, int quality) {
    const JpegLibrary& lib = *s->lib;
    s->cinfo.err = lib.std_error(&s->err.pub);
    s->err.pub.error_exit = ErrorExit;
    s->err.pub.output_message = SilentMessage;
    if (setjmp(s->err.jump)) return false;
    lib.CreateCompress(&s->cinfo, JPEG_LIB_VERSION, sizeof s->cinfo);
    s->created = true;
    lib.mem_dest(&s->cinfo, &s->out, &s->outSize);
    s->cinfo.image_width = static_cast<JDIMENSION>(image.width);
    s->cinfo.image_height = static_cast<JDIMENSION>(image.height);
    s->cinfo.input_components = 4;
    s->cinfo.in_color_space = JCS_EXT_BGRX;
    lib.set_defaults(&s->cinfo);
    lib.set_quality(&s->cinfo, std::clamp(quality, 1, 100), TRUE);
    lib.start_compress(&s->cinfo, TRUE);
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        // libjpeg takes non-const rows but does not write through them.
        auto* row = reinterpret_cast<JSAMPLE*>(const_cast<uint32_t*>(
            image.pixels.data() + static_cast<std::size_t>(s->cinfo.next_scanline) * image.width));
        JSAMPROW rows[1] = {row};
        lib.write_scanlines(&s->cinfo, rows, 1);
    }
    lib.finish_compress(&s->cinfo);
    return true;
}

}  // namespace

std::optional<Image> DecodeJpeg(std::span<const uint8_t> data, bool strict) {
    if (data.empty()) return std::nullopt;
    std::shared_ptr<const JpegLibrary> lib = LoadJpegLibrary();
    if (!lib) return std::nullopt;
    auto state = std::make_unique<DecodeState>(std::move(lib));
    if (!DecodeInto(state.get(), data, false, strict)) return std::nullopt;
    return std::move(state->image);
}

std::optional<std::pair<int, int>> JpegSize(std::span<const uint8_t> data) {
    if (data.empty()) return std::nullopt;
    std::shared_ptr<const JpegLibrary> lib = LoadJpegLibrary();
    if (!lib) return std::nullopt;
    auto state = std::make_unique<DecodeState>(std::move(lib));
    if (!DecodeInto(state.get(), data, true)) return std::nullopt;
    return std::make_pair(static_cast<int>(state->cinfo.image_width), static_cast<int>(state->cinfo.image_height));
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) return {};
    std::shared_ptr<const JpegLibrary> lib = LoadJpegLibrary();
    if (!lib) return {};
    auto state = std::make_unique<EncodeState>(std::move(lib));
    if (!EncodeInto(state.get(), image, quality) || !state->out) return {};
    return std::vector<uint8_t>(state->out, state->out + state->outSize);
}

}  // namespace codecs
