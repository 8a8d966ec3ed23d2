// The JPEG decoder on the colour spaces scanners and print tools write,
// made here with libjpeg itself (so only where libjpeg is the codec).
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdlib>
#include <vector>

#include "platform/codecs/jpeg_codec.h"
#include "upload_harness.h"

namespace {

using uploadtest::Near;

// Writes a JPEG straight through libjpeg in a colour space our encoder never
// produces, as scanners and print tools do.
std::vector<uint8_t> RawJpeg(J_COLOR_SPACE space, int components, bool adobeMarker, const std::vector<uint8_t>& pixel,
                             int w, int h) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space);
    cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

TEST(JpegCodec, DecodesEveryColourSpace) {
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        int components;
        bool adobe;
        std::vector<uint8_t> pixel;
        uint32_t expected;
    };
    const Case cases[] = {
        {"gray", JCS_GRAYSCALE, 1, false, {100}, 0xFF646464},
        {"rgb", JCS_RGB, 3, false, {200, 30, 90}, 0xFFC81E5A},
        // Adobe stores CMYK inverted: 255 means no ink. Pure red: no cyan, full magenta and yellow, no black.
        {"cmyk-adobe", JCS_CMYK, 4, true, {255, 0, 0, 255}, 0xFFFF0000},
        {"cmyk-adobe-dark", JCS_CMYK, 4, true, {255, 255, 255, 127}, 0xFF7F7F7F},
        // Without the Adobe marker the values are ink amounts.
        {"cmyk-plain", JCS_CMYK, 4, false, {0, 255, 255, 0}, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto img = codecs::DecodeJpeg(RawJpeg(c.space, c.components, c.adobe, c.pixel, 16, 8));
        ASSERT_TRUE(img.has_value());
        EXPECT_EQ(img->width, 16);
        EXPECT_EQ(img->height, 8);
        EXPECT_TRUE(Near(img->at(7, 3), c.expected, 3)) << std::hex << img->at(7, 3);
    }
}

}  // namespace
