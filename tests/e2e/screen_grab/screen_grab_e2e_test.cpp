// The grab of the real X server: the picture it gives, straight or through a
// PNG, holds exactly the screen's colours, on 24-bit screens and on screens
// of 10 bits a channel.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/codecs/png_codec.h"
#include "platform/overlay_window.h"
#include "platform/screen_grabber.h"
#include "platform/x11/x11_parts.h"
#include "tests/support/x_session.h"

using testsupport::XSession;

namespace {

constexpr int kW = 640, kH = 360;

// The root visual's channel masks.
struct Masks {
    uint32_t r = 0, g = 0, b = 0;
};

Masks RootMasks(xcb_connection_t* c) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == s->root_visual) return {v.data->red_mask, v.data->green_mask, v.data->blue_mask};
    return {};
}

// An 8-bit channel value in a wider mask, by repeating its top bits (what
// drivers do): the grab must give the 8-bit value back.
uint32_t Widen(uint32_t v8, uint32_t mask) {
    const int shift = __builtin_ctz(mask);
    const int bits = __builtin_popcount(mask);
    uint32_t v = v8 << (bits - 8) | v8 >> (16 - bits);
    return (v << shift) & mask;
}

// Flat areas, gradients and noise, as 0x00RRGGBB.
std::vector<uint32_t> Picture(uint32_t seed) {
    std::vector<uint32_t> p(static_cast<std::size_t>(kW) * kH);
    std::mt19937 rng(seed);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t v;
            if (y < 30) v = 0x2050A0;
            else if (x < kW / 3) v = static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 | 0x7F;
            else v = rng() & 0xFFFFFF;
            p[static_cast<std::size_t>(y) * kW + x] = v;
        }
    return p;
}

// Runs fn in a child process with its own Qt application on display and
// returns what it reports (empty: all went well). Each X server needs an
// application of its own.
std::string InChild(const std::string& display, const std::function<std::string()>& fn) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        int argc = 1;
        char name[] = "screen_grab_e2e_tests";
        char* argv[] = {name, nullptr};
        std::string result;
        {
            QGuiApplication app(argc, argv);
            result = fn();
        }
        if (write(fds[1], result.data(), result.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process failed: " + out;
    return out;
}

std::string Compare(const char* what, const ImageView& got, const std::vector<uint32_t>& want, int w, int h) {
    if (got.width != w || got.height != h) return std::string(what) + ": wrong size";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t g = got.at(x, y) & 0xFFFFFF, e = want[static_cast<std::size_t>(y) * w + x];
            if (g != e) {
                char msg[160];
                std::snprintf(msg, sizeof msg, "%s: pixel %d,%d is %06x, not %06x", what, x, y, g, e);
                return msg;
            }
        }
    return "";
}

// A private X server of the depth under test.
class ScreenGrab : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        XSession::Options o;
        o.width = kW;
        o.height = kH;
        o.depth = GetParam();
        x_ = std::make_unique<XSession>(o);
        ASSERT_TRUE(x_->ok()) << "no X server of depth " << o.depth;
        m_ = RootMasks(x_->connection());
        ASSERT_NE(m_.r, 0u);
    }
    // 0x00RRGGBB as a pixel of the root visual.
    uint32_t Raw(uint32_t rgb) const {
        return Widen(rgb >> 16 & 0xFF, m_.r) | Widen(rgb >> 8 & 0xFF, m_.g) | Widen(rgb & 0xFF, m_.b);
    }
    void Show(const std::vector<uint32_t>& rgb) {
        std::vector<uint32_t> raw;
        for (uint32_t p : rgb) raw.push_back(Raw(p));
        x_->SetRootPicture(raw);
    }

    std::unique_ptr<XSession> x_;
    Masks m_;
};

