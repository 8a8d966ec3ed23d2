// The graphics API over GDI+: what the popup engine and the overlay rely on,
// checked on the pixels GDI+ leaves in our pictures.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/image.h"
#include "platform/graphics.h"
#include "platform/win32/win32_gdiplus.h"
#include "platform/win32/win32_popup_window.h"

namespace {

using namespace platform;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;

// Channels may differ by one from rounding inside GDI+.
bool Near(uint32_t a, uint32_t b, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The smallest rectangle holding every pixel that is not transparent.
GRect InkBox(const Bitmap& b) {
    int l = b.Width(), t = b.Height(), r = -1, btm = -1;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.GetPixel(x, y) >> 24) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                btm = std::max(btm, y);
            }
    return r < 0 ? GRect{} : GRect{l, t, r - l + 1, btm - t + 1};
}

std::string TempPath(const char* name) {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    return Utf8FromWide(dir) + name;
}

struct PremultiplyCase {
    uint32_t argb, premultiplied, readBack;
};

TEST(Win32Graphics, LayeredPixelsArePremultipliedFromTheArgbValues) {
    const PremultiplyCase cases[] = {
        {0xFF112233u, 0xFF112233u, 0xFF112233u},  // opaque: unchanged
        {0x80FF0000u, 0x80800000u, 0x80FF0000u},  // half red
        {0x40804020u, 0x40201008u, 0x40804020u},  // quarter, each channel rounded
        {0x01FFFFFFu, 0x01010101u, 0x01FFFFFFu},  // faintest white
        {0x00FFFFFFu, 0x00000000u, 0x00000000u},  // transparent keeps no colour
    };
    Bitmap surface(static_cast<int>(std::size(cases)), 1);
    for (int i = 0; i < surface.Width(); ++i) surface.SetPixel(i, 0, cases[i].argb);
    std::vector<uint32_t> layered(std::size(cases));
    win32::ToLayeredPixels(surface, layered);
    for (int i = 0; i < surface.Width(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layered[i], cases[i].premultiplied);
        EXPECT_EQ(surface.GetPixel(i, 0), cases[i].readBack);
    }
}

TEST(Win32Graphics, PicturesWithoutAlphaStayOpaque) {
    Bitmap rgb = Bitmap::CreateRgb(4, 3, 0x00123456u);
    EXPECT_FALSE(rgb.HasAlpha());
    EXPECT_EQ(rgb.GetPixel(3, 2), 0xFF123456u);
    {
        Graphics g(rgb);
        g.Clear(0x00000000u);
        g.FillRectangle(0x80FF0000u, {0, 0, 2, 2});
    }
    EXPECT_EQ(rgb.GetPixel(3, 2), 0xFF000000u);
    EXPECT_TRUE(Near(rgb.GetPixel(0, 0), 0xFF800000u));
    EXPECT_TRUE(Bitmap(5, 5).HasAlpha());
    EXPECT_EQ(Bitmap(5, 5).GetPixel(1, 1), 0u);
}

TEST(Win32Graphics, FillCoversExactlyTheRectangleAndBlendsOnce) {
    Bitmap b = Bitmap::CreateRgb(12, 12, kWhite);
    {
        Graphics g(b);
        g.FillRectangle(0x80FF0000u, {2, 3, 4, 5});
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (inside)
                EXPECT_TRUE(Near(b.GetPixel(x, y), 0xFFFF7F7Fu)) << std::hex << b.GetPixel(x, y);
            else
                EXPECT_EQ(b.GetPixel(x, y), kWhite);
        }
}

TEST(Win32Graphics, OutlineCoversBothEdgesOfTheRectangleOnce) {
    Bitmap b(10, 10);
    {
        Graphics g(b);
        g.DrawRectangle(0x80000000u, {2, 2, 4, 3});  // x 2..6, y 2..5
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inBox = x >= 2 && x <= 6 && y >= 2 && y <= 5;
            const bool edge = inBox && (x == 2 || x == 6 || y == 2 || y == 5);
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(b.GetPixel(x, y) >> 24, edge ? 0x80u : 0u);
        }
}

