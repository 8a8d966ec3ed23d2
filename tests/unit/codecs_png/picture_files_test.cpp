// The codecs on files the Linux build wrote (tests/data/codecs, made by
// make_codec_fixtures): every system's readers give the same pixels, and a
// JPEG written at quality 75 here comes back as the picture it was. On
// Windows this is WIC reading libpng's and libjpeg's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "tests/data/codecs/fixture_pictures.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(VORNIKA_CODEC_FIXTURES) + "/" + name; }

std::vector<uint8_t> FixtureBytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(Fixture(name), bytes)) << name;
    return bytes;
}

// Differences of the colour channels over the whole picture.
struct TDifference {
    double Mean = 0;
    int Max = 0;
};

TDifference ColourDifference(const Image& a, const Image& b) {
    TDifference d;
    long long sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int e = std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
            sum += e;
            d.Max = std::max(d.Max, e);
        }
    d.Mean = double(sum) / (3.0 * double(a.pixels.size()));
    return d;
}

// A JPEG of Bars read back: close overall, each bar's colour right in its
// middle (a swap of red and blue shows there), the gradient nearly exact.
void ExpectCloseToBars(const Image& decoded) {
    const Image bars = codecfixtures::Bars();
    ASSERT_EQ(decoded.width, bars.width);
    ASSERT_EQ(decoded.height, bars.height);
    EXPECT_LT(ColourDifference(decoded, bars).Mean, 8.0);
    for (int bar = 0; bar < 8; ++bar) {
        const int x = bar * 12 + 6, y = 10;
        EXPECT_LT(ColourDifference(Image(1, 1, decoded.at(x, y)), Image(1, 1, bars.at(x, y))).Max, 16)
            << "bar " << bar << ": " << std::hex << decoded.at(x, y);
    }
    Image lower(bars.width, 16), lowerBack(bars.width, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < bars.width; ++x) {
            lower.at(x, y) = bars.at(x, y + 30);
            lowerBack.at(x, y) = decoded.at(x, y + 30);
        }
    EXPECT_LT(ColourDifference(lowerBack, lower).Mean, 3.0);
    EXPECT_TRUE(std::all_of(decoded.pixels.begin(), decoded.pixels.end(), [](uint32_t p) { return p >> 24 == 0xFF; }));
}

TEST(PictureFiles, PngsComeBackPixelForPixel) {
    const struct {
        const char* file;
        Image expected;
    } cases[] = {
        {"bars.png", codecfixtures::Bars()},  // our writer, RGB
        {"skin.png", codecfixtures::Skin()},  // libpng, RGBA: alpha kept, not premultiplied
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<Image> decoded = codecs::DecodePngFile(Fixture(c.file));
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->width, c.expected.width);
        ASSERT_EQ(decoded->height, c.expected.height);
        EXPECT_EQ(decoded->pixels, c.expected.pixels);
    }
}

TEST(PictureFiles, JpegsOfEveryKindAreRead) {
    const std::vector<uint8_t> bars = FixtureBytes("bars_q75.jpg");
    EXPECT_EQ(codecs::JpegSize(bars), std::make_pair(96, 48));
    const std::optional<Image> decoded = codecs::DecodeJpeg(bars, true);
    ASSERT_TRUE(decoded.has_value());
    ExpectCloseToBars(*decoded);

    const struct {
        const char* file;
        uint32_t colour;
    } solids[] = {{"gray.jpg", 0xFF646464}, {"cmyk_adobe.jpg", 0xFFFF0000}};
    for (const auto& c : solids) {
        SCOPED_TRACE(c.file);
        const std::optional<Image> solid = codecs::DecodeJpeg(FixtureBytes(c.file));
        ASSERT_TRUE(solid.has_value());
        EXPECT_EQ(solid->width, 16);
        EXPECT_EQ(solid->height, 8);
        EXPECT_LT(ColourDifference(*solid, Image(16, 8, c.colour)).Max, 4) << std::hex << solid->at(7, 3);
    }
}

// The screenshot sent or saved as JPEG: quality 75, read back close to the
// PNG it came from and about the size of libjpeg's quality-75 file.
TEST(PictureFiles, Quality75JpegOfAScreenshot) {
    const std::optional<Image> shot = codecs::DecodePngFile(Fixture("bars.png"));
    ASSERT_TRUE(shot.has_value());
    const std::vector<uint8_t> jpeg = codecs::EncodeJpeg(*shot, 75);
    ASSERT_FALSE(jpeg.empty());
    const std::optional<Image> back = codecs::DecodeJpeg(jpeg, true);
    ASSERT_TRUE(back.has_value());
    ExpectCloseToBars(*back);
    const double reference = double(FixtureBytes("bars_q75.jpg").size());
    EXPECT_GT(double(jpeg.size()), reference * 0.65);
    EXPECT_LT(double(jpeg.size()), reference * 1.35);
}

// What is not a picture of the asked kind is refused, also when it is a
// good picture of the other kind; a JPEG cut short is refused when strict.
TEST(PictureFiles, WrongOrDamagedDataIsRefused) {
    const std::vector<uint8_t> png = FixtureBytes("bars.png");
    const std::vector<uint8_t> jpeg = FixtureBytes("bars_q75.jpg");
    EXPECT_FALSE(codecs::DecodePng(jpeg).has_value());
    EXPECT_FALSE(codecs::DecodeJpeg(png).has_value());
    EXPECT_FALSE(codecs::JpegSize(png).has_value());
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3));
    EXPECT_FALSE(codecs::DecodeJpeg(cut, true).has_value());
    EXPECT_FALSE(codecs::DecodePngFile(Fixture("missing.png")).has_value());
}

}  // namespace
