#pragma once
// The few desktop services the overlay uses, gathered so that a test can
// stand in for the desktop; the program uses RealCaptureDesktop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_state.h"
#include "common/image.h"
#include "platform/overlay_window.h"
#include "platform/screen_grabber.h"
#include "platform/screens.h"

namespace capture {

struct TCaptureDesktop {
    // The primary screen's area in root coordinates.
    std::function<platform::ScreenRect()> primaryScreen;
    // Every monitor, and the pointer (root coordinates); only asked when a
    // capture copies another screen than the primary one.
    std::function<platform::ScreenList()> screens;
    std::function<platform::ScreenPoint()> pointer;
    // Screen pixels per design pixel on the screens an area lies on (the
    // densest of them); unset means 1. The loupe's cells grow by it.
    std::function<double(const platform::ScreenRect&)> scale;
    // The screen's pixels of an area (root coordinates); null when refused.
    std::function<std::unique_ptr<platform::IScreenPicture>(const platform::ScreenRect&)> grab;
    // The active window's outer frame (root coordinates), if any.
    std::function<std::optional<platform::ScreenRect>()> activeWindowFrame;
    std::function<std::unique_ptr<platform::IOverlayWindow>()> createOverlayWindow;
    // Runs a task later from the event loop.
    std::function<void(std::function<void()>)> post;
    // Writes the result file; false when it could not be written whole.
    std::function<bool(const ImageView&, const std::string&)> writePng;
};

// The desktop the program runs on; grabs go through State's prepared
// grabber when there is one (and take it).
TCaptureDesktop RealCaptureDesktop(TCaptureState& State);

// Readies the grab of the primary screen for the capture that follows the
// pause: called when the pause starts, it keeps the grabber in State.
void PrepareScreenGrab(TCaptureState& State);

}  // namespace capture
