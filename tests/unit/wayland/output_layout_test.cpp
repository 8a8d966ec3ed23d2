// The compositor's outputs as screens: xdg-output's logical rectangles or
// wl_output's geometry and mode over its scale, turned outputs, fractional
// scales, and which output counts as the primary one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wayland/output_layout.h"
#include "platform/wayland/sway_ipc.h"

using platform::Screen;
using platform::ScreenRect;
using platform::wayland::FocusedOutputName;
using platform::wayland::OutputDescription;
using platform::wayland::ScreenOf;
using platform::wayland::ScreensOf;

namespace {

TEST(OutputLayout, OutputBecomesLayoutRectangleAndScale) {
    struct Case {
        const char* name;
        OutputDescription output;
        ScreenRect rect;
        double scale;
    };
    const Case cases[] = {
        {"unscaled, with xdg-output", {"A", 0, 0, 1920, 1080, 0, 1, ScreenRect{0, 0, 1920, 1080}}, {0, 0, 1920, 1080}, 1},
        {"scale 2, with xdg-output",
         {"B", 1920, 0, 2560, 1440, 0, 2, ScreenRect{1920, 0, 1280, 720}}, {1920, 0, 1280, 720}, 2},
        {"scale 2 without xdg-output: the mode over the scale",
         {"B", 1920, 0, 2560, 1440, 0, 2, std::nullopt}, {1920, 0, 1280, 720}, 2},
        {"left of and above the origin", {"C", -1280, -720, 2560, 1440, 0, 2, ScreenRect{-1280, -720, 1280, 720}},
         {-1280, -720, 1280, 720}, 2},
        {"left of the origin without xdg-output", {"C", -1024, 0, 1024, 768, 0, 1, std::nullopt},
         {-1024, 0, 1024, 768}, 1},
        // The compositor says scale 2 (the next whole number); the logical size tells 1.5.
        {"fractional 1.5", {"D", 0, 0, 2880, 1620, 0, 2, ScreenRect{0, 0, 1920, 1080}}, {0, 0, 1920, 1080}, 1.5},
        {"logical size rounded by the compositor", {"E", 0, 0, 2561, 1440, 0, 2, ScreenRect{0, 0, 1280, 720}},
         {0, 0, 1280, 720}, 2},
        {"turned a quarter without xdg-output: width and height swap",
         {"F", 0, 0, 1920, 1080, 1, 1, std::nullopt}, {0, 0, 1080, 1920}, 1},
        {"turned a quarter, scale 2, with xdg-output",
         {"F", 0, 0, 2560, 1440, 3, 2, ScreenRect{0, 0, 720, 1280}}, {0, 0, 720, 1280}, 2},
        {"no scale event yet counts as 1", {"G", 5, 6, 800, 600, 0, 0, std::nullopt}, {5, 6, 800, 600}, 1},
        {"no mode yet: nothing", {"H", 0, 0, 0, 0, 0, 1, ScreenRect{0, 0, 800, 600}}, {}, 1},
        {"empty logical size: the mode over the scale", {"I", 10, 0, 1600, 1200, 0, 2, ScreenRect{10, 0, 0, 0}},
         {10, 0, 800, 600}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Screen s = ScreenOf(c.output);
        EXPECT_EQ(s.rect, c.rect);
        if (!c.rect.empty()) {
            EXPECT_DOUBLE_EQ(s.scale, c.scale);
        }
        EXPECT_FALSE(s.primary);
    }
}

TEST(OutputLayout, PrimaryIsTheFocusedOutputElseTheOneAtTheOriginElseTheFirst) {
    const OutputDescription left{"L", -1920, 0, 1920, 1080, 0, 1, ScreenRect{-1920, 0, 1920, 1080}};
    const OutputDescription origin{"O", 0, 0, 1920, 1080, 0, 1, ScreenRect{0, 0, 1920, 1080}};
    const OutputDescription right{"R", 1920, 0, 2560, 1440, 0, 2, ScreenRect{1920, 0, 1280, 720}};
    const OutputDescription noMode{"N", 0, 0, 0, 0, 0, 1, std::nullopt};
    struct Case {
        const char* name;
        std::vector<OutputDescription> outputs;
        std::string focused;
        std::vector<ScreenRect> rects;  // in the compositor's order
        int primary;                    // index into rects; -1: no screens
    };
    const Case cases[] = {
        {"the focused one", {left, origin, right}, "R", {left.logical.value(), origin.logical.value(), {1920, 0, 1280, 720}}, 2},
        {"no focus known: the one at the origin", {left, origin, right}, "", {left.logical.value(), origin.logical.value(), {1920, 0, 1280, 720}}, 1},
        {"focused name unknown: the one at the origin", {right, origin}, "X", {{1920, 0, 1280, 720}, origin.logical.value()}, 1},
        {"none at the origin: the first", {right, left}, "", {{1920, 0, 1280, 720}, left.logical.value()}, 0},
        {"an output without a mode is left out", {noMode, right}, "N", {{1920, 0, 1280, 720}}, 0},
        {"no outputs", {}, "O", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ScreenList screens = ScreensOf(c.outputs, c.focused);
        ASSERT_EQ(screens.size(), c.rects.size());
        for (std::size_t i = 0; i < screens.size(); ++i) {
            EXPECT_EQ(screens[i].rect, c.rects[i]) << i;
            EXPECT_EQ(screens[i].primary, static_cast<int>(i) == c.primary) << i;
        }
    }
}

TEST(OutputLayout, FocusedOutputInSwaysOutputList) {
    struct Case {
        const char* name;
        std::string json;
        std::string focused;
    };
    const Case cases[] = {
        {"second focused", R"([{"name":"HEADLESS-1","focused":false},{"name":"HEADLESS-2","focused":true}])",
         "HEADLESS-2"},
        {"none focused", R"([{"name":"HEADLESS-1","focused":false}])", ""},
        {"not a list", R"({"name":"HEADLESS-1","focused":true})", ""},
        {"not JSON", "HEADLESS-1", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FocusedOutputName(c.json), c.focused);
    }
}

}  // namespace
