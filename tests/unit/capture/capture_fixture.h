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

// What a real window would show: the frame it was opened with, then only the
// rectangles it was told about.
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
    bool Open(const ScreenRect& area, const Image* frame) override {
        if (s_.failOpen) return false;
        frame_ = frame;
        EXPECT_EQ(area.width, frame->width);
        s_.shown = *frame;
        s_.opened = true;
        return true;
    }
    void Update(const std::vector<ScreenRect>& rects) override {
        for (const ScreenRect& r : rects) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, frame_->width);
            EXPECT_LE(r.y + r.height, frame_->height);
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) s_.shown.at(x, y) = frame_->at(x, y);
            s_.updatedPixels += static_cast<std::size_t>(r.width) * r.height;
        }
    }
    void MovePointerBy(int dx, int dy) override { s_.pointerMoves.push_back({dx, dy}); }
    void Close() override { s_.closed = true; }

private:
    Shared& s_;
    const Image* frame_ = nullptr;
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
        d.grab = [this](const ScreenRect& area, Image& out) {
            if (grabFails) return false;
            out = Image(area.width, area.height);
            for (int y = 0; y < area.height; ++y)
                for (int x = 0; x < area.width; ++x) out.at(x, y) = screen.at(x, y);
            return true;
        };
        d.activeWindowFrame = [this] { return active; };
        d.createOverlayWindow = [this]() -> std::unique_ptr<platform::IOverlayWindow> {
            return std::make_unique<FakeWindow>(window);
        };
        d.post = [this](std::function<void()> fn) { queue.push_back(std::move(fn)); };
        d.writePng = [this](const Image& img, const std::string& path) {
            if (writeFails) return false;
            files[path] = img;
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
