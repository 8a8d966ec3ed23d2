// Picture preparation: the JPEG codec in every colour space, the box filter,
// the reduction of list JPEGs and the single picture.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>

#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/resample.h"
#include "common/file_io.h"
#include "upload/picture_prep.h"
#include "upload/upload_module.h"
#include "upload_harness.h"

using namespace upload;

namespace {

Image Solid(int w, int h, uint32_t colour) { return Image(w, h, colour); }

std::vector<uint8_t> Encode(const Image& img, int q = 90) { return codecs::EncodeJpeg(img, q); }

bool Near(uint32_t a, uint32_t b, int tol) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
    return (a >> 24) == (b >> 24);
}

TEST(ShrinkJpegTest, ReducesOnlyWhatExceedsTheLimits) {
    const std::vector<uint8_t> original = Encode(Solid(300, 200, 0xFF336699));
    struct Case {
        int32_t maxW, maxH;
        TShrinkResult result;
        int w, h;
    };
    for (const Case& c : {Case{0, 0, TShrinkResult::Unchanged, 300, 200}, Case{300, 200, TShrinkResult::Unchanged, 300, 200},
                          Case{0, 100, TShrinkResult::Reduced, 150, 100}, Case{100, 100, TShrinkResult::Reduced, 100, 67}}) {
        std::vector<uint8_t> stream = original;
        int resizing = 0;
        EXPECT_EQ(ShrinkJpeg(stream, c.maxW, c.maxH, [&] { ++resizing; }), c.result);
        EXPECT_EQ(resizing, c.result == TShrinkResult::Reduced ? 1 : 0);
        if (c.result == TShrinkResult::Unchanged) {
            EXPECT_EQ(stream, original);
        }
        const auto img = codecs::DecodeJpeg(stream);
        ASSERT_TRUE(img.has_value());
        EXPECT_EQ(img->width, c.w);
        EXPECT_EQ(img->height, c.h);
        EXPECT_TRUE(Near(img->at(c.w / 2, c.h / 2), 0xFF336699, 4));
    }
}

TEST(ShrinkJpegTest, NotAJpegFailsAndLeavesTheBytes) {
    for (const std::string& bytes : {std::string("GIF89a...."), std::string(), std::string("\xFF\xD8\xFF\xDB\x00", 5)}) {
        std::vector<uint8_t> stream(bytes.begin(), bytes.end());
        const auto before = stream;
        bool called = false;
        EXPECT_EQ(ShrinkJpeg(stream, 10, 10, [&] { called = true; }), TShrinkResult::Failed);
        EXPECT_EQ(stream, before);
        EXPECT_FALSE(called);
    }
}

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

TEST(JpegCodec, RoundTripKeepsSizeAndColourAndQualityMatters) {
    Image img(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) img.at(x, y) = ((x / 8 + y / 8) % 2) ? 0x00F0F0F0 : 0x00101010;
    const auto q90 = codecs::EncodeJpeg(img, 90);
    const auto q20 = codecs::EncodeJpeg(img, 20);
    ASSERT_FALSE(q90.empty());
    EXPECT_LT(q20.size(), q90.size());
    const auto back = codecs::DecodeJpeg(q90);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 64);
    EXPECT_EQ(back->height, 48);
    EXPECT_TRUE(Near(back->at(3, 3), 0xFF101010, 12));
    EXPECT_TRUE(Near(back->at(11, 3), 0xFFF0F0F0, 12));
    EXPECT_TRUE(codecs::EncodeJpeg(Image(), 90).empty());
    EXPECT_FALSE(codecs::DecodeJpeg(std::vector<uint8_t>{1, 2, 3}).has_value());
}

TEST(BoxResampleTest, AveragesWhatFallsInsideTheBox) {
    Image halves(4, 1);
    halves.pixels = {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF};
    const Image two = codecs::BoxResample(halves, 2, 1);
    ASSERT_EQ(two.pixels.size(), 2u);
    EXPECT_EQ(two.pixels[0], 0xFF000000u);
    EXPECT_EQ(two.pixels[1], 0xFFFFFFFFu);

    Image checker(2, 2);
    checker.pixels = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
    const Image one = codecs::BoxResample(checker, 1, 1);
    ASSERT_EQ(one.pixels.size(), 1u);
    EXPECT_EQ(one.pixels[0], 0xFF808080u);

    // A flat picture stays exactly flat at any size, and sizes are exact.
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {100, 67}, {299, 1}}) {
        const Image out = codecs::BoxResample(Image(300, 200, 0xFF336699), w, h);
        ASSERT_EQ(out.width, w);
        ASSERT_EQ(out.height, h);
        for (uint32_t p : out.pixels) ASSERT_EQ(p, 0xFF336699u);
    }
    EXPECT_TRUE(codecs::BoxResample(Image(5, 5), 0, 3).empty());
    EXPECT_TRUE(codecs::BoxResample(Image(), 3, 3).empty());
}

class OnePicture : public ::testing::Test {
protected:
    testsupport::TTempDir tmp{"vornika-upload"};
    std::string dir = tmp.Path().string();
};

TEST_F(OnePicture, PngIsSentByteForByteAndJpegAtQuality75) {
    Image shot(320, 200, 0x00204060);
    const std::string path = dir + "/!screenshot.png";
    ASSERT_TRUE(codecs::WritePngFile(shot, path));
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(path, file));

    const TOnePicturePtr png = PrepareOnePicture(path, true);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->OnePicIsPng);
    EXPECT_EQ(png->OnePicStream, file);

    const TOnePicturePtr jpg = PrepareOnePicture(path, false);
    ASSERT_TRUE(jpg);
    EXPECT_FALSE(jpg->OnePicIsPng);
    EXPECT_EQ(jpg->OnePicStream, codecs::EncodeJpeg(*codecs::DecodePngFile(path), 75));
    // The first picture stays as it was made.
    EXPECT_EQ(png->OnePicStream, file);
    const auto jpeg = codecs::DecodeJpeg(jpg->OnePicStream);
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->width, 320);
    EXPECT_EQ(jpeg->height, 200);
}

TEST_F(OnePicture, MissingOrBrokenFileStartsNothing) {
    uploadtest::WriteBytes(dir + "/broken.png", "\x89PNG but not really");
    uploadtest::WriteBytes(dir + "/empty.png", "");
    struct Case {
        std::string path;
        bool asPng;
    };
    for (const Case& c : {Case{dir + "/missing.png", true}, Case{dir + "/missing.png", false},
                          Case{dir + "/broken.png", false}, Case{dir + "/empty.png", true}, Case{dir, true}})
        EXPECT_EQ(PrepareOnePicture(c.path, c.asPng), nullptr) << c.path << " as " << (c.asPng ? "png" : "jpg");
}

}  // namespace
