/*
 * Checks the drawing layer directly, without a window. It covers font fallback and text
 * measurement, string placement, rectangle outlines and rounded paths, exact colour keying, the
 * alpha thresholds of region runs, PNG saving and loading, scaled image drawing and opaque copies.
 * Pixels are read back as 32-bit ARGB values, and Alpha takes the top byte.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "popup_test_util.h"

namespace {

using platform::Bitmap;
using platform::Graphics;
using popup_test::Alpha;

// An unknown family measures exactly like the default fallback family. Tahoma measures the same
// way too when it is not installed.
TEST(GraphicsTest, MissingFamilyFallsBackToAnInstalledSansAndStillMeasures) {
    // The set-up installs Liberation Sans; DejaVu Sans is the fallback's fallback.
    const std::string fallback = platform::DefaultFontFamily();
    EXPECT_TRUE(fallback == "Liberation Sans" || fallback == "DejaVu Sans") << fallback;
    if (platform::FontFamilyInstalled("Liberation Sans")) {
        EXPECT_EQ(fallback, "Liberation Sans");
    }
    const platform::GSizeF tahoma = platform::MeasureString("Текст", {"Tahoma", 11, 0});
    const platform::GSizeF dejavu = platform::MeasureString("Текст", {fallback, 11, 0});
    const platform::GSizeF nothing = platform::MeasureString("Текст", {"No Such Family 123", 11, 0});
    EXPECT_GT(tahoma.Width, 10);
    EXPECT_GT(tahoma.Height, 8);
    EXPECT_EQ(nothing.Width, dejavu.Width);
    if (!platform::FontFamilyInstalled("Tahoma")) {
        EXPECT_EQ(tahoma.Width, dejavu.Width);
    }
}

// \r\n counts as one break, while a lone \n or \r each breaks on its own, so the second string has
// three lines.
TEST(GraphicsTest, LineBreaksAddLines) {
    const platform::TextFont f{"DejaVu Sans", 11, 0};
    const float one = platform::MeasureString("ab", f).Height;
    EXPECT_GT(platform::MeasureString("ab\r\ncd", f).Height, 1.5f * one);
    EXPECT_GT(platform::MeasureString("ab\ncd\rxy", f).Height, 2.5f * one);
}

// Near alignment keeps all ink in the left 50 columns of the 200-wide box, and far alignment keeps
// it in the right 50.
TEST(GraphicsTest, DrawStringPaintsInsideTheBoxWithItsAlignment) {
    struct Case {
        platform::StringAlignment h;
        int inkFrom, inkTo;  // columns where ink may be
    };
    for (const Case& c : {Case{platform::StringAlignmentNear, 0, 50}, Case{platform::StringAlignmentFar, 150, 200}}) {
        Bitmap b(200, 30);
        Graphics g(b);
        g.DrawString("ii", {"DejaVu Sans", 12, 0}, 0xFE000000, {0, 0, 200, 30}, c.h, platform::StringAlignmentNear);
        int inkInside = 0, inkOutside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                if (Alpha(b.GetPixel(x, y)) > 0) (x >= c.inkFrom && x < c.inkTo ? inkInside : inkOutside)++;
        EXPECT_GT(inkInside, 0);
        EXPECT_EQ(inkOutside, 0);
    }
}

// The outline of x 2, y 3, width 5, height 4 covers columns 2..7 and rows 3..7, that is, size plus
// one, and leaves the inside empty.
TEST(GraphicsTest, RectangleOutlineCoversWidthPlusOne) {
    Bitmap b(20, 20);
    Graphics(b).DrawRectangle(0xFFFF0000, {2, 3, 5, 4});
    struct Case {
        int x, y;
        uint32_t want;
    };
    for (const Case& c : {Case{2, 3, 0xFFFF0000}, Case{7, 3, 0xFFFF0000}, Case{7, 7, 0xFFFF0000},
                          Case{2, 7, 0xFFFF0000}, Case{8, 3, 0}, Case{2, 8, 0}, Case{4, 5, 0}})
        EXPECT_EQ(b.GetPixel(c.x, c.y), c.want) << c.x << "," << c.y;
}

// The rectangle 2,2 with width 8, height 20 and radius 6 leaves the corner pixel empty, fills the
// middle and left edge, and stops at x + width - 1 and y + height - 1.
TEST(GraphicsTest, RoundRectPathCutsCornersAndStaysInside) {
    Bitmap b(20, 30);
    {
        Graphics g(b);
        g.FillPath(0xFF00FF00, platform::RoundRectPath({2, 2, 8, 20}, 6));
    }
    EXPECT_EQ(b.GetPixel(2, 2), 0u);             // rounded corner
    EXPECT_EQ(b.GetPixel(5, 12), 0xFF00FF00u);   // middle
    EXPECT_EQ(b.GetPixel(2, 12), 0xFF00FF00u);   // left edge
    EXPECT_EQ(b.GetPixel(10, 12), 0u);           // right of x + width - 1
    EXPECT_EQ(b.GetPixel(5, 22), 0u);            // below y + height - 1
}

// Only pixels exactly equal to the key become the transparent replacement. The nearly white and
// the coloured pixels are copied unchanged.
TEST(GraphicsTest, ReplaceColorKeysOnlyTheExactValue) {
    Bitmap src = Bitmap::CreateRgb(3, 1, 0xFFFFFFFF);
    src.SetPixel(1, 0, 0xFFFFFFFE);
    src.SetPixel(2, 0, 0xFF102030);
    Bitmap dst(3, 1);
    platform::ReplaceColor(src, dst, 0x00FFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(Alpha(dst.GetPixel(0, 0)), 0);
    EXPECT_EQ(dst.GetPixel(1, 0), 0xFFFFFFFEu);
    EXPECT_EQ(dst.GetPixel(2, 0), 0xFF102030u);
}

// A run starts at alpha above 50 and continues while alpha is at least 50. The alphas
// 0,51,50,50,49,50,51,255,0,50 therefore give runs at x 1..3 and x 6..7, and the last 50 starts
// nothing. Runs are shifted by the given 100,200, and only row 1 has pixels, so y is 201.
TEST(GraphicsTest, AlphaRunsStartAbove50AndContinueAt50) {
    const uint8_t alphas[] = {0, 51, 50, 50, 49, 50, 51, 255, 0, 50};
    Bitmap b(10, 2);
    for (int x = 0; x < 10; ++x) b.SetPixel(x, 1, static_cast<uint32_t>(alphas[x]) << 24 | 0x00FFFFFF);
    const std::vector<platform::GRect> runs = platform::AlphaRuns(b, 100, 200);
    const std::vector<platform::GRect> want = {{101, 201, 3, 1}, {106, 201, 2, 1}};
    EXPECT_EQ(runs, want);
}

TEST(GraphicsTest, PngRoundTripKeepsAlphaAndReplacesOlderFile) {
    popup_test::TempDir dir;
    const std::string path = dir.File("p.png");
    {
        // The temporary stream closes at the end of the statement, so the old longer file is on
        // disk before SavePng writes over it.
        std::ofstream(path) << "an older, longer file that is not a picture at all";
    }
    Bitmap b(4, 3);
    b.SetPixel(1, 1, 0x80FF0000);
    b.SetPixel(3, 2, 0xFF00FF00);
    ASSERT_TRUE(b.SavePng(path));
    auto back = Bitmap::DecodeFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 4);
    EXPECT_EQ(back->Height(), 3);
    EXPECT_EQ(back->GetPixel(3, 2), 0xFF00FF00u);
    // The half-transparent pixel keeps its alpha exactly, while its red channel may drift by a
    // little rounding.
    EXPECT_EQ(Alpha(back->GetPixel(1, 1)), 0x80);
    EXPECT_NEAR(static_cast<int>((back->GetPixel(1, 1) >> 16) & 0xFF), 255, 2);
    EXPECT_EQ(back->GetPixel(0, 0), 0u);
}

// Each failure gives an empty result instead of a picture or a true return.
TEST(GraphicsTest, BadInputGivesNoPicture) {
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(Bitmap::Decode(junk));
    EXPECT_FALSE(Bitmap::DecodeFile("/nonexistent/picture.png"));
    EXPECT_FALSE(Bitmap(2, 2).SavePng("/nonexistent-dir/x.png"));
}

TEST(GraphicsTest, DrawImageScalesToTheDestination) {
    Bitmap src(2, 2);
    src.Clear(0xFF0000FF);
    Bitmap dst(10, 10);
    // The 2×2 source is scaled over the destination up to column 6 and row 4, and nothing beyond
    // is touched.
    Graphics(dst).DrawImage(src, {1, 1, 6, 4}, {0, 0, 2, 2});
    EXPECT_EQ(dst.GetPixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(dst.GetPixel(6, 4), 0xFF0000FFu);
    EXPECT_EQ(dst.GetPixel(7, 4), 0u);
    EXPECT_EQ(dst.GetPixel(6, 5), 0u);
}

// OpaqueCopy keeps the stored channels and forces alpha to 255. Half-white therefore becomes grey
// of about 128, and a transparent pixel becomes opaque black.
TEST(GraphicsTest, OpaqueCopyKeepsStoredChannelsWithFullAlpha) {
    Bitmap b(4, 4);
    b.SetPixel(1, 1, 0x80FFFFFF);  // stored premultiplied as about 0x80808080
    auto copy = b.OpaqueCopy(1, 1, 2, 2);
    ASSERT_TRUE(copy);
    const uint32_t p = copy->GetPixel(0, 0);
    EXPECT_EQ(Alpha(p), 255);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 1);
    EXPECT_EQ(copy->GetPixel(1, 1), 0xFF000000u);
}

}  // namespace
