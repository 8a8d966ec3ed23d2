// The program on a private X server: Print, Alt+Print and Ctrl+Print with
// the overlay, the file it writes, and what the overlay shows.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

#include "capture/loupe.h"
#include "capture/overlay_frame.h"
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

constexpr int kW = 800, kH = 600;
// Small loupe values keep the expected frames quick to build.
constexpr int kScale = 5, kCountX = 15, kCountY = 11;

Image AsImage(const std::vector<uint32_t>& px, int w, int h) {
    Image img(w, h);
    img.pixels = px;
    return img;
}

ino_t Inode(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class CaptureE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        XSession::Options o;
        o.width = kW;
        o.height = kH;
        x_ = std::make_unique<XSession>(o);
        if (x_->ok()) {
            picture_ = testsupport::DesktopPicture(kW, kH).pixels;
            x_->SetRootPicture(picture_);
        }
    }
    static void TearDownTestSuite() { x_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(x_->ok()) << "no X server";
        x_->SetRootPicture(picture_);
        app_ = std::make_unique<AppUnderTest>(*x_);
        app_->WriteIni("[Screenshot]\nZoomScale=" + std::to_string(kScale) + "\nZoomCountX=" + std::to_string(kCountX) +
                       "\nZoomCountY=" + std::to_string(kCountY) + "\n[Form]\nShowFormStart=0\n");
        app_->Start({"/hide"});
        // Ready once the first capture has come through: the hotkeys are in place.
        ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(app_->dir() + "/ScreenShots"); }, 10s));
        bool ready = false;
        for (int i = 0; i < 10 && !ready; ++i) {
            x_->Tap("Print");
            ready = WaitUntil([&] { return fs::exists(shot()); }, 1500ms);
        }
        ASSERT_TRUE(ready) << "Print never produced a screenshot\n" << app_->StderrText();
        WaitForIdle();
    }
    void TearDown() override {
        if (app_) app_->Stop();
        app_.reset();
    }

    std::string shot() const { return app_->screenshotPath(); }
    Image Root() const { return AsImage(picture_, kW, kH); }
    Image Screen() const { return AsImage(x_->Grab({0, 0, kW, kH}), kW, kH); }

    // Waits until the screenshot file has been replaced (a new inode) and reads it.
    std::optional<Image> NextShot(ino_t before, std::chrono::milliseconds limit = 3s) {
        if (!WaitUntil([&] { return Inode(shot()) != before && Inode(shot()) != 0; }, limit)) return std::nullopt;
        return codecs::DecodePngFile(shot());
    }

    // No overlay on screen and the program between requests.
    void WaitForIdle() {
        WaitUntil([&] { return !OverlayShown(); }, 3s);
        std::this_thread::sleep_for(50ms);
    }
    bool OverlayShown() const {
        auto w = x_->FindWindow("Quarnel");
        return w && x_->IsViewable(*w);
    }
    // The overlay holds the keyboard once our own grab attempt is refused.
    bool KeyboardTaken() const {
        xcb_connection_t* c = x_->connection();
        auto* r = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, x_->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool taken = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            x_->Sync();
        }
        std::free(r);
        return taken;
    }
    ::testing::AssertionResult OpenOverlay() {
        x_->Tap("Print", {"Control_L"});
        if (!WaitUntil([&] { return OverlayShown(); }, 3s)) return ::testing::AssertionFailure() << "no overlay";
        if (!WaitUntil([&] { return KeyboardTaken(); }, 3s))
            return ::testing::AssertionFailure() << "the overlay did not grab the keyboard";
        return ::testing::AssertionSuccess();
    }
    std::pair<int, int> Pointer() const {
        xcb_connection_t* c = x_->connection();
        auto* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr);
        std::pair<int, int> p{r ? r->root_x : -1, r ? r->root_y : -1};
        std::free(r);
        return p;
    }
    // Waits for the program's message box ("Unable to write to ...") and
    // closes it with Return, as a user would.
    bool CloseMessage() const {
        if (!x_->WaitForWindow("Vornika", true, 5000)) return false;
        std::this_thread::sleep_for(300ms);  // it takes the keyboard once shown
        x_->Tap("Return");
        return WaitUntil([&] { return !x_->FindWindow("Vornika") || !x_->IsViewable(*x_->FindWindow("Vornika")); },
                         5s);
    }
    // The one-picture window's X window, if it exists.
    std::optional<xcb_window_t> OnePicWindow() const { return x_->FindWindow("WndOnePic"); }

    // A pointer move that always reports a movement, even onto the same spot.
    void MoveTo(int px, int py) {
        x_->MovePointer(px == 0 ? 1 : px - 1, py);
        x_->MovePointer(px, py);
    }
    // The frame the overlay should show, and a wait until the screen shows it.
    ::testing::AssertionResult ShowsFrame(capture::TPoint p1, capture::TPoint p2) {
        const capture::TLoupeGeometry g = capture::FitLoupe(kW, kH, true, kScale, kCountX, kCountY);
        const Image root = Root();
        const Image expected = capture::TOverlayFrame::FullFrame(root, g, p1, p2);
        std::string diff;
        const bool same = WaitUntil(
            [&] {
                diff = FirstDifference(Screen(), expected);
                return diff.empty();
            },
            3s);
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "screen differs from the expected frame at " << diff;
    }

    static std::unique_ptr<XSession> x_;
    static std::vector<uint32_t> picture_;
    std::unique_ptr<AppUnderTest> app_;
};

