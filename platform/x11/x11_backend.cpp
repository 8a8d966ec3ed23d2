#include "platform/x11/x11_backend.h"

#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/overlay_window.h"
#include "platform/popup_window_host.h"
#include "platform/qt/qt_parts.h"
#include "platform/tray_icon.h"
#include "platform/x11/x11_parts.h"

namespace platform::x11 {
namespace {

class X11Backend final : public IBackend {
public:
    std::string Name() const override { return "x11"; }
    std::string DisplayProblem() override { return x11::DisplayProblem(); }

    ScreenRect PrimaryScreenRect() override { return x11::PrimaryScreenRect(); }
    ScreenList Screens() override { return x11::Screens(); }
    std::optional<ScreenRect> ActiveWindowFrame() override { return x11::ActiveWindowFrame(); }
    WorkArea GetWorkArea() override { return x11::GetWorkArea(); }
    ScreenPoint GetCursorPos() override { return qt::GetCursorPos(); }
    void SetCursorPos(int32_t x, int32_t y) override { qt::SetCursorPos(x, y); }

    std::unique_ptr<IScreenGrabber> CreateScreenGrabber() override { return x11::CreateScreenGrabber(); }
    std::unique_ptr<IOverlayWindow> CreateOverlayWindow() override { return x11::CreateOverlayWindow(); }
    std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                            IPopupHostListener* listener) override {
        return x11::CreatePopupWindowHost(title, width, height, listener);
    }
    std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() override { return x11::CreateGlobalHotkeys(); }
    // Qt's icon where the desktop shows StatusNotifierItems; a plain XEmbed
    // icon everywhere else, which keeps Qt's tray code out of the program.
    std::unique_ptr<ITrayIcon> CreateTrayIcon() override {
        return qt::StatusNotifierWatcherRunning() ? qt::CreateTrayIcon() : x11::CreateXEmbedTrayIcon();
    }
    std::unique_ptr<IOneShotTimer> CreateOneShotTimer() override { return qt::CreateOneShotTimer(); }

    void KeepClipboard(std::chrono::seconds limit) override { x11::KeepClipboard(limit); }

    IDesktop& Desktop() override {
        if (!FDesktop) FDesktop = qt::CreateDesktop();
        return *FDesktop;
    }

private:
    std::unique_ptr<IDesktop> FDesktop;
};

}  // namespace

std::unique_ptr<IBackend> CreateX11Backend() { return std::make_unique<X11Backend>(); }

}  // namespace platform::x11
