// The application windows as a user meets them: the real program on a private
// X server, with the INI prepared beforehand, found by window title and
// checked by position and by the pixels on screen. Screenshots of the windows
// are kept under <build>/test-artifacts/app_windows/ for a look by eye.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/version.h"
#include "common/image.h"
#include "platform/codecs/png_codec.h"
#include "tests/support/app_under_test.h"
#include "tests/support/x_session.h"

using namespace std::chrono_literals;
using testsupport::AppUnderTest;
using testsupport::Rect;
using testsupport::WaitUntil;
using testsupport::XSession;

namespace {

constexpr uint32_t kDesktop = 0x336699;  // a colour no window pixel is by chance

std::string ArtifactDir() {
    const char* build = std::getenv("VORNIKA_BUILD_DIR");
    const std::string dir = std::string(build ? build : ".") + "/test-artifacts/app_windows";
    std::filesystem::create_directories(dir);
    return dir;
}

// Pixels of a window as shown on screen.
struct Shot {
    Rect at;
    Image img;
    uint32_t at_px(int x, int y) const { return img.at(x, y) & 0xFFFFFF; }
    // Pixels of the window-relative box close to a colour.
    int CountNear(const Rect& box, uint32_t rgb, int tolerance = 40) const {
        int n = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) {
                const uint32_t p = at_px(x, y);
                const int dr = int((p >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
                const int dg = int((p >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
                const int db = int(p & 0xFF) - int(rgb & 0xFF);
                if (std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance) ++n;
            }
        return n;
    }
};

class AppWindowsTest : public testing::Test {
protected:
    explicit AppWindowsTest(bool compositor = false, bool tray = false)
        : x(XSession::Options{1920, 1080, tray, compositor}) {}

    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        x.SetRootPicture(std::vector<uint32_t>(size_t(x.width()) * x.height(), kDesktop));
        x.SetWorkArea({0, 0, 1920, 1040});
    }

    // Waits until the window with that title is on screen and returns where.
    std::optional<Rect> WaitShown(const std::string& title, AppUnderTest& app) {
        if (!x.WaitForWindow(title, true, 8000)) {
            const auto status = app.process().Wait(std::chrono::milliseconds(0));
            ADD_FAILURE() << title << " not shown; program "
                          << (status ? "ended with " + std::to_string(*status) : std::string("running"))
                          << ", its output:\n"
                          << app.StderrText();
            return std::nullopt;
        }
        return x.Geometry(*x.FindWindow(title));
    }

    // What the screen shows just left of a window (the compositor paints its
    // own desktop background, so the colour is read, not assumed).
    uint32_t DesktopBeside(const Rect& at) const {
        const auto px = x.Grab({at.x - 4, at.y + at.height / 2, 1, 1});
        return px.empty() ? 0 : px.front();
    }

    bool Viewable(const std::string& title) const {
        const auto w = x.FindWindow(title);
        return w && x.IsViewable(*w);
    }

    // The window's pixels once two grabs in a row agree (drawing has settled)
    // and the light face shows at the window point face.
    Shot Capture(const Rect& at, const std::string& artifact, std::pair<int, int> face = {150, 40}) {
        Shot s{at, Image(at.width, at.height)};
        std::vector<uint32_t> last;
        WaitUntil(
            [&] {
                std::vector<uint32_t> now = x.Grab(at);
                // Settled: the light face is on screen and two grabs agree.
                const size_t facePx = size_t(face.second) * at.width + face.first;
                const uint32_t onFace = now.size() > facePx ? now[facePx] : 0;
                const bool light =
                    ((onFace >> 16) & 0xFF) > 0xE0 && ((onFace >> 8) & 0xFF) > 0xE0 && (onFace & 0xFF) > 0xE0;
                const bool same = !now.empty() && now == last && light;
                last = std::move(now);
                return same;
            },
            3s);
        if (last.size() == s.img.pixels.size()) s.img.pixels = last;
        codecs::WritePngFile(s.img, ArtifactDir() + "/" + artifact + ".png");
        return s;
    }

    XSession x;
};

struct PlacementCase {
    const char* name;
    const char* ini;
    Rect workArea;
    int left, top;
};

// Every window is placed by the same rules at each show; the main window,
// shown at start, stands for all three.
TEST_F(AppWindowsTest, MainWindowIsPlacedByTheFormSettings) {
    const PlacementCase cases[] = {
        {"catalogue defaults", "", {0, 0, 1920, 1040}, 810, 910},
        {"top left with deltas",
         "[Form]\r\nVerticalAlign=0\r\nHorizontalAlign=0\r\nVerticalDelta=5\r\nHorizontalDelta=7\r\n",
         {100, 50, 1700, 1000}, 107, 55},
        {"centre centre", "[Form]\r\nVerticalAlign=1\r\nHorizontalAlign=1\r\nVerticalDelta=0\r\n",
         {100, 50, 1700, 1000}, 800, 490},
        {"bottom right with deltas",
         "[Form]\r\nVerticalAlign=2\r\nHorizontalAlign=2\r\nVerticalDelta=-10\r\nHorizontalDelta=-10\r\n",
         {0, 0, 1920, 1040}, 1610, 910},
        {"out of range: bottom, centred",
         "[Form]\r\nVerticalAlign=5\r\nHorizontalAlign=5\r\nVerticalDelta=-4\r\nHorizontalDelta=3\r\n",
         {100, 50, 1700, 1000}, 803, 926},
        {"align off: stored position, no deltas",
         "[Form]\r\nAlign=0\r\nWndPosX=333\r\nWndPosY=444\r\nVerticalDelta=50\r\nHorizontalDelta=50\r\n",
         {0, 0, 1920, 1040}, 333, 444},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        x.SetWorkArea(c.workArea);
        AppUnderTest app(x);
        app.WriteIni(c.ini);
        app.Start();
        const auto at = WaitShown("WndMain", app);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->width, 300);
        EXPECT_EQ(at->height, 120);
        const bool placed = WaitUntil(
            [&] {
                const Rect r = x.Geometry(*x.FindWindow("WndMain"));
                return r.x == c.left && r.y == c.top;
            },
            2s);
        const Rect r = x.Geometry(*x.FindWindow("WndMain"));
        EXPECT_TRUE(placed) << "at " << r.x << "," << r.y << " want " << c.left << "," << c.top;
        EXPECT_EQ(app.Stop(), 0);
    }
}

// With a compositor the skin's transparent corners show the desktop.
class AppWindowsLookTest : public AppWindowsTest {
protected:
    AppWindowsLookTest() : AppWindowsTest(/*compositor=*/true) {}
};

TEST_F(AppWindowsLookTest, MainWindowShowsDropHintOrUpdateNotice) {
    struct Case {
        const char* name;
        const char* servAppVer;
        bool notice;
    };
    const Case cases[] = {{"no version", nullptr, false}, {"same version", kAppVersion, false}, {"newer", "99.1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppUnderTest app(x);
        app.WriteIni(c.servAppVer ? std::string("[Upload]\r\nServAppVer=") + c.servAppVer + "\r\n" : "");
        app.Start();
        const auto at = WaitShown("WndMain", app);
        ASSERT_TRUE(at);
        const Shot s = Capture(*at, std::string("main_") + (c.notice ? "notice" : "hint") + "_" +
                                        (c.servAppVer ? c.servAppVer : "none"));
        // Rounded corners: the desktop beside the window shows through them.
        const uint32_t desktop = DesktopBeside(*at);
        EXPECT_EQ(s.at_px(0, 0), desktop);
        EXPECT_EQ(s.at_px(299, 119), desktop);
        EXPECT_EQ(s.at_px(299, 0), desktop);
        EXPECT_NE(s.at_px(150, 40), desktop);
        // The green underlined link "Обновить программу" sits at (140, 55).
        const int green = s.CountNear({140, 55, 150, 16}, 0x53C157);
        if (c.notice) EXPECT_GT(green, 15);
        else EXPECT_EQ(green, 0);
        // Either text is dark on the light face in the text column.
        EXPECT_GT(s.CountNear({120, 20, 150, 30}, 0x000000, 60), 30);
        // White captions on both large buttons.
        EXPECT_GT(s.CountNear({24, 87, 112, 32}, 0xFFFFFF, 30), 30);
        EXPECT_GT(s.CountNear({164, 87, 112, 32}, 0xFFFFFF, 30), 30);
        EXPECT_EQ(app.Stop(), 0);
    }
}

// Print Screen captures the screen and shows the one-picture window, which
// is placed like the others and shows the stored format choice.
TEST_F(AppWindowsLookTest, OnePicWindowAfterCaptureShowsFormatChoice) {
    struct Case {
        const char* name;
        const char* picExt;
        bool png;
    };
    const Case cases[] = {{"default", nullptr, false}, {"png", "png", true}, {"upper case PNG", "PNG", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppUnderTest app(x);
        app.WriteIni(c.picExt ? std::string("[OnePic]\r\nPicExt=") + c.picExt + "\r\n" : "");
        app.Start({"/hide"});
        // The hotkey grab is in place once the program is up; retry the key until it answers.
        const bool shown = WaitUntil(
            [&] {
                x.Tap("Print");
                return x.WaitForWindow("WndOnePic", true, 1500);
            },
            10s);
        ASSERT_TRUE(shown) << app.StderrText();
        const Rect at = x.Geometry(*x.FindWindow("WndOnePic"));
        EXPECT_EQ(at.x, 810);
        EXPECT_EQ(at.y, 910);
        EXPECT_FALSE(Viewable("WndMain"));
        const Shot s = Capture(at, std::string("onepic_") + (c.picExt ? c.picExt : "default"));
        // The checked radio text is green (25, 200, 0); the other one light grey.
        const Rect png{145, 27, 22, 15}, jpg{170, 27, 22, 15};
        const uint32_t checked = 0x19C800;
        EXPECT_EQ(s.CountNear(png, checked) > 5, c.png);
        EXPECT_EQ(s.CountNear(jpg, checked) > 5, !c.png);
        // The thumbnail of the captured (uniform) desktop fills its framed box.
        EXPECT_GT(s.CountNear({28, 17, 61, 61}, DesktopBeside(at), 8), 3000);
        EXPECT_EQ(app.Stop(), 0);
    }
}

// On a dense screen (the desktop's Xft.dpi) the windows grow by its factor:
// their size, the hit rectangles of their items and the placement deltas.
// The overlay and the capture stay one screen pixel per picture pixel.
class AppWindowsDenseTest : public AppWindowsLookTest {
protected:
    // A design point of a window in its pixels at a factor (halves away from zero).
    static int Px(double factor, int v) { return int(std::lround(v * factor)); }
};

TEST_F(AppWindowsDenseTest, AtTwiceTheDensityWindowsAreTwiceTheSizeAndButtonsAnswerAtTheirCentre) {
    x.SetResources("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n");
    AppUnderTest app(x);
    app.WriteIni("[Form]\r\nVerticalAlign=2\r\nHorizontalAlign=2\r\nVerticalDelta=-10\r\nHorizontalDelta=-10\r\n");
    app.Start();
    const auto at = WaitShown("WndMain", app);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->width, 600);
    EXPECT_EQ(at->height, 240);
    // Bottom right of the work area (1920 x 1040), the deltas of -10 doubled.
    auto placedAt = [&](const std::string& title, int left, int top) {
        return WaitUntil(
            [&] {
                const Rect r = x.Geometry(*x.FindWindow(title));
                return r.x == left && r.y == top;
            },
            2s);
    };
    EXPECT_TRUE(placedAt("WndMain", 1920 - 600 - 20, 1040 - 240 - 20));

    const Shot s = Capture(*at, "main_dpi192", {300, 80});
    const uint32_t desktop = DesktopBeside(*at);
    EXPECT_EQ(s.at_px(0, 0), desktop);
    EXPECT_EQ(s.at_px(599, 239), desktop);
    // White captions fill the doubled buttons; dark text the doubled text column.
    EXPECT_GT(s.CountNear({48, 174, 224, 64}, 0xFFFFFF, 30), 150);
    EXPECT_GT(s.CountNear({328, 174, 224, 64}, 0xFFFFFF, 30), 150);
    EXPECT_GT(s.CountNear({240, 40, 300, 120}, 0x000000, 60), 150);

    // "Сделать скриншот" (Btn2 at 164, 87, 112 x 32): a click on its centre in
    // screen pixels starts a capture; the overlay covers the screen 1:1.
    x.Click(at->x + 2 * (164 + 56), at->y + 2 * (87 + 16));
    ASSERT_TRUE(WaitUntil([&] { return x.FindWindow("Quarnel") && x.IsViewable(*x.FindWindow("Quarnel")); }, 5s))
        << app.StderrText();
    EXPECT_EQ(x.Geometry(*x.FindWindow("Quarnel")), (Rect{0, 0, 1920, 1080}));
    // The overlay grabs the pointer once it is viewable; drag when it answers.
    std::this_thread::sleep_for(300ms);
    x.MovePointer(100, 80);
    // The loupe at the bottom left keeps 51 cells across and fits 29 down;
    // its cells of 9 design pixels are 18 screen pixels: grid lines at 0, 18
    // and 36 from its edge, the cells' middles (9, 27) show the desktop.
    const int loupeTop = 1080 - 5 - (29 * 18 + 1);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto row = x.Grab({5, loupeTop + 2 * 18 + 9, 2 * 18 + 1, 1});
            const uint32_t grid = 0xC8C8C8;
            return row.size() == 37 && row[0] == grid && row[18] == grid && row[36] == grid && row[9] != grid &&
                   row[27] != grid;
        },
        3s));
    x.Button(1, true);
    x.MovePointer(300, 200);
    x.Button(1, false);
    ASSERT_TRUE(x.WaitForWindow("WndOnePic", true, 5000)) << app.StderrText();
    const Rect onePic = x.Geometry(*x.FindWindow("WndOnePic"));
    EXPECT_EQ(onePic.width, 600);
    EXPECT_EQ(onePic.height, 240);
    EXPECT_TRUE(placedAt("WndOnePic", 1300, 780));
    const auto picture = codecs::DecodePngFile(app.screenshotPath());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 201);
    EXPECT_EQ(picture->height, 121);
    EXPECT_EQ(app.Stop(), 0);
}

