// Several outputs of a headless sway, one of them at scale 2: the program
// takes its screens from the compositor (logical rectangles, the focused
// output as the primary one) and shrinks the scaled output's frame to its
// logical size, so "all" is the layout's bounding box one picture pixel per
// layout pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/codecs/png_codec.h"
#include "tests/support/app_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"
#include "tests/support/wayland_session.h"

using namespace std::chrono_literals;
using testsupport::AppUnderTest;
using testsupport::FirstDifference;
using testsupport::WaitUntil;
using testsupport::WaylandSession;

namespace {

// The first output: unscaled, at the origin, showing the desktop picture.
constexpr int kW = 1280, kH = 720;
// The second: 1600x1200 device pixels at scale 2, so 800x600 layout pixels
// right of the first; the layout's bounding box leaves 120 rows under it.
constexpr int kScaledX = kW, kScaledW = 800, kScaledH = 600;
constexpr uint32_t kQuarters[4] = {0xC02010, 0x10A040, 0x2040D0, 0xE0E020};

// Four blocks of colour: the compositor's upscaling blurs only their seams.
Image Quarters(int w, int h) {
    Image p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = kQuarters[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
    return p;
}

// The first difference between the part of shot at (x0, y0) of w x h and the
// quarters picture stretched to that size, leaving out 4 pixels on each side
// of the seams; empty when none.
std::string QuartersDiffer(const Image& shot, int x0, int y0, int w, int h) {
    if (shot.width < x0 + w || shot.height < y0 + h) return "the picture is too small";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = std::abs(x - w / 2), dy = std::abs(y - h / 2);
            if (dx < 4 || dy < 4 || x < 4 || y < 4 || x >= w - 4 || y >= h - 4) continue;
            const uint32_t want = kQuarters[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            const uint32_t got = shot.at(x0 + x, y0 + y) & 0xFFFFFF;
            if (got != want) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %06x, expected %06x", x, y, got, want);
                return text;
            }
        }
    return "";
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};
Box Union(const Box& a, const Box& b) {
    const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return {l, t, std::max(a.x + a.width, b.x + b.width) - l, std::max(a.y + a.height, b.y + b.height) - t};
}
bool Inside(const Box& b, int x, int y) { return x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height; }

Image Crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.at(i, j) = src.at(x + i, y + j) & 0xFFFFFF;
    return out;
}

