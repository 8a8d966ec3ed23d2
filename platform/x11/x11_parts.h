#pragma once
// The X11 backend's pieces, each in its own file.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen_grabber.h"
#include "platform/screens.h"
#include "platform/work_area.h"

namespace platform {
class IGlobalHotkeys;
class IOverlayWindow;
class IPopupHostListener;
class IPopupWindowHost;
class ITrayIcon;
}  // namespace platform

namespace platform::x11 {

// Empty when the X server of DISPLAY accepts a connection; else why not.
std::string DisplayProblem();
// Waits while this process owns the CLIPBOARD selection and no clipboard
// manager runs, at most limit.
void KeepClipboard(std::chrono::seconds limit);

// The primary monitor's area in root-window coordinates (RandR); the whole
// root window when the server names no primary monitor. Empty without X.
ScreenRect PrimaryScreenRect();
// RandR 1.5 monitors (user-defined ones included), clipped to the root
// window; without them the primary screen's area alone.
ScreenList Screens();
// The outer frame of _NET_ACTIVE_WINDOW in root coordinates: the client
// window with its border and the decorations of _NET_FRAME_EXTENTS. Nothing
// when no window is active (or the named window is gone).
std::optional<ScreenRect> ActiveWindowFrame();
// _NET_WORKAREA of the current desktop (_NET_CURRENT_DESKTOP) when the window
// manager publishes it, else the primary screen's available geometry.
WorkArea GetWorkArea();
// MIT-SHM when the server offers it on this connection, plain GetImage
// otherwise. Nothing without an X connection.
std::unique_ptr<IScreenGrabber> CreateScreenGrabber();
std::unique_ptr<IOverlayWindow> CreateOverlayWindow();
// Managed: a tool window the window manager keeps above others. Unmanaged:
// override-redirect, placed exactly where the program moves it, for window
// managers that would otherwise place it themselves (Wayland compositors
// centre XWayland windows).
enum class PopupPlacement { Managed, Unmanaged };
std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                        IPopupHostListener* listener,
                                                        PopupPlacement placement = PopupPlacement::Managed);
// Print Screen grabbed on the root window with every lock-key variant.
std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys();
// The icon as an XEmbed client of the tray host (freedesktop system tray),
// docked again whenever a host starts.
std::unique_ptr<ITrayIcon> CreateXEmbedTrayIcon();

}  // namespace platform::x11