TEST_F(AppWindowsDenseTest, AtOneAndAHalfTheOnePicWindowIsScaledAndItsCloseButtonAnswers) {
    constexpr double f = 1.5;
    x.SetResources("Xft.dpi:\t144\n");
    AppUnderTest app(x);
    app.Start({"/hide"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            x.Tap("Print");
            return x.WaitForWindow("WndOnePic", true, 1500);
        },
        10s))
        << app.StderrText();
    const Rect at = x.Geometry(*x.FindWindow("WndOnePic"));
    EXPECT_EQ(at.width, 450);
    EXPECT_EQ(at.height, 180);
    // The catalogue's placement: centred, the delta of -10 at 1.5 is -15.
    EXPECT_EQ(at.x, (1920 - 450) / 2);
    EXPECT_EQ(at.y, 1040 - 180 - 15);
    const Shot s = Capture(at, "onepic_dpi144", {225, 60});
    // The checked "jpg" (170, 27) is green, "png" (145, 27) is not.
    const Rect jpg{Px(f, 170), Px(f, 27), Px(f, 22), Px(f, 15)}, png{Px(f, 145), Px(f, 27), Px(f, 22), Px(f, 15)};
    EXPECT_GT(s.CountNear(jpg, 0x19C800), 10);
    EXPECT_EQ(s.CountNear(png, 0x19C800), 0);
    // The thumbnail of the uniform desktop fills its framed box (26, 15, 65 x 65).
    EXPECT_GT(s.CountNear({Px(f, 28), Px(f, 17), Px(f, 61), Px(f, 61)}, DesktopBeside(at), 8), 7000);
    // The close button (275, 5, 15 x 15) answers at its centre in screen pixels.
    x.Click(at.x + Px(f, 275) + Px(f, 15) / 2, at.y + Px(f, 5) + Px(f, 15) / 2);
    EXPECT_TRUE(WaitUntil([&] { return !Viewable("WndOnePic"); }, 3s));
    EXPECT_EQ(app.Stop(), 0);
}

