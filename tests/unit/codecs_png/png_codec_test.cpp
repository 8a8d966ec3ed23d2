#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <zlib.h>

#include "screen_like.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/png_codec_deflate.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using codecs::PngRowFilter;
using codecs::PngTuning;

namespace {

using pngtest::ScreenLike;
using testsupport::ReadBytes;
using TempDir = testsupport::TTempDir;

}  // namespace

struct RoundTripCase {
    const char* name;
    int w, h;
    PngTuning tuning;
};

class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Every filter, slice count and odd size decodes to the same pixels; the top
// byte (anything, as screen memory may hold) is dropped on the way out and
// the picture comes back opaque. The picture is read through a view of a
// larger one, as a crop of a screen is.
TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    const RoundTripCase& c = GetParam();
    constexpr int kLeft = 3, kTop = 2;
    Image canvas = ScreenLike(c.w + kLeft + 5, c.h + kTop + 1, 7);
    std::mt19937 rng(11);
    for (uint32_t& p : canvas.pixels) p |= (rng() & 0xFFu) << 24;
    const ImageView img = ImageView(canvas).Part(kLeft, kTop, c.w, c.h);
    const std::vector<uint8_t> png = codecs::EncodePngTuned(img, c.tuning);
    ASSERT_FALSE(png.empty());
    const auto decoded = codecs::DecodePng(png);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width, c.w);
    ASSERT_EQ(decoded->height, c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            ASSERT_EQ(decoded->at(x, y), (img.at(x, y) & 0xFFFFFFu) | 0xFF000000u) << x << "," << y;
}

constexpr auto kZlib = codecs::PngDeflater::Zlib;

INSTANTIATE_TEST_SUITE_P(
    Tunings, PngRoundTrip,
    ::testing::Values(RoundTripCase{"default_large", 1021, 613, {}},
                      RoundTripCase{"one_pixel", 1, 1, {}},
                      RoundTripCase{"one_column", 1, 300, {}},
                      RoundTripCase{"one_row", 2000, 1, {}},
                      // Noise on half the screen: the output outgrows its first guess.
                      RoundTripCase{"up_2_slices_wide", 3001, 401, {1, 0, PngRowFilter::Up, 2}},
                      RoundTripCase{"none_3_slices", 700, 500, {1, 0, PngRowFilter::None, 3}},
                      RoundTripCase{"sub_2_slices", 700, 500, {1, 0, PngRowFilter::Sub, 2}},
                      RoundTripCase{"paeth_one_slice", 640, 480, {1, 0, PngRowFilter::Paeth, 1}},
                      // More slices than rows, and slices shorter than the window.
                      RoundTripCase{"many_slices", 5000, 7, {1, 0, PngRowFilter::Adaptive, 4}},
                      RoundTripCase{"adaptive_4_slices", 333, 999, {1, 0, PngRowFilter::Adaptive, 4}},
                      // The same through zlib, whose slices are primed with the rows before them.
                      RoundTripCase{"zlib_up_2_slices_wide", 3001, 401, {1, 0, PngRowFilter::Up, 2, kZlib}},
                      RoundTripCase{"zlib_up_rle", 700, 500, {1, 3, PngRowFilter::Up, 2, kZlib}},
                      RoundTripCase{"zlib_paeth_level6", 700, 500, {6, 0, PngRowFilter::Paeth, 2, kZlib}},
                      RoundTripCase{"zlib_many_slices", 5000, 7, {1, 0, PngRowFilter::Adaptive, 4, kZlib}},
                      RoundTripCase{"zlib_one_row", 2000, 1, {1, 0, PngRowFilter::Up, 0, kZlib}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngCodec, FileRoundTripAndReplace) {
    TempDir dir;
    const std::string file = dir.File("!screenshot.png");
    const Image first = ScreenLike(64, 48, 1);
    const Image second = ScreenLike(30, 20, 2);
    ASSERT_TRUE(codecs::WritePngFile(first, file));
    ASSERT_TRUE(codecs::WritePngFile(second, file));
    auto back = codecs::DecodePngFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 30);
    EXPECT_EQ(back->height, 20);
    EXPECT_EQ(back->at(29, 19), second.at(29, 19) | 0xFF000000u);
    // Nothing but the file is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(PngCodec, RefusedTargets) {
    TempDir dir;
    const Image img = ScreenLike(10, 10, 5);
    struct Case {
        const char* what;
        std::string path;
        Image image;
    } cases[] = {
        {"missing folder", dir.File("nope/a.png"), img},
        {"folder path", dir.Path().string() + "/", img},
        {"empty picture", dir.File("e.png"), Image{}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(codecs::WritePngFile(c.image, c.path)) << c.what;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 0);
}

TEST(PngCodec, DecodeRejectsDamagedData) {
    std::vector<uint8_t> good = codecs::EncodePng(ScreenLike(40, 30, 6));
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> badSignature = good;
    badSignature[1] = 'X';
    std::vector<uint8_t> badCrc = good;
    badCrc[good.size() / 2] ^= 0x55;  // inside IDAT: its CRC no longer matches
    const std::vector<uint8_t> cases[] = {{}, truncated, badSignature, badCrc, {0x89, 'P', 'N', 'G'}};
    for (const auto& data : cases) EXPECT_FALSE(codecs::DecodePng(data).has_value()) << data.size();
    EXPECT_FALSE(codecs::DecodePngFile("/nonexistent/x.png").has_value());
}

// Pictures with alpha (skins) keep it, unpremultiplied.
TEST(PngCodec, DecodeKeepsAlpha) {
    // A 2x1 RGBA PNG built by libpng's simplified writer through a round trip
    // is not available here, so write the stream by hand: IHDR colour type 6.
    const uint8_t raw[] = {0, 0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0x00};
    std::vector<uint8_t> z(compressBound(sizeof raw));
    uLongf zlen = z.size();
    ASSERT_EQ(compress(z.data(), &zlen, raw, sizeof raw), Z_OK);
    z.resize(zlen);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(n >> s));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(crc >> s));
    };
    chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0, 0});
    chunk("IDAT", z);
    chunk("IEND", {});
    auto img = codecs::DecodePng(png);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->at(0, 0), 0x80102030u);
    EXPECT_EQ(img->at(1, 0), 0x00FF0000u & 0x00FFFFFFu);
}
