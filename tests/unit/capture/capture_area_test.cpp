// Which rectangle a capture copies for each Screen choice, with monitors at
// negative coordinates (as Wayland and other desktops place a monitor left
// of or above the primary one), and the black gaps of "all screens".
#include <gtest/gtest.h>

#include "capture/capture_area.h"

namespace {

using capture::TScreenChoice;
using platform::ScreenList;
using platform::ScreenRect;

// A primary at the origin, one monitor left of it and lower, one above it.
const ScreenRect kPrimary{0, 0, 1920, 1080};
const ScreenRect kLeft{-1280, 200, 1280, 1024};
const ScreenRect kAbove{300, -900, 1600, 900};
const ScreenList kScreens{{kLeft, 1.0, false}, {kPrimary, 1.0, true}, {kAbove, 1.0, false}};

struct AreaCase {
    const char* name;
    TScreenChoice choice;
    platform::ScreenPoint pointer;
    ScreenList screens;
    ScreenRect expected;
};

TEST(CaptureArea, EachChoicePicksItsRectangle) {
    const ScreenRect primaryArea = kPrimary;
    const AreaCase cases[] = {
        {"primary_ignores_the_pointer", TScreenChoice::Primary, {-100, 300}, kScreens, kPrimary},
        {"pointer_on_a_negative_monitor", TScreenChoice::Pointer, {-1, 200}, kScreens, kLeft},
        {"pointer_on_the_left_edge", TScreenChoice::Pointer, {-1280, 1223}, kScreens, kLeft},
        {"pointer_just_below_the_left_monitor", TScreenChoice::Pointer, {-1, 1224}, kScreens, kPrimary},
        {"pointer_above", TScreenChoice::Pointer, {1899, -1}, kScreens, kAbove},
        {"pointer_on_the_primary", TScreenChoice::Pointer, {0, 0}, kScreens, kPrimary},
        {"pointer_in_a_gap", TScreenChoice::Pointer, {-5, -5}, kScreens, kPrimary},
        {"all_is_the_bounding_box", TScreenChoice::All, {0, 0}, kScreens, {-1280, -900, 3200, 2124}},
        {"no_screens_known", TScreenChoice::All, {0, 0}, {}, kPrimary},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(capture::CaptureArea(c.choice, c.screens, c.pointer, primaryArea), c.expected);
    }
}

TEST(CaptureArea, StoredValuesMapToChoices) {
    const std::pair<int, TScreenChoice> cases[] = {
        {0, TScreenChoice::Primary}, {1, TScreenChoice::Pointer}, {2, TScreenChoice::All},
        {3, TScreenChoice::Primary}, {-1, TScreenChoice::Primary},
    };
    for (const auto& [value, choice] : cases) EXPECT_EQ(capture::ScreenChoiceFromInt(value), choice) << value;
}

TEST(CaptureArea, GapsOfTheBoundingBoxTurnBlack) {
    // Two monitors, the left one lower and at negative coordinates:
    // +---+-----+      rows 0-1 of columns 0-1 are no monitor's.
    // |gap|  P  |
    // +---+     |
    // | L |     |
    // +---+-----+
    const ScreenList screens{{{-2, 2, 2, 2}, 1.0, false}, {{0, 0, 3, 4}, 1.0, true}};
    const ScreenRect area = platform::BoundingBox(screens);
    ASSERT_EQ(area, (ScreenRect{-2, 0, 5, 4}));
    EXPECT_TRUE(capture::HasGaps(area, screens));
    EXPECT_FALSE(capture::HasGaps({0, 0, 3, 4}, screens)) << "the primary alone";
    EXPECT_FALSE(capture::HasGaps({-2, 2, 5, 2}, screens)) << "the rows both monitors share";
    EXPECT_FALSE(capture::HasGaps({0, 0, 4, 2}, {{{0, 0, 2, 2}, 1.0, true}, {{2, 0, 2, 2}, 1.0, false}}))
        << "side by side";
    EXPECT_TRUE(capture::HasGaps({0, 0, 5, 2}, {{{0, 0, 2, 2}, 1.0, true}, {{3, 0, 2, 2}, 1.0, false}}))
        << "a column apart";
    Image picture(area.width, area.height, 0x777777);
    capture::BlackenUncovered(picture, area, screens);
    const char* expected[] = {"..###", "..###", "#####", "#####"};
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            EXPECT_EQ(picture.at(x, y), expected[y][x] == '#' ? 0x777777u : 0u) << x << "," << y;
}

}  // namespace