class WaylandScreensE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::MakeTempDir("vornika-wl-screens");
        desktop = testsupport::DesktopPicture(kW, kH);
        ASSERT_TRUE(codecs::WritePngFile(desktop, dir + "/desktop.png"));
        ASSERT_TRUE(codecs::WritePngFile(Quarters(kScaledW, kScaledH), dir + "/quarters.png"));
        WaylandSession::Options o;
        o.width = kW;
        o.height = kH;
        o.background = dir + "/desktop.png";
        session = std::make_unique<WaylandSession>(o);
        ASSERT_EQ(session->error(), "");
        ASSERT_EQ(session->Run({"swaymsg", "create_output"}).status, 0);
        const testsupport::CommandResult set = session->Run(
            {"swaymsg", "output HEADLESS-2 mode 1600x1200 position " + std::to_string(kScaledX) +
                            " 0 scale 2 bg " + dir + "/quarters.png stretch"});
        ASSERT_EQ(set.status, 0) << set.out;
        // Both outputs show their pictures.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::optional<Image> all = Grab("HEADLESS-1");
                const std::optional<Image> scaled = Grab("HEADLESS-2");
                return all && scaled && FirstDifference(*all, desktop).empty() && scaled->width == 2 * kScaledW &&
                       (scaled->at(kScaledW / 2, kScaledH / 2) & 0xFFFFFF) == kQuarters[0];
            },
            10s))
            << session->Run({"swaymsg", "-t", "get_outputs"}).out;
        app = std::make_unique<AppUnderTest>(session->Env());
        app->WriteIni("[Form]\nShowFormStart=0\n");
    }
    void TearDown() override {
        app.reset();
        session.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // One output as grim copies it: in its device pixels, or in layout pixels.
    std::optional<Image> Grab(const std::string& output, bool layoutPixels = false) const {
        const std::string file = dir + "/" + output + ".png";
        std::vector<std::string> argv = {"grim", "-o", output, file};
        if (layoutPixels) argv.insert(argv.begin() + 1, {"-s", "1"});
        if (session->Run(argv).status != 0) return std::nullopt;
        return codecs::DecodePngFile(file);
    }

    std::string dir;
    Image desktop;
    std::unique_ptr<WaylandSession> session;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(WaylandScreensE2E, CaptureTakesTheOutputsInLogicalPixels) {
    struct Case {
        const char* name;
        int scaledX, scaledY;  // the scaled output's layout position
        const char* focus;     // the output sway has focused when the command starts
        const char* screen;    // --screen; empty: the setting decides
        const char* ini;
        const char* transform;  // the scaled output's
        bool desktop, quarters;  // which outputs the picture shows
    };
    const Case cases[] = {
        {"all: the bounding box, black under the smaller output", kW, 0, "HEADLESS-1", "all", "", "normal", true, true},
        {"all, the scaled output left of and above the origin", -kScaledW, -200, "HEADLESS-1", "all", "", "normal",
         true, true},
        {"Screen=2 in the settings", kW, 120, "HEADLESS-1", "", "[Screenshot]\nScreen=2\n", "normal", true, true},
        {"primary: the focused output, scaled", kW, 0, "HEADLESS-2", "primary", "", "normal", false, true},
        {"primary: the focused output, unscaled", kW, 0, "HEADLESS-1", "primary", "", "normal", true, false},
        {"all, the scaled output turned a quarter", kW, 0, "HEADLESS-1", "all", "", "90", true, true},
        {"primary, the scaled output turned three quarters", kW, 0, "HEADLESS-2", "primary", "", "270", false, true},
        {"primary, the scaled output upside down and mirrored", kW, 0, "HEADLESS-2", "primary", "", "flipped-180",
         false, true},
        {"primary, the scaled output mirrored and turned", kW, 0, "HEADLESS-2", "primary", "", "flipped-90", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string position = std::to_string(c.scaledX) + " " + std::to_string(c.scaledY);
        ASSERT_EQ(session->Run({"swaymsg", "--", "output HEADLESS-2 position " + position + " transform " + c.transform})
                      .status,
                  0);
        ASSERT_EQ(session->Run({"swaymsg", "focus", "output", c.focus}).status, 0);
        // The output shows the quarters again, redrawn for its new shape.
        const bool turned = std::strchr(c.transform, '9') || std::strchr(c.transform, '7');
        const Box first{0, 0, kW, kH},
            scaled{c.scaledX, c.scaledY, turned ? kScaledH : kScaledW, turned ? kScaledW : kScaledH};
        std::string redrawn;
        WaitUntil(
            [&] {
                const std::optional<Image> now = Grab("HEADLESS-2", true);
                redrawn = now ? QuartersDiffer(*now, 0, 0, scaled.width, scaled.height) : "no picture from grim";
                return redrawn.empty();
            },
            5s);
        ASSERT_EQ(redrawn, "");
        app->WriteIni(std::string("[Form]\nShowFormStart=0\n") + c.ini);
        const std::string out = dir + "/shot.png";
        std::filesystem::remove(out);
        std::vector<std::string> args = {"capture", "screen", "--output", out};
        if (*c.screen) args.insert(args.end(), {"--screen", c.screen});
        AppUnderTest::Command command = app->StartCommand(args);
        ASSERT_EQ(command.process.Wait(20s), 0) << command.Err();
        const std::optional<Image> shot = codecs::DecodePngFile(out);
        ASSERT_TRUE(shot) << command.Err();

        // Where each output is expected in the picture: the layout's box of
        // the outputs it shows, at one picture pixel per layout pixel.
        Box box = c.desktop ? first : scaled;
        if (c.desktop && c.quarters) box = Union(first, scaled);
        ASSERT_EQ(shot->width, box.width);
        ASSERT_EQ(shot->height, box.height);
        if (c.desktop) {
            EXPECT_EQ(FirstDifference(Crop(*shot, -box.x, -box.y, kW, kH), desktop), "");
        }
        if (c.quarters) {
            EXPECT_EQ(QuartersDiffer(*shot, scaled.x - box.x, scaled.y - box.y, scaled.width, scaled.height), "");
        }
        // The rest of the box is on no output: black.
        int lit = 0;
        for (int y = 0; y < shot->height; ++y)
            for (int x = 0; x < shot->width; ++x)
                if (!Inside(first, x + box.x, y + box.y) && !Inside(scaled, x + box.x, y + box.y))
                    lit += (shot->at(x, y) & 0xFFFFFF) != 0;
        EXPECT_EQ(lit, 0);
    }
}

// The main window goes to the bottom centre of the primary output's work
// area, the output sway had focused, in layout pixels. It keeps its 300x120
// there: XWayland windows are drawn in layout pixels and the compositor
// scales them, so the output shows it as 600x240 device pixels.
TEST_F(WaylandScreensE2E, MainWindowOnTheFocusedScaledOutputKeepsItsLayoutSize) {
    ASSERT_EQ(session->Run({"swaymsg", "focus", "output", "HEADLESS-2"}).status, 0);
    const std::optional<Image> before = Grab("HEADLESS-2");
    ASSERT_TRUE(before);
    app->WriteIni("[Form]\nShowFormStart=1\n");
    app->Start();
    Box at;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const testsupport::CommandResult found =
                session->Run({"xdotool", "search", "--onlyvisible", "--name", "^WndMain$"});
            if (found.status != 0 || found.out.empty()) return false;
            const std::string shell =
                session->Run({"xdotool", "getwindowgeometry", "--shell", found.out.substr(0, found.out.find('\n'))})
                    .out;
            return std::sscanf(shell.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &at.x, &at.y, &at.width,
                               &at.height) == 4;
        },
        10s))
        << app->StderrText();
    EXPECT_EQ(at.width, 300);
    EXPECT_EQ(at.height, 120);
    EXPECT_EQ(at.x, kScaledX + (kScaledW - at.width) / 2);
    EXPECT_EQ(at.y, kScaledH - at.height - 10);

    // On the output: its 600x240 device pixels changed, a band of 8 around them not.
    const int left = 2 * (at.x - kScaledX), top = 2 * at.y, right = left + 600, bottom = top + 240;
    std::optional<Image> now;
    int changed = 0, around = 0;
    WaitUntil(
        [&] {
            now = Grab("HEADLESS-2");
            if (!now || now->width != before->width || now->height != before->height) return false;
            changed = around = 0;
            for (int y = std::max(top - 8, 0); y < std::min(bottom + 8, now->height); ++y)
                for (int x = std::max(left - 8, 0); x < std::min(right + 8, now->width); ++x) {
                    const bool differs = (now->at(x, y) & 0xFFFFFF) != (before->at(x, y) & 0xFFFFFF);
                    const bool inside = x >= left && x < right && y >= top && y < bottom;
                    (inside ? changed : around) += differs;
                }
            return changed > 600 * 240 * 9 / 10;
        },
        5s);
    EXPECT_GT(changed, 600 * 240 * 9 / 10);
    EXPECT_EQ(around, 0);
    EXPECT_EQ(app->Stop(), 0);
}

}  // namespace