TEST(Win32Graphics, DrawImageComposesSourceOverWithItsAlpha) {
    Bitmap picture(4, 2);
    picture.SetPixel(0, 0, 0xFF00FF00u);  // opaque green
    picture.SetPixel(1, 0, 0x800000FFu);  // half blue
    // (2, 0) stays transparent
    Bitmap target = Bitmap::CreateRgb(8, 4, kRed);
    {
        Graphics g(target);
        g.DrawImage(picture, 3, 1);
    }
    EXPECT_EQ(target.GetPixel(3, 1), 0xFF00FF00u);
    EXPECT_TRUE(Near(target.GetPixel(4, 1), 0xFF7F0080u)) << std::hex << target.GetPixel(4, 1);
    EXPECT_EQ(target.GetPixel(5, 1), kRed);
    EXPECT_EQ(target.GetPixel(2, 1), kRed);

    // A part of the picture, and the same part on a transparent target keeps its
    // alpha.
    Bitmap clear(4, 4);
    {
        Graphics g(clear);
        g.DrawImage(picture, {0, 0, 1, 1}, {1, 0, 1, 1});
    }
    EXPECT_TRUE(Near(clear.GetPixel(0, 0), 0x800000FFu, 2)) << std::hex << clear.GetPixel(0, 0);
    EXPECT_EQ(clear.GetPixel(1, 0), 0u);
}

TEST(Win32Graphics, ScaledImageFillsItsWholeRectangleWithoutFadingEdges) {
    Bitmap solid = Bitmap::CreateRgb(2, 2, 0x00336699u);
    Bitmap target(10, 10);
    {
        Graphics g(target);
        g.DrawImage(solid, {2, 2, 6, 6}, {0, 0, 2, 2});
    }
    EXPECT_EQ(InkBox(target), (GRect{2, 2, 6, 6}));
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) EXPECT_TRUE(Near(target.GetPixel(x, y), 0xFF336699u)) << x << "," << y;
}

TEST(Win32Graphics, ReplaceColorSwapsOnlyExactMatches) {
    struct Case {
        uint32_t source, expected;
    };
    const uint32_t oldColor = 0xFFFF00FFu, newColor = 0x00000000u;
    const Case cases[] = {
        {0xFFFF00FFu, 0x00000000u},  // the key colour goes
        {0xFFFE00FFu, 0xFFFE00FFu},  // one step off stays
        {0x80FF00FFu, 0x80FF00FFu},  // same colour, other alpha stays
        {0xFF000000u, 0xFF000000u},
    };
    Bitmap source(static_cast<int>(std::size(cases)), 1), destination(static_cast<int>(std::size(cases)), 1);
    for (int i = 0; i < source.Width(); ++i) source.SetPixel(i, 0, cases[i].source);
    ReplaceColor(source, destination, newColor, oldColor);
    for (int i = 0; i < source.Width(); ++i) EXPECT_TRUE(Near(destination.GetPixel(i, 0), cases[i].expected)) << i;

    Bitmap otherSize(2, 2);
    otherSize.Clear(kRed);
    ReplaceColor(source, otherSize, newColor, oldColor);
    EXPECT_EQ(otherSize.GetPixel(0, 0), kRed);
}

