// Picture preparation: the JPEG codec, the box filter,
// the reduction of list JPEGs and the single picture.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/resample.h"
#include "common/file_io.h"
#include "upload/picture_prep.h"
#include "upload/upload_module.h"
#include "upload_harness.h"

using namespace upload;
using uploadtest::Near;

namespace {

Image Solid(int w, int h, uint32_t colour) { return Image(w, h, colour); }

std::vector<uint8_t> Encode(const Image& img, int q = 90) { return codecs::EncodeJpeg(img, q); }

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

TEST(JpegCodec, RoundTripKeepsSizeAndColourAndQualityMatters) {
    Image img(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) img.at(x, y) = ((x / 8 + y / 8) % 2) ? 0x00F0F0F0 : 0x00101010;
    const auto q90 = codecs::EncodeJpeg(img, 90);
    ASSERT_FALSE(q90.empty());
#ifndef _WIN32
    // The Windows build asks WIC for the quality; Wine 8.0's WIC encoder, on
    // which its tests run, writes every JPEG at libjpeg's default of 75.
    const auto q20 = codecs::EncodeJpeg(img, 20);
    EXPECT_LT(q20.size(), q90.size());
#endif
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
