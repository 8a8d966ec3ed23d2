// Several monitors on one Xvfb screen: which area Print and Ctrl+Print copy
// for each Screen setting, with the primary monitor away from the origin and
// a gap that no monitor covers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/codecs/png_codec.h"
#include "tests/support/app_under_test.h"
#include "tests/support/test_pictures.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::AppUnderTest;
using testsupport::FirstDifference;
using testsupport::Rect;
using testsupport::WaitUntil;
using testsupport::XSession;

namespace {

constexpr int kW = 1200, kH = 700;
// The left monitor is lower than the primary one, so the top-left corner of
// the desktop belongs to no monitor.
const Rect kLeft{0, 200, 500, 500};
const Rect kPrimary{500, 0, 700, 700};

std::vector<uint32_t> DesktopPicture() {
    std::vector<uint32_t> p(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[static_cast<std::size_t>(y) * kW + x] =
                (static_cast<uint32_t>((x * 131 + y * 71) * 2654435761u) & 0xFFFFFF) | 0x010101;
    return p;
}

ino_t Inode(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The root picture's pixels of r; those outside every monitor black.
Image Expected(const std::vector<uint32_t>& root, const Rect& r, bool blackGaps) {
    Image out(r.width, r.height, 0);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const int rx = r.x + x, ry = r.y + y;
            auto in = [&](const Rect& m) { return rx >= m.x && ry >= m.y && rx < m.x + m.width && ry < m.y + m.height; };
            if (blackGaps && !in(kLeft) && !in(kPrimary)) continue;
            out.at(x, y) = root[static_cast<std::size_t>(ry) * kW + rx];
        }
    return out;
}

class ScreensE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        XSession::Options o;
        o.width = kW;
        o.height = kH;
        x_ = std::make_unique<XSession>(o);
        picture_ = DesktopPicture();
    }
    static void TearDownTestSuite() { x_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(x_->ok()) << "no X server";
        x_->SetRootPicture(picture_);
        ASSERT_TRUE(x_->SetMonitors({{kLeft, false}, {kPrimary, true}})) << "xrandr could not define the monitors";
    }
    void TearDown() override {
        if (app_) app_->Stop();
        app_.reset();
    }

    // The program with a Screen setting, ready once Print has worked.
    void StartWith(int screen) {
        if (app_) app_->Stop();
        app_ = std::make_unique<AppUnderTest>(*x_);
        app_->WriteIni("[Screenshot]\nScreen=" + std::to_string(screen) +
                       "\nZoomCountX=15\nZoomCountY=11\nZoomScale=5\n[Auto]\nNotShowFormAfterScreenshot=1\n"
                       "[Form]\nShowFormStart=0\n");
        app_->Start({"/hide"});
        ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(app_->dir() + "/ScreenShots"); }, 10s));
        bool ready = false;
        for (int i = 0; i < 10 && !ready; ++i) {
            x_->Tap("Print");
            ready = WaitUntil([&] { return fs::exists(app_->screenshotPath()); }, 1500ms);
        }
        ASSERT_TRUE(ready) << "Print never produced a screenshot\n" << app_->StderrText();
        WaitUntil([&] { return !Overlay(); }, 3s);
    }
    std::optional<Image> NextShot(ino_t before) {
        const std::string shot = app_->screenshotPath();
        if (!WaitUntil([&] { return Inode(shot) != before && Inode(shot) != 0; }, 3s)) return std::nullopt;
        return codecs::DecodePngFile(shot);
    }
    std::optional<xcb_window_t> Overlay() const {
        auto w = x_->FindWindow("Quarnel");
        return w && x_->IsViewable(*w) ? w : std::nullopt;
    }

    static std::unique_ptr<XSession> x_;
    static std::vector<uint32_t> picture_;
    std::unique_ptr<AppUnderTest> app_;
};

std::unique_ptr<XSession> ScreensE2E::x_;
std::vector<uint32_t> ScreensE2E::picture_;

struct PrintCase {
    const char* name;
    int screen;
    int px, py;  // the pointer when Print is pressed
    Rect area;
    bool blackGaps;
};

TEST_F(ScreensE2E, PrintCopiesTheChosenScreens) {
    const PrintCase cases[] = {
        {"primary_with_pointer_on_the_left", 0, 100, 400, kPrimary, false},
        {"pointer_on_the_left", 1, 100, 400, kLeft, false},
        {"pointer_on_the_primary", 1, 900, 100, kPrimary, false},
        {"pointer_on_no_monitor", 1, 100, 50, kPrimary, false},
        {"all_with_the_gap_black", 2, 100, 400, {0, 0, kW, kH}, true},
        {"unknown_value_is_primary", 7, 100, 400, kPrimary, false},
    };
    int started = -1;
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (started != c.screen) {
            StartWith(c.screen);
            started = c.screen;
        }
        x_->MovePointer(c.px, c.py);
        const ino_t before = Inode(app_->screenshotPath());
        x_->Tap("Print");
        auto img = NextShot(before);
        ASSERT_TRUE(img.has_value()) << "no new screenshot";
        EXPECT_EQ(FirstDifference(*img, Expected(picture_, c.area, c.blackGaps)), "");
    }
}

