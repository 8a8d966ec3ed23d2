/*
 * Win32Backend answers each screen, cursor and window query, and builds each platform object, by
 * handing off to the matching Win32 free function. It adds only two things of its own. A popup
 * host is registered for file drops on its window before the caller gets it. The desktop object is
 * made on first request and kept for the backend's whole life.
 */
#include "platform/win32/win32_backend.h"

#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/overlay_window.h"
#include "platform/popup_window_host.h"
#include "platform/tray_icon.h"
#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_popup_drops.h"
#include "platform/win32/win32_windows.h"

namespace platform::win32 {
namespace {

class Win32Backend final : public IBackend {
public:
    std::string Name() const override { return "win32"; }
    // A Windows session always has its desktop.
    std::string DisplayProblem() override { return {}; }

    ScreenRect PrimaryScreenRect() override { return Win32PrimaryScreenRect(); }
    ScreenList Screens() override { return Win32Screens(); }
    std::optional<ScreenRect> ActiveWindowFrame() override { return Win32ActiveWindowFrame(); }
    WorkArea GetWorkArea() override { return Win32WorkArea(); }
    ScreenPoint GetCursorPos() override { return Win32CursorPos(); }
    void SetCursorPos(int32_t x, int32_t y) override { Win32SetCursorPos(x, y); }

    std::unique_ptr<IScreenGrabber> CreateScreenGrabber() override { return CreateWin32ScreenGrabber(); }
    std::unique_ptr<IOverlayWindow> CreateOverlayWindow() override { return CreateWin32OverlayWindow(); }
    // The drop target gets the same listener as the host, so dropped files arrive where the host's
    // other events go.
    std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                            IPopupHostListener* listener) override {
        auto host = CreateWin32PopupWindowHost(title, width, height, listener);
        AcceptPopupDrops(Win32PopupWindowHandle(*host), listener);
        return host;
    }
    std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() override { return CreateWin32GlobalHotkeys(); }
    std::unique_ptr<ITrayIcon> CreateTrayIcon() override { return CreateWin32TrayIcon(); }
    std::unique_ptr<IOneShotTimer> CreateOneShotTimer() override { return CreateWin32OneShotTimer(); }

    // The clipboard keeps its text after the process ends: nothing to wait for.
    void KeepClipboard(std::chrono::seconds) override {}

    // Made on the first call only; later calls return the same object, and the reference holds as
    // long as this backend does.
    IDesktop& Desktop() override {
        if (!FDesktop) FDesktop = CreateWin32Desktop();
        return *FDesktop;
    }

private:
    std::unique_ptr<IDesktop> FDesktop;
};

}  // namespace

// Each call makes an independent backend with its own lazily made desktop.
std::unique_ptr<IBackend> CreateWin32Backend() { return std::make_unique<Win32Backend>(); }

}  // namespace platform::win32
