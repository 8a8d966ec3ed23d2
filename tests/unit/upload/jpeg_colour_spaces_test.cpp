// The JPEG decoder on the colour spaces scanners and print tools write,
// made here with libjpeg itself (so only where libjpeg is the codec).
#include <gtest/gtest.h>

#include <vector>

#include "platform/codecs/jpeg_codec.h"
#include "tests/support/raw_jpeg.h"
#include "upload_harness.h"

namespace {

using testsupport::RawJpeg;
using uploadtest::Near;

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