TEST_F(ScreensE2E, RegionAcrossTheSeamOfAllScreens) {
    StartWith(2);
    // One overlay over the bounding box of both monitors.
    x_->Tap("Print", {"Control_L"});
    ASSERT_TRUE(WaitUntil([&] { return Overlay().has_value(); }, 3s));
    EXPECT_EQ(x_->Geometry(*Overlay()), (Rect{0, 0, kW, kH}));
    std::this_thread::sleep_for(300ms);  // the overlay's grabs
    // From the uncovered corner over the seam into the primary monitor.
    const ino_t before = Inode(app_->screenshotPath());
    x_->MovePointer(449, 150);
    x_->MovePointer(450, 150);
    x_->Button(1, true);
    x_->MovePointer(620, 260);
    x_->Button(1, false);
    auto img = NextShot(before);
    ASSERT_TRUE(img.has_value()) << "no new screenshot";
    EXPECT_EQ(FirstDifference(*img, Expected(picture_, {450, 150, 171, 111}, true)), "");
}

struct CommandCase {
    const char* name;
    bool programRuns;  // carried out by the running copy, else by the command alone
    const char* screen;
    int px, py;
    Rect area;
    bool blackGaps;
};

TEST_F(ScreensE2E, CaptureCommandFollowsScreen) {
    const CommandCase cases[] = {
        {"alone_all", false, "all", 900, 100, {0, 0, kW, kH}, true},
        {"alone_pointer", false, "pointer", 100, 400, kLeft, false},
        {"running_copy_pointer", true, "pointer", 100, 400, kLeft, false},
        {"running_copy_primary", true, "primary", 100, 400, kPrimary, false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.programRuns) {
            if (!app_ || !app_->running()) StartWith(2);
        } else {
            if (app_) app_->Stop();
            app_ = std::make_unique<AppUnderTest>(*x_);
            app_->WriteIni("[Screenshot]\nScreen=0\n");
        }
        x_->MovePointer(c.px, c.py);
        const std::string out = app_->dir() + "/out.png";
        std::error_code ec;
        fs::remove(out, ec);
        AppUnderTest::Command command = app_->StartCommand({"capture", "screen", "--screen", c.screen, "--output", out});
        ASSERT_EQ(command.process.Wait(20s), 0) << command.Err();
        auto img = codecs::DecodePngFile(out);
        ASSERT_TRUE(img.has_value()) << command.Err();
        EXPECT_EQ(FirstDifference(*img, Expected(picture_, c.area, c.blackGaps)), "");
    }
}

struct PlacementCase {
    const char* name;
    std::vector<XSession::Monitor> monitors;
    const char* ini;
    int px, py;  // the pointer at start
    int left, top;
};

TEST_F(ScreensE2E, MainWindowComesOnTheRightScreen) {
    // A panel along the bottom of the desktop.
    const Rect workArea{0, 0, kW, kH - 20};
    const std::string bottomRight = "[Form]\nVerticalAlign=2\nHorizontalAlign=2\nVerticalDelta=-10\nHorizontalDelta=-10\n";
    const std::string stored = "[Form]\nAlign=0\nVerticalAlign=2\nHorizontalAlign=2\nWndPosX=50\nWndPosY=400\n";
    const std::vector<XSession::Monitor> both{{kLeft, false}, {kPrimary, true}}, primaryOnly{{kPrimary, true}};
    const PlacementCase cases[] = {
        {"pointer_screen_left", both, "[Screenshot]\nScreen=1\n", 100, 400, 500 - 310, kH - 20 - 130},
        {"pointer_screen_primary", both, "[Screenshot]\nScreen=1\n", 900, 100, kW - 310, kH - 20 - 130},
        {"all_screens_follow_the_pointer", both, "[Screenshot]\nScreen=2\n", 100, 400, 190, kH - 20 - 130},
        {"primary_setting_keeps_the_desktop_work_area", both, "", 100, 400, kW - 310, kH - 20 - 130},
        {"stored_position_on_a_present_monitor", both, "", 900, 100, 50, 400},
        {"stored_position_on_a_removed_monitor", primaryOnly, "", 900, 100, kW - 300, kH - 20 - 120},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(x_->SetMonitors(c.monitors));
        x_->SetWorkArea(workArea);
        x_->MovePointer(c.px, c.py);
        AppUnderTest app(*x_);
        const bool isStored = std::string(c.name).rfind("stored", 0) == 0;
        app.WriteIni(std::string(c.ini) + (isStored ? stored : bottomRight));
        app.Start();
        bool placed = false;
        Rect r;
        WaitUntil(
            [&] {
                auto w = x_->FindWindow("WndMain");
                if (!w || !x_->IsViewable(*w)) return false;
                r = x_->Geometry(*w);
                placed = r.x == c.left && r.y == c.top;
                return placed;
            },
            5s);
        EXPECT_TRUE(placed) << "at " << r.x << "," << r.y << " want " << c.left << "," << c.top << "\n"
                            << app.StderrText();
        EXPECT_EQ(app.Stop(), 0);
    }
}

}  // namespace
