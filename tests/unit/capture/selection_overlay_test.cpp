#include <gtest/gtest.h>

#include "capture/selection_overlay.h"
#include "capture_fixture.h"

using namespace capture;
using capturetest::Desktop;
using capturetest::NoisePicture;
using platform::OverlayKey;
using platform::ScreenRect;

namespace {

Image Crop(const Image& pic, int x, int y, int w, int h) {
    Image out(w, h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < pic.width && y + j < pic.height) out.at(i, j) = pic.at(x + i, y + j);
    return out;
}

class OverlayTest : public ::testing::Test {
protected:
    Desktop desk{NoisePicture(200, 150, 9)};
    void SetUp() override { desk.state.ScrShotDir = "/shots/"; }
    // The one report the overlay makes, after the event loop ran.
    capturetest::Report OnlyReport(TMainWindow* o) {
        EXPECT_TRUE(desk.reports.empty()) << "reported before the event loop ran";
        desk.RunQueue();
        EXPECT_EQ(desk.reports.size(), 1u);
        if (desk.reports.empty()) return {nullptr, 0, -1, -1};
        EXPECT_EQ(desk.reports[0].sender, o);
        EXPECT_EQ(desk.reports[0].msg, WM_DESTROY);
        return desk.reports[0];
    }
    const Image* Saved() {
        auto it = desk.files.find("/shots/!screenshot.png");
        return it == desk.files.end() ? nullptr : &it->second;
    }
};

struct DragCase {
    const char* name;
    std::vector<std::pair<int, int>> movesBefore;  // pointer moves before the press
    std::pair<int, int> press;
    std::vector<std::pair<int, int>> movesAfter;
    int x, y, w, h;  // expected result; w = 0: nothing saved
};

class OverlayDrags : public OverlayTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(OverlayDrags, SavesTheSelection) {
    const DragCase& c = GetParam();
    TMainWindow* o = desk.Start(0);
    ASSERT_NE(o, nullptr);
    for (auto [x, y] : c.movesBefore) o->MouseMove(x, y);
    o->ButtonDown(c.press.first, c.press.second);
    for (auto [x, y] : c.movesAfter) o->MouseMove(x, y);
    o->ButtonUp(199, 149);  // the release position is not the corner
    EXPECT_TRUE(desk.window.closed);
    const auto r = OnlyReport(o);
    EXPECT_EQ(r.w, c.w);
    EXPECT_EQ(r.h, c.h);
    if (c.w == 0) {
        EXPECT_EQ(Saved(), nullptr);
        return;
    }
    ASSERT_NE(Saved(), nullptr);
    const Image expected = Crop(desk.screen, c.x, c.y, c.w, c.h);
    EXPECT_EQ(Saved()->width, c.w);
    EXPECT_EQ(Saved()->height, c.h);
    EXPECT_EQ(Saved()->pixels, expected.pixels);
    EXPECT_EQ(desk.state.ScrShotResultWidth, c.w);
    EXPECT_EQ(desk.state.ScrShotResultHeight, c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayDrags,
    ::testing::Values(
        DragCase{"down_right", {{10, 20}}, {10, 20}, {{30, 40}, {50, 60}}, 10, 20, 41, 41},
        DragCase{"up_left", {{50, 60}}, {50, 60}, {{30, 30}, {10, 20}}, 10, 20, 41, 41},
        DragCase{"down_left", {{50, 20}}, {50, 20}, {{10, 60}}, 10, 20, 41, 41},
        DragCase{"up_right", {{10, 60}}, {10, 60}, {{50, 20}}, 10, 20, 41, 41},
        DragCase{"one_pixel_wide", {{70, 5}}, {70, 5}, {{70, 100}}, 70, 5, 1, 96},
        DragCase{"one_pixel_high", {{3, 80}}, {3, 80}, {{190, 80}}, 3, 80, 188, 1},
        DragCase{"whole_screen_corners", {{0, 0}}, {0, 0}, {{199, 149}}, 0, 0, 200, 150},
        // A click without a drag takes the whole screen.
        DragCase{"click_without_drag", {{40, 40}}, {40, 40}, {}, 0, 0, 200, 150},
        // A press with no movement ever seen: nothing.
        DragCase{"no_movement_at_all", {}, {40, 40}, {}, 0, 0, 0, 0},
        // Moves outside the window (a grabbed pointer on another screen) count at the edge.
        DragCase{"beyond_the_edges", {{5, 5}}, {5, 5}, {{-40, 400}}, 0, 5, 6, 145}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, ButtonUpBeforeAnyPressSavesNothing) {
    TMainWindow* o = desk.Start(0);
    o->MouseMove(10, 10);
    o->MouseMove(20, 20);
    o->ButtonUp(20, 20);
    EXPECT_EQ(OnlyReport(o).w, 0);
    EXPECT_EQ(Saved(), nullptr);
}

TEST_F(OverlayTest, EscapeBeforeAndDuringDrag) {
    for (bool dragging : {false, true}) {
        desk.reports.clear();
        TMainWindow* o = desk.Start(0);
        o->MouseMove(10, 10);
        if (dragging) {
            o->ButtonDown(10, 10);
            o->MouseMove(50, 50);
        }
        o->KeyDown(OverlayKey::Escape);
        EXPECT_TRUE(desk.window.closed);
        // Late input after the close changes nothing.
        o->ButtonUp(50, 50);
        const auto r = OnlyReport(o);
        EXPECT_EQ(r.w, 0);
        EXPECT_EQ(r.h, 0);
        EXPECT_EQ(Saved(), nullptr);
    }
}

TEST_F(OverlayTest, ArrowKeysMoveThePointerOnePixel) {
    TMainWindow* o = desk.Start(0);
    const std::pair<OverlayKey, std::pair<int, int>> keys[] = {
        {OverlayKey::Left, {-1, 0}}, {OverlayKey::Up, {0, -1}}, {OverlayKey::Right, {1, 0}}, {OverlayKey::Down, {0, 1}}};
    for (auto& [key, step] : keys) {
        o->KeyDown(key);
        EXPECT_EQ(desk.window.pointerMoves.back(), step);
    }
    o->Cancel();
    desk.RunQueue();
}

TEST_F(OverlayTest, WholeScreenMode) {
    TMainWindow* o = desk.Start(ssoEntireScr);
    EXPECT_FALSE(desk.window.opened) << "no window in the immediate modes";
    const auto r = OnlyReport(o);
    EXPECT_EQ(r.w, 200);
    EXPECT_EQ(r.h, 150);
    ASSERT_NE(Saved(), nullptr);
    EXPECT_EQ(Saved()->pixels, desk.screen.pixels);
}

struct ActiveCase {
    const char* name;
    ScreenRect primary;
    std::optional<ScreenRect> frame;  // root coordinates
    int x, y, w, h;                   // expected crop in primary coordinates
};

class ActiveWindowMode : public OverlayTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ActiveWindowMode, SavesTheFrameRectangle) {
    const ActiveCase& c = GetParam();
    desk.primary = c.primary;
    desk.active = c.frame;
    // The fake grab reads the screen picture from its top-left, whatever the origin.
    TMainWindow* o = desk.Start(ssoActiveWindow | ssoEntireScr);  // the active window wins
    const auto r = OnlyReport(o);
    EXPECT_EQ(r.w, c.w);
    EXPECT_EQ(r.h, c.h);
    ASSERT_NE(Saved(), nullptr);
    const Image primaryPic = Crop(desk.screen, 0, 0, c.primary.width, c.primary.height);
    EXPECT_EQ(Saved()->pixels, Crop(primaryPic, c.x, c.y, c.w, c.h).pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ActiveWindowMode,
    ::testing::Values(ActiveCase{"inside", {0, 0, 200, 150}, ScreenRect{20, 30, 100, 50}, 20, 30, 100, 50},
                      // A maximised window 8 pixels beyond each side: black outer columns.
                      ActiveCase{"beyond_edges", {0, 0, 200, 150}, ScreenRect{-8, -8, 216, 166}, -8, -8, 216, 166},
                      ActiveCase{"no_active_window", {0, 0, 200, 150}, std::nullopt, 0, 0, 200, 150},
                      // The primary output starts at (1000, 0) of the root window.
                      ActiveCase{"primary_not_at_origin", {1000, 0, 150, 100}, ScreenRect{1010, 20, 30, 40}, 10, 20, 30, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, ActiveWindowFullyOffScreenIsBlack) {
    desk.active = ScreenRect{-300, 10, 50, 20};
    TMainWindow* o = desk.Start(ssoActiveWindow);
    EXPECT_EQ(OnlyReport(o).w, 50);
    ASSERT_NE(Saved(), nullptr);
    for (uint32_t p : Saved()->pixels) ASSERT_EQ(p, 0u);
}

// Every failure ends in one 0 x 0 report from the event loop, so the
// controller never keeps believing an overlay runs.
struct FailureCase {
    const char* name;
    TScrShotOptions options;
    bool grabFails, writeFails, windowFails;
};

class OverlayFailures : public OverlayTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OverlayFailures, ReportZeroByZero) {
    const FailureCase& c = GetParam();
    desk.grabFails = c.grabFails;
    desk.writeFails = c.writeFails;
    desk.window.failOpen = c.windowFails;
    TMainWindow* o = desk.Start(c.options);
    ASSERT_NE(o, nullptr);
    if (c.options == 0 && !c.grabFails && !c.windowFails) {
        o->MouseMove(10, 10);
        o->ButtonDown(10, 10);
        o->MouseMove(60, 60);
        o->ButtonUp(60, 60);
    }
    // Only a refused write is told apart, so the user can hear of it.
    EXPECT_EQ(o->WriteFailed(), c.writeFails);
    const auto r = OnlyReport(o);
    EXPECT_EQ(r.w, 0);
    EXPECT_EQ(r.h, 0);
    EXPECT_EQ(desk.state.ScrShotResultWidth, 0);
    EXPECT_EQ(Saved(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayFailures,
                         ::testing::Values(FailureCase{"grab_whole", ssoEntireScr, true, false, false},
                                           FailureCase{"grab_region", 0, true, false, false},
                                           FailureCase{"write_whole", ssoEntireScr, false, true, false},
                                           FailureCase{"write_active", ssoActiveWindow, false, true, false},
                                           FailureCase{"write_region", 0, false, true, false},
                                           FailureCase{"no_window", 0, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The loupe values are fitted to the screen and the lowered counts kept.
TEST_F(OverlayTest, LoweredCountsStay) {
    Desktop wide{NoisePicture(1000, 300, 1)};
    wide.state.ZoomScale = 9;
    wide.state.ZoomCountX = 57;
    wide.state.ZoomCountY = 5;
    wide.state.UseZoom = true;
    TMainWindow* o = wide.Start(0);
    EXPECT_EQ(wide.state.ZoomCountX, 54);
    EXPECT_EQ(wide.state.ZoomCountY, 5);
    EXPECT_EQ(o->Loupe().width, 487);
    o->Cancel();
    wide.RunQueue();
}

// On a dense screen the loupe's cells grow by the screen's factor (rounded
// as the windows round); the overlay itself stays one screen pixel per
// picture pixel. Factors that make no sense count as 1.
TEST_F(OverlayTest, LoupeCellsGrowWithTheScreensDensity) {
    struct Case {
        double density;
        int pitch;
    };
    for (const Case c : {Case{1.0, 9}, Case{1.25, 11}, Case{1.5, 14}, Case{2.0, 18}, Case{0.5, 9}, Case{9.0, 9}}) {
        SCOPED_TRACE(c.density);
        Desktop dense{NoisePicture(1000, 600, 2)};
        dense.density = c.density;
        dense.state.ZoomScale = 9;
        dense.state.ZoomCountX = 11;
        dense.state.ZoomCountY = 7;
        TMainWindow* o = dense.Start(0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Loupe().scale, c.pitch);
        EXPECT_EQ(o->Loupe().countX, 11);
        EXPECT_EQ(o->Loupe().width, 11 * c.pitch + 1);
        EXPECT_EQ(o->Loupe().height, 7 * c.pitch + 1);
        EXPECT_EQ(dense.window.shown.width, 1000);
        o->Cancel();
        dense.RunQueue();
    }
}

}  // namespace
