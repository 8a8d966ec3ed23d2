#include "capture/capture_desktop.h"

#include "platform/active_window.h"
#include "platform/codecs/png_codec.h"
#include "platform/ui_thread.h"

namespace capture {

TCaptureDesktop RealCaptureDesktop() {
    TCaptureDesktop d;
    d.primaryScreen = [] { return platform::PrimaryScreenRect(); };
    d.grab = [](const platform::ScreenRect& area, Image& out) {
        std::unique_ptr<platform::IScreenGrabber> grabber = platform::CreateScreenGrabber();
        return grabber && grabber->Grab(area, out);
    };
    d.activeWindowFrame = [] { return platform::ActiveWindowFrame(); };
    d.createOverlayWindow = [] { return platform::CreateOverlayWindow(); };
    d.post = [](std::function<void()> fn) { platform::PostToUiThread(std::move(fn)); };
    d.writePng = [](const Image& image, const std::string& path) { return codecs::WritePngFile(image, path); };
    return d;
}

}  // namespace capture
