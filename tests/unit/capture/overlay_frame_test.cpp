#include <gtest/gtest.h>

#include <random>

#include "capture/overlay_frame.h"
#include "capture_fixture.h"

using namespace capture;
using capturetest::Desktop;
using capturetest::NoisePicture;

namespace {

// The frame drawn the plain way, pixel by pixel, from its definition: the
// dotted guide lines from the screen edges (drawn like a line from the edge
// to the outline, end point excluded), the outline on the outermost selected
// pixels, the clear cross, and the loupe over everything.
Image Reference(const Image& pic, const TLoupeGeometry& g, TPoint p1, TPoint p2) {
    Image f = pic;
    if (p2.X == -1) return f;
    const int W = pic.width, H = pic.height;
    auto set = [&](int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < W && y < H) f.at(x, y) = c;
    };
    if (p1.X != -1) {
        const int left = std::min(p1.X, p2.X), right = std::max(p1.X, p2.X);
        const int top = std::min(p1.Y, p2.Y), bottom = std::max(p1.Y, p2.Y);
        auto dotted = [&](int x, int y, int toX, int toY) {
            const int dx = (toX > x) - (toX < x), dy = (toY > y) - (toY < y);
            for (int k = 0; x != toX || y != toY; ++k, x += dx, y += dy)
                if ((k / 3) % 2 == 0) set(x, y, 0x000000);
        };
        for (int x : {p1.X, p2.X}) {
            dotted(x, 0, x, top);
            dotted(x, H, x, bottom);
        }
        for (int y : {p1.Y, p2.Y}) {
            dotted(0, y, left, y);
            dotted(W, y, right, y);
        }
        // Rectangle(left, top, right + 1, bottom + 1) with a one-pixel pen.
        for (int x = left; x <= right; ++x) {
            set(x, top, 0xFF0000);
            set(x, bottom, 0xFF0000);
        }
        for (int y = top; y <= bottom; ++y) {
            set(left, y, 0xFF0000);
            set(right, y, 0xFF0000);
        }
        for (int d = -9; d <= 9; ++d) {
            if (p2.X + d >= 0 && p2.X + d < W) f.at(p2.X + d, p2.Y) = pic.at(p2.X + d, p2.Y);
            if (p2.Y + d >= 0 && p2.Y + d < H) f.at(p2.X, p2.Y + d) = pic.at(p2.X, p2.Y + d);
        }
    }
    if (g.visible) {
        Image lb;
        DrawLoupe(g, pic, p2.X, p2.Y, lb);
        const int top = LoupeTopFor(g, H, p2.X, p2.Y);
        for (int y = 0; y < lb.height; ++y)
            for (int x = 0; x < lb.width; ++x) set(5 + x, top + y, lb.at(x, y));
    }
    return f;
}

::testing::AssertionResult SameFrame(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y))
                return ::testing::AssertionFailure() << "first difference at " << x << "," << y << ": " << std::hex
                                                     << a.at(x, y) << " vs " << b.at(x, y);
    return ::testing::AssertionSuccess();
}

struct FrameCase {
    const char* name;
    TPoint p1, p2;
};

class FramePixels : public ::testing::TestWithParam<FrameCase> {};

