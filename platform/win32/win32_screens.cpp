// Monitors, the work area, the active window and the pointer on Windows.
#include <dwmapi.h>

#include "platform/win32/win32_windows.h"

namespace platform::win32 {
namespace {

ScreenRect FromRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The program is system DPI aware (its manifest): Windows hands it one
// density for the whole desktop, the system DPI, fixed for the session, as
// X11 desktops publish one in Xft.dpi. An unaware program is told 96.
double SystemScale() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 1.0;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<ScreenList*>(data)->push_back(
            {FromRect(info.rcMonitor), 1.0, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

}  // namespace

ScreenList Win32Screens() {
    ScreenList screens;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&screens));
    if (screens.empty()) screens.push_back({Win32PrimaryScreenRect(), 1.0, true});
    const double scale = SystemScale();
    for (Screen& s : screens) s.scale = scale;
    return screens;
}

ScreenRect Win32PrimaryScreenRect() {
    // The primary monitor's top left corner is the origin of the desktop.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

ScreenRect Win32VirtualScreenRect() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::optional<ScreenRect> Win32ActiveWindowFrame() {
    HWND window = GetForegroundWindow();
    if (!window || !IsWindowVisible(window)) return std::nullopt;
    // The frame as drawn: GetWindowRect also counts the invisible resize
    // borders that the window manager adds around windows since Vista.
    RECT r{};
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r)) && r.right > r.left &&
        r.bottom > r.top)
        return FromRect(r);
    if (GetWindowRect(window, &r) && r.right > r.left && r.bottom > r.top) return FromRect(r);
    return std::nullopt;
}

WorkArea Win32WorkArea() {
    RECT r{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) {
        const ScreenRect s = Win32PrimaryScreenRect();
        return {s.x, s.y, s.x + s.width, s.y + s.height};
    }
    return {r.left, r.top, r.right, r.bottom};
}

ScreenPoint Win32CursorPos() {
    POINT p{};
    if (!::GetCursorPos(&p)) return {};
    return {p.x, p.y};
}

void Win32SetCursorPos(int32_t x, int32_t y) { ::SetCursorPos(x, y); }

}  // namespace platform::win32
