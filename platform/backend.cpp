// Picks the backend once and forwards the free-standing desktop calls of
// the subsystems to it.
#include "platform/backend.h"

#include <cstdlib>
#include <iterator>

#include "platform/active_window.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/overlay_window.h"
#include "platform/popup_window_host.h"
#include "platform/tray_icon.h"
#ifdef _WIN32
#include "platform/win32/win32_backend.h"
#else
#include "platform/wayland/wayland_backend.h"
#include "platform/x11/x11_backend.h"
#endif

namespace platform {
namespace {

struct BackendEntry {
    const char* name;
    std::unique_ptr<IBackend> (*create)();
    bool (*fitsSession)();  // null: fits any session
};

// Preferred first: the first one that fits the session is taken.
constexpr BackendEntry kBackends[] = {
#ifdef _WIN32
    {"win32", &win32::CreateWin32Backend, nullptr},
#else
    {"wayland", &wayland::CreateWaylandBackend, &wayland::IsWaylandSession},
    {"x11", &x11::CreateX11Backend, nullptr},
#endif
};

std::string RequestedName() {
    const char* v = std::getenv("VORNIKA_BACKEND");
    return v ? std::string(v) : std::string();
}

const BackendEntry* FindBackend(const std::string& name) {
    for (const BackendEntry& e : kBackends)
        if (name == e.name) return &e;
    return nullptr;
}

std::unique_ptr<IBackend> SelectBackend() {
    if (const BackendEntry* e = FindBackend(RequestedName())) return e->create();
    for (const BackendEntry& e : kBackends)
        if (!e.fitsSession || e.fitsSession()) return e.create();
    return kBackends[std::size(kBackends) - 1].create();
}

}  // namespace

std::vector<std::string> BuiltBackends() {
    std::vector<std::string> names;
    for (const BackendEntry& e : kBackends) names.emplace_back(e.name);
    return names;
}

std::string UnknownRequestedBackend() {
    const std::string name = RequestedName();
    return name.empty() || FindBackend(name) ? std::string() : name;
}

IBackend& Backend() {
    static const std::unique_ptr<IBackend> backend = SelectBackend();
    return *backend;
}

ScreenRect PrimaryScreenRect() { return Backend().PrimaryScreenRect(); }
ScreenList Screens() { return Backend().Screens(); }
std::optional<ScreenRect> ActiveWindowFrame() { return Backend().ActiveWindowFrame(); }
WorkArea GetWorkArea() { return Backend().GetWorkArea(); }
ScreenPoint GetCursorPos() { return Backend().GetCursorPos(); }
void SetCursorPos(int32_t x, int32_t y) { Backend().SetCursorPos(x, y); }

std::unique_ptr<IScreenGrabber> CreateScreenGrabber() { return Backend().CreateScreenGrabber(); }
std::unique_ptr<IOverlayWindow> CreateOverlayWindow() { return Backend().CreateOverlayWindow(); }
std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                        IPopupHostListener* listener) {
    return Backend().CreatePopupWindowHost(title, width, height, listener);
}
std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() { return Backend().CreateGlobalHotkeys(); }
std::unique_ptr<ITrayIcon> CreateTrayIcon() { return Backend().CreateTrayIcon(); }
std::unique_ptr<IOneShotTimer> CreateOneShotTimer() { return Backend().CreateOneShotTimer(); }

}  // namespace platform