class AppWindowsTrayTest : public AppWindowsTest {
protected:
    AppWindowsTrayTest() : AppWindowsTest(/*compositor=*/false, /*tray=*/true) {}
    // Clicks far enough apart in time not to make a double click.
    void ClickTray() {
        std::this_thread::sleep_for(600ms);
        const std::optional<Rect> icon = x.SettledTrayIcon();
        ASSERT_TRUE(icon) << "the tray icon did not settle";
        x.Click(icon->x + icon->width / 2, icon->y + icon->height / 2);
    }
};

// Plain tray clicks toggle the main window; a second copy of the program
// brings back the window that was shown last.
TEST_F(AppWindowsTrayTest, TrayClicksToggleTheMainWindowAndSecondCopyRestoresIt) {
    AppUnderTest app(x);
    app.Start({"/hide"});
    ASSERT_TRUE(WaitUntil([&] { return !x.TrayIcons().empty(); }, 5s)) << app.StderrText();
    EXPECT_FALSE(Viewable("WndMain"));

    ClickTray();
    const auto first = WaitShown("WndMain", app);
    ASSERT_TRUE(first);
    ClickTray();
    EXPECT_TRUE(WaitUntil([&] { return !Viewable("WndMain"); }, 3s)) << "second click should hide it";
    ClickTray();
    const auto again = WaitShown("WndMain", app);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, first->x);
    EXPECT_EQ(again->y, first->y);
    // The same window came back, not a second one.
    EXPECT_EQ(x.FindWindows("WndMain").size(), 1u);

    ClickTray();
    ASSERT_TRUE(WaitUntil([&] { return !Viewable("WndMain"); }, 3s));
    testsupport::Process second = app.StartAnother();
    EXPECT_EQ(second.Wait(5s), 0);
    EXPECT_TRUE(WaitShown("WndMain", app));
    EXPECT_EQ(app.Stop(), 0);
}

// Whether the main window shows at start. The docked tray icon marks the end
// of start-up: the window, when wanted, is mapped before it.
TEST_F(AppWindowsTrayTest, StartShowsMainWindowUnlessHiddenByArgumentOrSetting) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* ini;
        bool shown;
    };
    const Case cases[] = {
        {"plain start", {}, "", true},
        {"/hide", {"/hide"}, "", false},
        {"/HIDE in capitals", {"/HIDE"}, "", false},
        {"ShowFormStart off", {}, "[Form]\r\nShowFormStart=0\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppUnderTest app(x);
        app.WriteIni(c.ini);
        app.Start(c.args);
        ASSERT_TRUE(WaitUntil([&] { return !x.TrayIcons().empty(); }, 5s)) << app.StderrText();
        if (c.shown) EXPECT_TRUE(WaitShown("WndMain", app));
        else EXPECT_FALSE(Viewable("WndMain"));
        EXPECT_EQ(app.Stop(), 0);
        // The next copy docks a new icon; wait until this one has left the tray.
        WaitUntil([&] { return x.TrayIcons().empty(); }, 3s);
    }
}

}  // namespace
