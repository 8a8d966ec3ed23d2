#include "capture/capture_desktop.h"

#include "platform/active_window.h"
#include "platform/codecs/png_codec.h"
#include "platform/ui_thread.h"

namespace capture {

TCaptureDesktop RealCaptureDesktop() {
    TCaptureDesktop d;
    d.primaryScreen = [] { return platform::PrimaryScreenRect(); };
    d.screens = [] { return platform::Screens(); };
    d.pointer = [] { return platform::GetCursorPos(); };
    d.grab = [](const platform::ScreenRect& area) -> std::unique_ptr<platform::IScreenPicture> {
        std::unique_ptr<platform::IScreenGrabber> grabber = platform::CreateScreenGrabber();
        return grabber ? grabber->GrabPicture(area) : nullptr;
    };
    d.activeWindowFrame = [] { return platform::ActiveWindowFrame(); };
    d.createOverlayWindow = [] { return platform::CreateOverlayWindow(); };
    d.post = [](std::function<void()> fn) { platform::PostToUiThread(std::move(fn)); };
    d.writePng = [](const ImageView& image, const std::string& path) { return codecs::WritePngFile(image, path); };
    return d;
}

}  // namespace capture
