#include "platform/wayland/wayland_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/overlay_window.h"
#include "platform/popup_window_host.h"
#include "platform/qt/qt_parts.h"
#include "platform/tray_icon.h"
#include "platform/wayland/portal_screenshot.h"
#include "platform/wayland/portal_shortcuts.h"
#include "platform/wayland/screencopy.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_notices.h"
#include "platform/wayland/wayland_outputs.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/x_resources.h"

namespace platform::wayland {
namespace {

enum class GrabPath { Undecided, Screencopy, Portal };

// VORNIKA_SCREEN_GRAB=portal|screencopy picks the way to the screen (for a
// compositor whose screen copy misbehaves); otherwise screencopy where the
// compositor offers it, else the portal.
GrabPath RequestedGrabPath() {
    const char* v = std::getenv("VORNIKA_SCREEN_GRAB");
    if (v && std::strcmp(v, "portal") == 0) return GrabPath::Portal;
    if (v && std::strcmp(v, "screencopy") == 0) return GrabPath::Screencopy;
    return GrabPath::Undecided;
}

class WaylandGrabber final : public IScreenGrabber {
public:
    explicit WaylandGrabber(GrabPath& path) : FPath(path) {}

    bool Grab(const ScreenRect& area, Image& out) override {
        if (area.empty()) return false;
        if (FPath != GrabPath::Portal) {
            const ScreencopyOutcome outcome = ScreencopyGrab(area, out);
            if (outcome == ScreencopyOutcome::Copied) {
                FPath = GrabPath::Screencopy;
                return true;
            }
            // Once the compositor has shown it offers screen copy, a failed
            // copy is a failed capture, not a reason to ask the portal.
            if (outcome == ScreencopyOutcome::Failed || FPath == GrabPath::Screencopy) return false;
            FPath = GrabPath::Portal;
        }
        return PortalScreenshotGrab(area, out);
    }
    bool UsesSharedMemory() const override { return FPath == GrabPath::Screencopy; }

private:
    GrabPath& FPath;  // decided by the first grab, kept by the backend
};

class WaylandBackend final : public IBackend {
public:
    std::string Name() const override { return "wayland"; }

    std::string DisplayProblem() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return "this Wayland session has no XWayland (DISPLAY is not set); Vornika shows its windows "
                   "through XWayland: enable it in the compositor";
        return x11::DisplayProblem();
    }

    ScreenRect PrimaryScreenRect() override {
        const ScreenList screens = Screens();
        const Screen* primary = PrimaryScreen(screens);
        return primary ? primary->rect : ScreenRect{};
    }

    // The compositor's outputs in its layout coordinates, which XWayland's
    // root window shares; XWayland's own RandR view when no compositor
    // answers. The scale is the one this program's windows are drawn at: they
    // are X windows, drawn at one X pixel per layout pixel and scaled up by
    // the compositor on a scaled output, so theirs is X's own (Xft.dpi), as on
    // an X desktop; the output's scale on top would draw them twice as large.
    ScreenList Screens() override {
        // The output focused when the program first asks stays the primary one.
        if (!FPrimaryOutput) FPrimaryOutput = FocusedOutputName(SwayOutputs().value_or(""));
        ScreenList screens = CompositorScreens(*FPrimaryOutput);
        if (screens.empty()) return x11::Screens();
        const double windowScale = x11::ScreenScaleFromResources();
        for (Screen& s : screens) s.scale = windowScale;
        return screens;
    }

    std::optional<ScreenRect> ActiveWindowFrame() override {
        if (const std::optional<std::string> tree = SwayTree()) return FocusedWindowRect(*tree);
        Notices().NoActiveWindowSource();
        return std::nullopt;
    }

    // The part of XWayland's work area on the primary output: XWayland's
    // own primary output is not the one the compositor had focused.
    WorkArea GetWorkArea() override {
        const WorkArea desktop = x11::GetWorkArea();
        const ScreenList screens = Screens();
        const Screen* primary = PrimaryScreen(screens);
        return primary ? WorkAreaOn(desktop, primary->rect) : desktop;
    }
    ScreenPoint GetCursorPos() override { return qt::GetCursorPos(); }
    void SetCursorPos(int32_t x, int32_t y) override { qt::SetCursorPos(x, y); }

    std::unique_ptr<IScreenGrabber> CreateScreenGrabber() override {
        return std::make_unique<WaylandGrabber>(FGrabPath);
    }
    std::unique_ptr<IOverlayWindow> CreateOverlayWindow() override { return x11::CreateOverlayWindow(); }
    std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                            IPopupHostListener* listener) override {
        // Placed by the program itself: a Wayland compositor would centre a
        // managed window wherever the program asked for it.
        return x11::CreatePopupWindowHost(title, width, height, listener, x11::PopupPlacement::Unmanaged);
    }
    std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() override {
        return std::make_unique<PortalShortcuts>([this](bool bound) { Notices().ShortcutsSettled(bound); });
    }
    std::unique_ptr<ITrayIcon> CreateTrayIcon() override {
        return qt::CreateTrayIcon([this] { Notices().NoTray(); });
    }
    std::unique_ptr<IOneShotTimer> CreateOneShotTimer() override { return qt::CreateOneShotTimer(); }

    IDesktop& Desktop() override {
        if (!FDesktop) FDesktop = std::make_unique<WaylandDesktop>(qt::CreateDesktop());
        return *FDesktop;
    }

    // wl-copy serves its text from a process of its own; only text that went
    // to XWayland's clipboard needs this process to stay.
    void KeepClipboard(std::chrono::seconds limit) override {
        if (FDesktop && FDesktop->ClipboardHeldHere()) x11::KeepClipboard(limit);
    }

private:
    WaylandNotices& Notices() {
        if (!FNotices) FNotices = std::make_unique<WaylandNotices>();
        return *FNotices;
    }

    GrabPath FGrabPath = RequestedGrabPath();
    std::optional<std::string> FPrimaryOutput;  // sway's name for it; empty: none focused or not sway
    std::unique_ptr<WaylandDesktop> FDesktop;
    std::unique_ptr<WaylandNotices> FNotices;
};

}  // namespace

std::unique_ptr<IBackend> CreateWaylandBackend() { return std::make_unique<WaylandBackend>(); }

bool IsWaylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (display && *display) || (type && std::strcmp(type, "wayland") == 0);
}

}  // namespace platform::wayland
