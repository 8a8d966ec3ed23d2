#include "capture/capture_desktop.h"

#include <algorithm>

#include "capture/capture_area.h"
#include "platform/active_window.h"
#include "platform/codecs/png_codec.h"
#include "platform/ui_thread.h"

namespace capture {

TCaptureDesktop RealCaptureDesktop(TCaptureState& State) {
    TCaptureDesktop d;
    d.primaryScreen = [] { return platform::PrimaryScreenRect(); };
    d.screens = [] { return platform::Screens(); };
    d.pointer = [] { return platform::GetCursorPos(); };
    d.scale = [](const platform::ScreenRect& area) {
        double densest = 1.0;
        for (const platform::Screen& s : platform::Screens())
            if (!platform::Intersect(area, s.rect).empty()) densest = std::max(densest, s.scale);
        return densest;
    };
    d.grab = [prepared = std::move(State.PreparedGrabber)](
                 const platform::ScreenRect& area) -> std::unique_ptr<platform::IScreenPicture> {
        std::shared_ptr<platform::IScreenGrabber> grabber = prepared ? prepared : platform::CreateScreenGrabber();
        return grabber ? grabber->GrabPicture(area) : nullptr;
    };
    d.activeWindowFrame = [] { return platform::ActiveWindowFrame(); };
    d.createOverlayWindow = [] { return platform::CreateOverlayWindow(); };
    d.post = [](std::function<void()> fn) { platform::PostToUiThread(std::move(fn)); };
    d.writePng = [](const ImageView& image, const std::string& path) { return codecs::WritePngFile(image, path); };
    return d;
}

void PrepareScreenGrab(TCaptureState& State) {
    State.PreparedGrabber = platform::CreateScreenGrabber();
    if (!State.PreparedGrabber) return;
    // The area the overlay will most likely copy; another one simply gets a
    // grab that was not made ready.
    const TScreenChoice choice = ScreenChoiceFromInt(State.Screen);
    const platform::ScreenRect primary = platform::PrimaryScreenRect();
    State.PreparedGrabber->Prepare(choice == TScreenChoice::Primary
                                       ? primary
                                       : CaptureArea(choice, platform::Screens(), platform::GetCursorPos(), primary));
}

}  // namespace capture
