#pragma once
// A stand-in desktop for the overlay: a picture as the screen, a window that
// keeps what it was last shown, a task queue for the event loop, and files
// kept in memory.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "capture/selection_overlay.h"

namespace capturetest {

using platform::ScreenRect;

inline Image NoisePicture(int w, int h, uint32_t seed) {
    Image img(w, h);
    std::mt19937 rng(seed);
    for (auto& p : img.pixels) p = rng() & 0xFFFFFF;
    return img;
}

inline Image CopyOf(const ImageView& v) {
    Image img(v.width, v.height);
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) img.at(x, y) = v.at(x, y);
    return img;
}

// What a real window would show: the picture it was opened with, then the
// patches it was given.
class FakeWindow : public platform::IOverlayWindow {
public:
    struct Shared {
        Image shown;
        bool opened = false, closed = false, failOpen = false;
        int pointerX = 0, pointerY = 0;
        std::vector<std::pair<int, int>> pointerMoves;
        std::size_t updatedPixels = 0;
        FakeWindow* live = nullptr;
    };
    explicit FakeWindow(Shared& s) : s_(s) { s_.live = this; }
    ~FakeWindow() override { s_.live = nullptr; }
    bool Open(const ScreenRect& area, const platform::IScreenPicture& picture) override {
        if (s_.failOpen) return false;
        EXPECT_EQ(area.width, picture.Pixels().width);
        EXPECT_EQ(area.height, picture.Pixels().height);
        s_.shown = CopyOf(picture.Pixels());
        s_.opened = true;
        return true;
    }
    void Update(const std::vector<platform::FramePatch>& patches) override {
        for (const platform::FramePatch& p : patches) {
            const ScreenRect& r = p.rect;
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, s_.shown.width);
            EXPECT_LE(r.y + r.height, s_.shown.height);
            EXPECT_EQ(p.pixels.width, r.width);
            EXPECT_EQ(p.pixels.height, r.height);
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x) s_.shown.at(r.x + x, r.y + y) = p.pixels.at(x, y);
            s_.updatedPixels += static_cast<std::size_t>(r.width) * r.height;
        }
    }
    void MovePointerBy(int dx, int dy) override { s_.pointerMoves.push_back({dx, dy}); }
    void Close() override { s_.closed = true; }
    // What the platform does when part of the window was uncovered.
    void Expose(const ScreenRect& r, const Image& picture) {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) s_.shown.at(x, y) = picture.at(x, y);
        if (OnExposed) OnExposed({r});
    }

private:
    Shared& s_;
};

struct Report {
    TObject* sender;
    uint32_t msg;
    int32_t w, h;
};

class Desktop {
public:
    Image screen;
    ScreenRect primary;
    std::optional<ScreenRect> active;
    bool grabFails = false, writeFails = false;
    double density = 1.0;  // screen pixels per design pixel
    std::map<std::string, Image> files;
    std::deque<std::function<void()>> queue;
    FakeWindow::Shared window;
    std::vector<Report> reports;
    // What the application hands the overlay: the folder, the loupe values,
    // and where the result's size goes.
    capture::TCaptureState state;

    explicit Desktop(Image pic) : screen(std::move(pic)), primary{0, 0, screen.width, screen.height} {}

    capture::TCaptureDesktop Make() {
        capture::TCaptureDesktop d;
        d.primaryScreen = [this] { return primary; };
        d.scale = [this](const ScreenRect&) { return density; };
        d.grab = [this](const ScreenRect& area) -> std::unique_ptr<platform::IScreenPicture> {
            if (grabFails) return nullptr;
            Image out(area.width, area.height);
            for (int y = 0; y < area.height; ++y)
                for (int x = 0; x < area.width; ++x) out.at(x, y) = screen.at(x, y);
            return std::make_unique<platform::ImagePicture>(std::move(out));
        };
        d.activeWindowFrame = [this] { return active; };
        d.createOverlayWindow = [this]() -> std::unique_ptr<platform::IOverlayWindow> {
            return std::make_unique<FakeWindow>(window);
        };
        d.post = [this](std::function<void()> fn) { queue.push_back(std::move(fn)); };
        d.writePng = [this](const ImageView& img, const std::string& path) {
            if (writeFails) return false;
            files[path] = CopyOf(img);
            return true;
        };
        return d;
    }

    TEventProc Receiver() {
        return [this](TObject* s, uint32_t m, int32_t w, int32_t h) { reports.push_back({s, m, w, h}); };
    }

    // Runs the event loop until it is empty.
    void RunQueue() {
        while (!queue.empty()) {
            auto fn = std::move(queue.front());
            queue.pop_front();
            fn();
        }
    }

    TMainWindow* Start(TScrShotOptions options) { return TMainWindow::Create(Receiver(), options, state, Make()); }
};

}  // namespace capturetest