std::unique_ptr<XSession> CaptureE2E::x_;
std::vector<uint32_t> CaptureE2E::picture_;

Image Crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < src.width && y + j < src.height) out.at(i, j) = src.at(x + i, y + j);
    return out;
}

TEST_F(CaptureE2E, PrintSavesTheWholeScreen) {
    // SetUp's capture already went through Print; take a fresh one on a changed screen.
    picture_[12345] ^= 0xFFFFFF;
    x_->SetRootPicture(picture_);
    // The first capture left the one-picture window on the screen.
    ASSERT_TRUE(WaitUntil([&] { return OnePicWindow() && x_->IsViewable(*OnePicWindow()); }, 3s));
    const ino_t before = Inode(shot());
    x_->Tap("Print");
    auto img = NextShot(before);
    ASSERT_TRUE(img.has_value());
    // The desktop alone: the program's own window, shown after the first
    // capture, must be gone from the screen before the copy.
    EXPECT_EQ(FirstDifference(*img, Root()), "");
    picture_[12345] ^= 0xFFFFFF;
}

struct Drag {
    const char* name;
    int ax, ay, bx, by;
    std::vector<std::string> keys;  // arrow keys before the release
    int x, y, w, h;
};

TEST_F(CaptureE2E, RegionDragsGiveTheExactCrop) {
    const Drag drags[] = {
        {"down_right", 100, 80, 300, 200, {}, 100, 80, 201, 121},
        {"up_left", 300, 200, 100, 80, {}, 100, 80, 201, 121},
        {"down_left", 300, 80, 100, 200, {}, 100, 80, 201, 121},
        {"up_right", 100, 200, 300, 80, {}, 100, 80, 201, 121},
        {"one_pixel_wide", 250, 50, 250, 400, {}, 250, 50, 1, 351},
        {"arrows_grow", 100, 80, 300, 200, {"Right", "Down", "Down"}, 100, 80, 202, 123},
        {"arrows_shrink", 100, 80, 300, 200, {"Left", "Up"}, 100, 80, 200, 120},
        {"click_without_drag", 400, 300, 400, 300, {}, 0, 0, kW, kH},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        const ino_t before = Inode(shot());
        ASSERT_TRUE(OpenOverlay());
        MoveTo(d.ax, d.ay);
        x_->Button(1, true);
        if (d.bx != d.ax || d.by != d.ay) x_->MovePointer(d.bx, d.by);
        for (const auto& k : d.keys) {
            // The overlay moves the pointer itself; wait for that before the
            // next input, as a user's hand would.
            const auto [px, py] = Pointer();
            x_->Tap(k);
            ASSERT_TRUE(WaitUntil([&] { return Pointer() != std::make_pair(px, py); }, 2s)) << k;
        }
        x_->Button(1, false);
        auto img = NextShot(before);
        ASSERT_TRUE(img.has_value()) << "no new screenshot";
        EXPECT_EQ(FirstDifference(*img, Crop(Root(), d.x, d.y, d.w, d.h)), "");
        WaitForIdle();
    }
}

