#pragma once
// Shared helpers of the popup engine tests: a GUI application for drawing,
// temporary picture files and an event recorder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/popup_gui_app.h"
#include "platform/popup_window_host.h"
#include "popup/popup_wnd.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace popup_test {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Unit tests never need a display.
        testsupport::SetEnv("QT_QPA_PLATFORM", "offscreen");
        platform::EnsureGuiApplication();
    }
};

// A folder that is removed with everything in it.
using TempDir = testsupport::TTempDir;

// Writes a picture of one colour; corner (when set) is a transparent square
// of that size at the top-left.
inline std::string WritePicture(const TempDir& dir, const std::string& name, int w, int h, uint32_t argb,
                                int corner = 0) {
    platform::Bitmap b(w, h);
    b.Clear(argb);
    for (int y = 0; y < corner; ++y)
        for (int x = 0; x < corner; ++x) b.SetPixel(x, y, 0);
    const std::string path = dir.File(name);
    EXPECT_TRUE(b.SavePng(path));
    return path;
}

struct Event {
    TObject* sender;
    uint32_t msg;
    int32_t wParam;
    int32_t lParam;
};

struct Recorder {
    std::vector<Event> events;
    TEventProc Proc() {
        return [this](TObject* s, uint32_t m, int32_t w, int32_t l) { events.push_back({s, m, w, l}); };
    }
    int CountOf(uint32_t msg) const {
        int n = 0;
        for (const Event& e : events) n += e.msg == msg ? 1 : 0;
        return n;
    }
};

// A pointer event at a point of the window; its screen point is not used by
// calls that bypass the OS window.
inline platform::PopupMouseEvent At(platform::PopupMouseAction action, int x, int y, int wheelDelta = 0) {
    return {action, x, y, x, y, wheelDelta};
}

inline uint8_t Alpha(uint32_t argb) { return static_cast<uint8_t>(argb >> 24); }

}  // namespace popup_test