// Single frames at places that matter: before the press, both drag
// directions, one-pixel selections, corners and edges of the screen.
TEST_P(FramePixels, FullFrameFollowsTheRules) {
    const Image pic = NoisePicture(160, 120, 3);
    const TLoupeGeometry g = FitLoupe(160, 120, true, 3, 9, 7);
    const FrameCase& c = GetParam();
    EXPECT_TRUE(SameFrame(TOverlayFrame::FullFrame(pic, g, c.p1, c.p2), Reference(pic, g, c.p1, c.p2)));
    EXPECT_TRUE(SameFrame(TOverlayFrame::FullFrame(pic, TLoupeGeometry{}, c.p1, c.p2),
                          Reference(pic, TLoupeGeometry{}, c.p1, c.p2)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramePixels,
    ::testing::Values(FrameCase{"no_movement_yet", {-1, -1}, {-1, -1}}, FrameCase{"moving_before_press", {-1, -1}, {80, 60}},
                      FrameCase{"down_right", {20, 30}, {120, 90}}, FrameCase{"up_left", {120, 90}, {20, 30}},
                      FrameCase{"one_pixel_wide", {50, 10}, {50, 100}}, FrameCase{"one_pixel_high", {10, 50}, {150, 50}},
                      FrameCase{"single_pixel", {70, 70}, {70, 70}}, FrameCase{"screen_corners", {0, 0}, {159, 119}},
                      FrameCase{"at_the_loupe", {100, 5}, {2, 118}}, FrameCase{"edge_short_guides", {1, 1}, {158, 118}}),
    [](const auto& info) { return std::string(info.param.name); });

// A few pixels stated outright, so that a shared misunderstanding of the
// rules in both renderers cannot hide.
TEST(FramePixels, OutlineGuidesAndCrossByHand) {
    const Image pic = NoisePicture(100, 80, 4);
    const Image f = TOverlayFrame::FullFrame(pic, TLoupeGeometry{}, {20, 10}, {60, 50});
    EXPECT_EQ(f.at(20, 10), 0xFF0000u);   // corner of the outline at Point1
    EXPECT_EQ(f.at(40, 10), 0xFF0000u);   // top edge
    EXPECT_EQ(f.at(20, 30), 0xFF0000u);   // left edge
    EXPECT_EQ(f.at(40, 30), pic.at(40, 30));  // inside stays the picture
    EXPECT_EQ(f.at(61, 30), pic.at(61, 30));  // Rectangle(.., right + 1, ..) ends at column right
    EXPECT_EQ(f.at(60, 50), pic.at(60, 50));  // the cross clears the corner under the cursor
    EXPECT_EQ(f.at(60, 41), pic.at(60, 41));  // 9 pixels up from the cursor
    EXPECT_EQ(f.at(60, 40), 0xFF0000u);       // the 10th is outline again
    EXPECT_EQ(f.at(51, 50), pic.at(51, 50));
    EXPECT_EQ(f.at(50, 50), 0xFF0000u);
    // Guides on column 20 from the top edge: rows 0-2 dark, 3-5 clear, 6-8 dark, row 9 clear (6..8 on, 9 off).
    EXPECT_EQ(f.at(20, 0), 0u);
    EXPECT_EQ(f.at(20, 2), 0u);
    EXPECT_EQ(f.at(20, 3), pic.at(20, 3));
    EXPECT_EQ(f.at(20, 6), 0u);
    EXPECT_EQ(f.at(20, 9), pic.at(20, 9));
    // From the bottom edge the pattern counts from row 80 (just off the screen): 79, 78 dark, 77-75 clear.
    EXPECT_EQ(f.at(60, 79), 0u);
    EXPECT_EQ(f.at(60, 76), pic.at(60, 76));
    EXPECT_EQ(f.at(60, 74), 0u);
    // Rows of both corners carry guides to the left edge, none inside.
    EXPECT_EQ(f.at(0, 10), 0u);
    EXPECT_EQ(f.at(0, 50), 0u);
    EXPECT_EQ(f.at(99, 50), 0u);              // from the right edge, counted from column 100
    EXPECT_EQ(f.at(97, 50), pic.at(97, 50));
}

struct WalkCase {
    const char* name;
    uint32_t seed;
    int w, h;
    int scale, nx, ny;
    bool zoom;
};

class IncrementalFrames : public ::testing::TestWithParam<WalkCase> {};

// A scripted random walk through the real overlay: moves (many into and out
// of the loupe's corner zone and along the edges), the press, arrow keys.
// After every step the window shows exactly the full frame of that state,
// although only changed rectangles were pushed to it (and parts of it were
// uncovered now and then).
TEST_P(IncrementalFrames, WindowAlwaysShowsTheFullFrame) {
    const WalkCase& c = GetParam();
    Desktop desk(NoisePicture(c.w, c.h, c.seed));
    desk.state.ZoomScale = c.scale;
    desk.state.ZoomCountX = c.nx;
    desk.state.ZoomCountY = c.ny;
    desk.state.UseZoom = c.zoom;
    TMainWindow* o = desk.Start(0);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(desk.window.opened);
    const TLoupeGeometry g = o->Loupe();
    ASSERT_EQ(g.visible, c.zoom);

    std::mt19937 rng(c.seed);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int x = 0, y = 0, switches = 0, lastTop = -1;
    TPoint shownP1;
    std::size_t pushed = 0;
    for (int step = 0; step < 400; ++step) {
        const int kind = rnd(0, 9);
        if (kind < 3) {  // anywhere
            x = rnd(0, c.w - 1);
            y = rnd(0, c.h - 1);
        } else if (kind < 6) {  // in and around the loupe's bottom-left zone
            x = rnd(0, std::min(c.w - 1, g.width + 20));
            y = rnd(std::max(0, c.h - g.height - 20), c.h - 1);
        } else if (kind < 8) {  // small steps
            x = std::clamp(x + rnd(-3, 3), 0, c.w - 1);
            y = std::clamp(y + rnd(-3, 3), 0, c.h - 1);
        } else {  // an arrow key, then the move the pointer makes
            const int dir = rnd(0, 3);
            o->KeyDown(static_cast<platform::OverlayKey>(1 + dir));
            ASSERT_FALSE(desk.window.pointerMoves.empty());
            auto [dx, dy] = desk.window.pointerMoves.back();
            x = std::clamp(x + dx, 0, c.w - 1);
            y = std::clamp(y + dy, 0, c.h - 1);
        }
        // A press draws nothing by itself: the frame shown is that of the
        // last movement that changed the position.
        const TPoint before = o->Point2;
        o->MouseMove(x, y);
        if (!(o->Point2 == before)) shownP1 = o->Point1;
        if (step == 60) o->ButtonDown(x, y);
        if (g.visible && desk.window.live) {
            const int top = o->Point2.X == -1 ? -1 : LoupeTopFor(g, c.h, o->Point2.X, o->Point2.Y);
            if (lastTop != -1 && top != lastTop) ++switches;
            lastTop = top;
        }
        // Only what changed goes to the window: at most the old and the new
        // loupe and the lines of both frames, never whole frames.
        const std::size_t limit =
            2 * static_cast<std::size_t>(g.width) * g.height + 24 * static_cast<std::size_t>(c.w + c.h);
        ASSERT_LE(desk.window.updatedPixels - pushed, limit) << "step " << step;
        pushed = desk.window.updatedPixels;
        if (step % 50 == 25 && desk.window.live) {
            // Part of the window uncovered: it shows the bare picture until patched.
            const int ex = rnd(0, c.w - 1), ey = rnd(0, c.h - 1);
            desk.window.live->Expose({ex, ey, rnd(1, c.w - ex), rnd(1, c.h - ey)}, desk.screen);
            pushed = desk.window.updatedPixels;
        }
        ASSERT_TRUE(SameFrame(desk.window.shown, Reference(desk.screen, g, shownP1, o->Point2)))
            << "step " << step << " at " << x << "," << y;
    }
    if (c.zoom) {
        EXPECT_GT(switches, 5) << "the walk should make the loupe change corners";
    }
    o->Cancel();
    desk.RunQueue();
}

INSTANTIATE_TEST_SUITE_P(Walks, IncrementalFrames,
                         ::testing::Values(WalkCase{"small_loupe", 1, 200, 150, 5, 11, 9, true},
                                           WalkCase{"default_loupe", 2, 640, 400, 9, 51, 31, true},
                                           WalkCase{"even_counts", 3, 300, 300, 7, 20, 12, true},
                                           WalkCase{"scale_one", 4, 120, 90, 1, 15, 15, true},
                                           WalkCase{"no_loupe", 5, 200, 150, 9, 51, 31, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