TEST_F(CaptureE2E, OverlayIsKnownByItsNameAndEscapeLeavesTheOldFile) {
    const std::string old = testsupport::ReadFile(shot());
    const ino_t before = Inode(shot());
    const auto window = OnePicWindow();
    for (bool dragging : {false, true}) {
        ASSERT_TRUE(OpenOverlay());
        // Found by its title above; its class as window rules see it.
        const auto overlay = x_->FindWindow("Quarnel");
        ASSERT_TRUE(overlay);
        EXPECT_EQ(x_->Property(*overlay, "WM_CLASS"), std::string("Quarnel\0Class_Quarnel_MainWindows\0", 34));
        MoveTo(200, 200);
        if (dragging) {
            x_->Button(1, true);
            x_->MovePointer(400, 300);
        }
        x_->Tap("Escape");
        if (dragging) x_->Button(1, false);
        ASSERT_TRUE(WaitUntil([&] { return !OverlayShown(); }, 3s));
        WaitForIdle();
    }
    EXPECT_EQ(Inode(shot()), before);
    EXPECT_EQ(testsupport::ReadFile(shot()), old);
    EXPECT_TRUE(app_->running());
    // The window of the last screenshot is the same one as before, not rebuilt.
    EXPECT_EQ(OnePicWindow(), window);
}

TEST_F(CaptureE2E, AltPrintSavesTheActiveWindowFrame) {
    // A client window at (150, 120), 200 x 100, with a 3-pixel border and
    // frame extents as a window manager would set them; the part outside the
    // screen must come out black.
    xcb_connection_t* c = x_->connection();
    struct Case {
        int x, y;
    } cases[] = {{150, 120}, {-40, 530}};
    for (const Case& k : cases) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {0x33CC77, 0x112233, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x_->root(), static_cast<int16_t>(k.x), static_cast<int16_t>(k.y),
                          200, 100, 3, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const uint32_t extents[] = {4, 5, 20, 6};  // left, right, top, bottom
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x_->Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4,
                            extents);
        xcb_map_window(c, w);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), x_->Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                            1, &w);
        // The round trip: the server has mapped and painted the window.
        x_->Sync();
        // What the screen shows: the desktop, the border, the window.
        Image screen = Root();
        for (int y = k.y; y < k.y + 106; ++y)
            for (int x = k.x; x < k.x + 206; ++x)
                if (x >= 0 && y >= 0 && x < kW && y < kH)
                    screen.at(x, y) = (x >= k.x + 3 && x < k.x + 203 && y >= k.y + 3 && y < k.y + 103) ? 0x33CC77 : 0x112233;
        const int fx = k.x - 4, fy = k.y - 20, fw = 200 + 6 + 9, fh = 100 + 6 + 26;
        const ino_t before = Inode(shot());
        x_->Tap("Print", {"Alt_L"});
        auto img = NextShot(before);
        ASSERT_TRUE(img.has_value());
        EXPECT_EQ(FirstDifference(*img, Crop(screen, fx, fy, fw, fh)), "") << k.x << "," << k.y;
        xcb_destroy_window(c, w);
        xcb_delete_property(c, x_->root(), x_->Atom("_NET_ACTIVE_WINDOW"));
        x_->Sync();
        WaitForIdle();
    }
}

TEST_F(CaptureE2E, TwoQuickPressesGiveOneCapture) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, (app_->dir() + "/ScreenShots").c_str(), IN_MOVED_TO), 0);
    x_->Tap("Print");
    std::this_thread::sleep_for(100ms);
    x_->Tap("Print");
    std::this_thread::sleep_for(1500ms);
    int replaced = 0;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len && std::strcmp(e->name, "!screenshot.png") == 0) ++replaced;
            p += sizeof(inotify_event) + e->len;
        }
    ::close(fd);
    EXPECT_EQ(replaced, 1);
}

