#pragma once
// The Windows backend's windows, screens and screen grab, each in its own
// win32_*.cpp file: the layered popup window, the region overlay, the BitBlt
// grabber, the monitors, the work area and the pointer. The backend object
// hands these out through platform::IBackend.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cursor_pos.h"
#include "platform/screen_grabber.h"
#include "platform/screens.h"
#include "platform/work_area.h"

namespace platform {
class IOverlayWindow;
class IPopupHostListener;
class IPopupWindowHost;
}  // namespace platform

namespace platform::win32 {

// A WS_EX_LAYERED tool window of class "class.PopupWnd" titled title, kept
// above others, shown with UpdateLayeredWindow; pointer input on pixels with
// alpha 50 or less falls through.
std::unique_ptr<IPopupWindowHost> CreateWin32PopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                             IPopupHostListener* listener);
// The OS window of a host made by CreateWin32PopupWindowHost (for drop
// targets); null for another kind of host or once it is destroyed.
HWND Win32PopupWindowHandle(const IPopupWindowHost& host);
// The listener a host made by CreateWin32PopupWindowHost hands its events
// to; null for another kind of host.
IPopupHostListener* Win32PopupListener(const IPopupWindowHost& host);

// The region overlay: class "Class_Quarnel_MainWindows", title "Quarnel".
std::unique_ptr<IOverlayWindow> CreateWin32OverlayWindow();

// BitBlt (with CAPTUREBLT) from the screen DC into a 32-bit DIB section.
std::unique_ptr<IScreenGrabber> CreateWin32ScreenGrabber();

// The monitors in EnumDisplayMonitors order, desktop coordinates.
ScreenList Win32Screens();
// The primary monitor's rectangle.
ScreenRect Win32PrimaryScreenRect();
// The smallest rectangle holding every monitor (SM_XVIRTUALSCREEN...).
ScreenRect Win32VirtualScreenRect();
// The foreground window's frame: DWMWA_EXTENDED_FRAME_BOUNDS where the
// window manager gives it, else GetWindowRect. Nothing without one.
std::optional<ScreenRect> Win32ActiveWindowFrame();
// SPI_GETWORKAREA: the primary monitor's part left free by the taskbar.
WorkArea Win32WorkArea();
ScreenPoint Win32CursorPos();
void Win32SetCursorPos(int32_t x, int32_t y);

}  // namespace platform::win32