TEST(Win32Graphics, AlphaRunsStartAbove50AndContinueDownTo50) {
    struct Case {
        std::vector<uint8_t> alphas;
        std::vector<GRect> runs;  // moved by (10, 20)
    };
    const Case cases[] = {
        {{0, 51, 50, 50, 49, 60}, {{11, 20, 3, 1}, {15, 20, 1, 1}}},
        {{50, 50, 50}, {}},
        {{255, 255, 255}, {{10, 20, 3, 1}}},
        {{0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        Bitmap row(static_cast<int>(c.alphas.size()), 1);
        for (int x = 0; x < row.Width(); ++x) row.SetPixel(x, 0, static_cast<uint32_t>(c.alphas[x]) << 24 | 0x102030u);
        EXPECT_EQ(AlphaRuns(row, 10, 20), c.runs);
        // The popup's hit mask follows the same rows.
        const std::vector<uint8_t> mask = win32::HitMask(row);
        for (int x = 0; x < row.Width(); ++x) {
            const bool inRun = std::any_of(c.runs.begin(), c.runs.end(),
                                           [x](const GRect& r) { return x + 10 >= r.X && x + 10 < r.X + r.Width; });
            EXPECT_EQ(mask[x] != 0, inRun) << x;
        }
    }
}

TEST(Win32Graphics, OpaqueCopyReadsStoredChannelsAndLeavesOutsideTransparent) {
    Bitmap b(3, 3);
    b.SetPixel(1, 1, 0x80FF0000u);
    b.SetPixel(2, 2, 0xFF00FF00u);
    const auto copy = b.OpaqueCopy(1, 1, 3, 3);
    EXPECT_EQ(copy->GetPixel(0, 0),
              0xFF800000u);  // premultiplied red, made opaque
    EXPECT_EQ(copy->GetPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(copy->GetPixel(2, 2), 0u);  // outside the source
}

TEST(Win32Graphics, RoundedRectangleFillsInsideItsBoundsWithCornersCut) {
    Bitmap b(30, 30);
    {
        Graphics g(b);
        g.FillPath(kRed, RoundRectPath({5, 5, 20, 16}, 8));
    }
    const GRect ink = InkBox(b);
    EXPECT_NEAR(ink.X, 5, 1);
    EXPECT_NEAR(ink.Y, 5, 1);
    EXPECT_NEAR(ink.X + ink.Width, 25, 1);
    EXPECT_NEAR(ink.Y + ink.Height, 21, 1);
    EXPECT_EQ(b.GetPixel(15, 13), kRed);
    EXPECT_EQ(b.GetPixel(5, 5), 0u);
    EXPECT_EQ(b.GetPixel(24, 20), 0u);
}

TEST(Win32Graphics, TextIsDrawnInsideItsMeasuredBox) {
    const TextFont font{"Tahoma", 13, 0};
    for (const std::string text : {"Hxgj", "Uploaded\r\ntwo lines", "Загружено"}) {
        SCOPED_TRACE(text);
        const GSizeF size = MeasureString(text, font);
        ASSERT_GT(size.Width, 0);
        ASSERT_GT(size.Height, 0);
        Bitmap b(200, 80);
        {
            Graphics g(b);
            g.DrawString(text, font, 0xFF000000u, {10, 5, 0, 0}, StringAlignmentNear, StringAlignmentNear);
        }
        const GRect ink = InkBox(b);
        ASSERT_GT(ink.Width, 0) << "nothing drawn";
        EXPECT_GE(ink.X, 9);
        EXPECT_GE(ink.Y, 4);
        EXPECT_LE(ink.X + ink.Width, 10 + size.Width + 1);
        EXPECT_LE(ink.Y + ink.Height, 5 + size.Height + 1);
    }
}

TEST(Win32Graphics, LineBreaksOfEveryKindBreakTheLineAndDrawNothing) {
    const TextFont font{"Tahoma", 11, 0};
    const GSizeF one = MeasureString("ab", font);
    const GSizeF lf = MeasureString("ab\nab", font);
    EXPECT_GT(lf.Height, one.Height * 1.5f);
    auto ink = [&](const std::string& text, GRectF box) {
        Bitmap b(120, 60);
        Graphics g(b);
        g.DrawString(text, font, 0xFF000000u, box, StringAlignmentNear, StringAlignmentNear);
        return InkBox(b);
    };
    for (const GRectF box : {GRectF{4, 4, 0, 0}, GRectF{4, 4, 100, 50}}) {
        const GRect single = ink("ab", box);
        for (const char* text : {"ab\nab", "ab\r\nab", "ab\rab"}) {
            SCOPED_TRACE(text);
            const GSizeF size = MeasureString(text, font);
            EXPECT_FLOAT_EQ(size.Width, lf.Width);
            EXPECT_FLOAT_EQ(size.Height, lf.Height);
            // Two lines as wide as one: no glyph for the break itself.
            const GRect two = ink(text, box);
            EXPECT_EQ(two.X, single.X);
            EXPECT_EQ(two.Width, single.Width);
            EXPECT_GT(two.Height, single.Height * 3 / 2);
        }
    }
    EXPECT_EQ(MeasureString("", font).Width, 0.0f);
}

TEST(Win32Graphics, AlignmentPlacesTextInTheBox) {
    struct Case {
        StringAlignment h, v;
        int expectLeft, expectRight, expectTop, expectBottom;  // -1: not checked
    };
    const GRectF box{20, 10, 160, 60};
    const TextFont font{"Tahoma", 12, FontStyleBold};
    const GSizeF size = MeasureString("Wm", font);
    const Case cases[] = {
        {StringAlignmentNear, StringAlignmentNear, 20, -1, 10, -1},
        {StringAlignmentFar, StringAlignmentFar, -1, 180, -1, 70},
        {StringAlignmentCenter, StringAlignmentCenter, static_cast<int>(100 - size.Width / 2), -1,
         static_cast<int>(40 - size.Height / 2), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "/" << c.v);
        Bitmap b(200, 80);
        {
            Graphics g(b);
            g.DrawString("Wm", font, 0xFF000000u, box, c.h, c.v);
        }
        const GRect ink = InkBox(b);
        ASSERT_GT(ink.Width, 0);
        // Ink starts within a few pixels of the laid-out edge (side bearings,
        // ascent).
        if (c.expectLeft >= 0) {
            EXPECT_NEAR(ink.X, c.expectLeft, 3);
        }
        if (c.expectRight >= 0) {
            EXPECT_NEAR(ink.X + ink.Width, c.expectRight, 3);
        }
        if (c.expectTop >= 0) {
            EXPECT_NEAR(ink.Y, c.expectTop, 4);
        }
        if (c.expectBottom >= 0) {
            EXPECT_NEAR(ink.Y + ink.Height, c.expectBottom, 5);
        }
    }
}

TEST(Win32Graphics, MissingFamilyFallsBackToTheDefault) {
    EXPECT_FALSE(FontFamilyInstalled("No Such Family 12345"));
    EXPECT_TRUE(FontFamilyInstalled(DefaultFontFamily()));
    EXPECT_TRUE(FontFamilyInstalled(GenericSansSerifFamily()));
    const GSizeF missing = MeasureString("Fallback", {"No Such Family 12345", 12, 0});
    const GSizeF fallback = MeasureString("Fallback", {DefaultFontFamily(), 12, 0});
    EXPECT_GT(missing.Width, 0);
    EXPECT_FLOAT_EQ(missing.Width, fallback.Width);
}

TEST(Win32Graphics, PngRoundTripKeepsPixelsAndBadInputGivesNothing) {
    Bitmap b(5, 4);
    b.SetPixel(0, 0, kRed);
    b.SetPixel(4, 3, 0x80336699u);
    const std::string path = TempPath("vornika_graphics_roundtrip.png");
    ASSERT_TRUE(b.SavePng(path));
    const auto back = Bitmap::DecodeFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 5);
    EXPECT_EQ(back->Height(), 4);
    EXPECT_EQ(back->GetPixel(0, 0), kRed);
    EXPECT_TRUE(Near(back->GetPixel(4, 3), 0x80336699u, 2));
    EXPECT_EQ(back->GetPixel(1, 1), 0u);
    EXPECT_EQ(back->ToImage().pixels, b.ToImage().pixels);
    DeleteFileW(WideFromUtf8(path).c_str());

    const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    EXPECT_EQ(Bitmap::Decode(junk), nullptr);
    EXPECT_EQ(Bitmap::Decode({}), nullptr);
    EXPECT_EQ(Bitmap::DecodeFile(TempPath("vornika_no_such_picture.png")), nullptr);
    EXPECT_EQ(Bitmap::DecodeFile(TempPath("")), nullptr);  // a folder
    EXPECT_FALSE(b.SavePng(TempPath("no_such_folder_4711\\x.png")));
}

TEST(Win32Graphics, ImageConversionKeepsValuesAndOpaqueFlag) {
    Image image(2, 1);
    image.at(0, 0) = 0x80FF0000u;
    image.at(1, 0) = 0x00123456u;  // a screen pixel: top byte means nothing
    const Bitmap asIs = Bitmap::FromImage(image);
    EXPECT_TRUE(Near(asIs.GetPixel(0, 0), 0x80FF0000u));
    EXPECT_EQ(asIs.GetPixel(1, 0), 0u);
    const Bitmap opaque = Bitmap::FromImage(image, true);
    EXPECT_EQ(opaque.GetPixel(1, 0), 0xFF123456u);
    EXPECT_EQ(opaque.ToImage().at(1, 0), 0xFF123456u);
}

}  // namespace