// The overlay's own picture: guides, outline, cross and loupe exactly as the
// frame rules say, at the bottom corner, after the jump to the top and back
// (no stale loupe anywhere).
TEST_F(CaptureE2E, OverlayShowsTheFrame) {
    const capture::TLoupeGeometry g = capture::FitLoupe(kW, kH, true, kScale, kCountX, kCountY);
    ASSERT_TRUE(OpenOverlay());
    MoveTo(400, 300);
    EXPECT_TRUE(ShowsFrame({-1, -1}, {400, 300})) << "before the press";
    x_->Button(1, true);
    x_->MovePointer(500, 350);
    EXPECT_TRUE(ShowsFrame({400, 300}, {500, 350}));
    x_->MovePointer(g.width + 9, kH - 2);  // into the loupe's corner: it moves to the top
    EXPECT_TRUE(ShowsFrame({400, 300}, {g.width + 9, kH - 2}));
    x_->MovePointer(g.width + 10, kH - 2);  // just outside: back to the bottom
    EXPECT_TRUE(ShowsFrame({400, 300}, {g.width + 10, kH - 2}));
    x_->MovePointer(0, 0);
    EXPECT_TRUE(ShowsFrame({400, 300}, {0, 0}));
    x_->MovePointer(kW - 1, kH - 1);
    EXPECT_TRUE(ShowsFrame({400, 300}, {kW - 1, kH - 1}));
    x_->Tap("Escape");
    x_->Button(1, false);
    WaitForIdle();
}

// A folder that cannot take the file: nothing is reported as saved, the old
// state stays, the user is told, and the next capture works once the folder
// is back.
TEST_F(CaptureE2E, UnwritableFolderSavesNothingAndTheProgramGoesOn) {
    const std::string dir = app_->dir() + "/ScreenShots";
    const std::string kept = app_->dir() + "/kept";
    fs::rename(dir, kept);
    { std::ofstream(dir) << "not a folder"; }
    // The first capture (in SetUp) built the one-picture window.
    ASSERT_TRUE(WaitUntil([&] { return OnePicWindow().has_value(); }, 3s));
    const auto window = OnePicWindow();
    ASSERT_TRUE(window);
    x_->Tap("Print");
    ASSERT_TRUE(CloseMessage()) << "the failed save was not reported";
    // Reported as nothing captured: the one-picture window is not rebuilt.
    EXPECT_EQ(OnePicWindow(), window);
    EXPECT_TRUE(app_->running());
    EXPECT_EQ(testsupport::ReadFile(dir), "not a folder");
    fs::remove(dir);
    fs::rename(kept, dir);
    const ino_t before = Inode(shot());
    x_->Tap("Print");
    auto img = NextShot(before);
    ASSERT_TRUE(img.has_value()) << "the program no longer captures";
    EXPECT_EQ(FirstDifference(*img, Root()), "");
    // A real capture does rebuild it.
    EXPECT_TRUE(WaitUntil([&] { return OnePicWindow() != window; }, 3s));
}

// A full disk: the capture cannot be written, the user is told as for the
// INI file, and the screenshot already there is kept whole. The screenshots
// folder becomes a small tmpfs filled to the last byte (mounted as root).
TEST_F(CaptureE2E, FullDiskKeepsTheOldScreenshotAndSaysSo) {
    const std::string dir = app_->dir() + "/ScreenShots";
    ASSERT_EQ(::mount("vornika-test", dir.c_str(), "tmpfs", 0, "size=256k"), 0)
        << "mounting a tmpfs needs root: " << std::strerror(errno);
    struct Unmount {
        std::string dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{dir};
    const std::string old = "the screenshot from before";
    { std::ofstream(shot(), std::ios::binary) << old; }
    {
        std::ofstream filler(dir + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    struct statvfs space {};
    ASSERT_EQ(::statvfs(dir.c_str(), &space), 0);
    ASSERT_EQ(space.f_bavail, 0u) << "the tmpfs is not full";

    x_->Tap("Print");
    ASSERT_TRUE(CloseMessage()) << "the failed save was not reported\n" << app_->StderrText();
    EXPECT_EQ(testsupport::ReadFile(shot()), old);
    // Nothing half-written is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"!screenshot.png", "filler"}));
    EXPECT_TRUE(app_->running());
}

}  // namespace