TEST_P(ScreenGrab, GivesTheScreenExactlyDirectAndThroughPng) {
    const std::vector<uint32_t> want = Picture(static_cast<uint32_t>(GetParam()));
    Show(want);

    const std::string result = InChild(x_->display(), [&]() -> std::string {
        std::unique_ptr<platform::IScreenGrabber> grabber = platform::x11::CreateScreenGrabber();
        if (!grabber) return "no grabber";
        if (!grabber->UsesSharedMemory()) return "the grab does not use shared memory";
        const platform::ScreenRect all{0, 0, kW, kH};
        // Kept where the grab put it, read as it is.
        std::unique_ptr<platform::IScreenPicture> picture = grabber->GrabPicture(all);
        if (!picture) return "GrabPicture failed";
        if (std::string d = Compare("picture", picture->Pixels(), want, kW, kH); !d.empty()) return d;
        // Its PNG, encoded straight from there.
        const auto decoded = codecs::DecodePng(codecs::EncodePng(picture->Pixels()));
        if (!decoded) return "the PNG does not decode";
        if (std::string d = Compare("png", *decoded, want, kW, kH); !d.empty()) return d;
        // A part of it, as a region capture writes it.
        const ImageView part = picture->Pixels().Part(100, 50, 200, 120);
        const auto partPng = codecs::DecodePng(codecs::EncodePng(part));
        std::vector<uint32_t> wantPart;
        for (int y = 50; y < 170; ++y)
            for (int x = 100; x < 300; ++x) wantPart.push_back(want[static_cast<std::size_t>(y) * kW + x]);
        if (!partPng) return "the part's PNG does not decode";
        if (std::string d = Compare("part png", *partPng, wantPart, 200, 120); !d.empty()) return d;
        // Copied into a picture of our own, reaching beyond the screen: black there.
        Image copy;
        if (!grabber->Grab({-10, -5, kW, kH}, copy)) return "Grab failed";
        std::vector<uint32_t> shifted(want.size(), 0);
        for (int y = 5; y < kH; ++y)
            for (int x = 10; x < kW; ++x)
                shifted[static_cast<std::size_t>(y) * kW + x] = want[static_cast<std::size_t>(y - 5) * kW + x - 10];
        return Compare("copy", copy, shifted, kW, kH);
    });
    EXPECT_EQ(result, "");
}

// The screen as 0x00RRGGBB, read through the root visual.
std::vector<uint32_t> ReadScreen(xcb_connection_t* c, const Masks& m) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::vector<uint32_t> out;
    auto* img = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, kW, kH, ~0u), nullptr);
    if (!img) return out;
    const auto* p = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    auto channel = [](uint32_t v, uint32_t mask) {
        const uint32_t max = mask >> __builtin_ctz(mask);
        return (((v & mask) >> __builtin_ctz(mask)) * 255u + max / 2) / max;
    };
    for (int i = 0; i < kW * kH; ++i)
        out.push_back(channel(p[i], m.r) << 16 | channel(p[i], m.g) << 8 | channel(p[i], m.b));
    std::free(img);
    return out;
}

// The overlay appears with the picture on it: the desktop beneath it has
// gone black since the grab, and the screen shows the grab pixel for pixel.
TEST_P(ScreenGrab, OverlayShowsTheGrabFromItsFirstFrame) {
    const std::vector<uint32_t> want = Picture(7);
    Show(want);

    const std::string result = InChild(x_->display(), [&]() -> std::string {
        std::unique_ptr<platform::IScreenGrabber> grabber = platform::x11::CreateScreenGrabber();
        std::unique_ptr<platform::IScreenPicture> picture = grabber ? grabber->GrabPicture({0, 0, kW, kH}) : nullptr;
        if (!picture) return "no picture";
        // The desktop goes black after the grab (our own connection, as any
        // other client's): whatever the overlay shows then is its own.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t black = 0;
        xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXEL, &black);
        xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::unique_ptr<platform::IOverlayWindow> overlay = platform::x11::CreateOverlayWindow();
        if (!overlay->Open({0, 0, kW, kH}, *picture)) return "the overlay did not open";
        std::string diff = "never compared";
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
             !diff.empty() && std::chrono::steady_clock::now() < end;) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
            Image shown(kW, kH);
            shown.pixels = ReadScreen(c, m_);
            diff = shown.pixels.empty() ? "no screen" : Compare("screen", shown, want, kW, kH);
        }
        overlay->Close();
        xcb_disconnect(c);
        return diff;
    });
    EXPECT_EQ(result, "");
}

// A grab made ready during the pause takes the screen as it is when the
// grab comes, not as it was when it was made ready; one made ready for
// another size is not used.
TEST_P(ScreenGrab, APreparedGrabTakesTheScreenOfItsOwnMoment) {
    const std::vector<uint32_t> before = Picture(3);
    Show(before);
    const uint32_t grey = 0x808080, greyRaw = Raw(grey);

    const std::string result = InChild(x_->display(), [&]() -> std::string {
        std::unique_ptr<platform::IScreenGrabber> grabber = platform::x11::CreateScreenGrabber();
        if (!grabber) return "no grabber";
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        auto paint = [&](uint32_t pixel) {
            xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXEL, &pixel);
            xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        };
        std::string diff;
        for (const platform::ScreenRect& ready : {platform::ScreenRect{0, 0, kW, kH}, platform::ScreenRect{0, 0, 64, 48}}) {
            grabber->Prepare(ready);
            paint(greyRaw);
            std::unique_ptr<platform::IScreenPicture> picture = grabber->GrabPicture({0, 0, kW, kH});
            if (!picture) return "GrabPicture failed";
            diff += Compare("grey screen", picture->Pixels(), std::vector<uint32_t>(before.size(), grey), kW, kH);
            paint(0);
        }
        xcb_disconnect(c);
        return diff;
    });
    EXPECT_EQ(result, "");
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenGrab, ::testing::Values(24, 30),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
