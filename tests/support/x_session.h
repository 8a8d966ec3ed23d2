#pragma once
// A private X server for end-to-end tests, with an optional tray host and
// compositor, and the X calls tests need: finding windows, reading their
// geometry and pixels, and input through XTest.
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace testsupport {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

class XSession {
public:
    struct Options {
        int width = 1920;
        int height = 1080;
        bool trayHost = false;    // an XEmbed system tray (trayer)
        bool compositor = false;  // xcompmgr, for per-pixel alpha
        bool windowManager = false;  // openbox
        int depth = 24;              // of the root window: 24, or 30 for 10 bits a channel
    };
    XSession() : XSession(Options{}) {}
    explicit XSession(const Options& options);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return FConnection != nullptr; }
    const std::string& display() const { return FDisplay; }  // ":N"
    xcb_connection_t* connection() const { return FConnection; }
    xcb_window_t root() const { return FRoot; }

    // Top-level windows (any depth) whose WM_NAME or _NET_WM_NAME equals title.
    std::vector<xcb_window_t> FindWindows(const std::string& title) const;
    std::optional<xcb_window_t> FindWindow(const std::string& title) const;
    // Returns as soon as it holds; the limit is generous because a first start
    // of the program on a loaded two-core machine can take seconds.
    bool WaitForWindow(const std::string& title, bool viewable, int timeoutMs = 15000) const;
    bool IsViewable(xcb_window_t w) const;
    // Position on the root window and size.
    Rect Geometry(xcb_window_t w) const;
    std::string Property(xcb_window_t w, const std::string& atom) const;  // a STRING/UTF8 property
    xcb_atom_t Atom(const std::string& name) const;
    // Viewable override-redirect top-level windows (menus, the overlay).
    std::vector<xcb_window_t> PopupWindows() const;
    // The program's icons docked in the tray host (viewable, WM_CLASS vornika).
    std::vector<xcb_window_t> TrayIcons() const;
    // The tray host (trayer): started, true once it owns the tray selection;
    // ended as when a panel crashes. The session starts one with trayHost.
    bool StartTrayHost();
    void StopTrayHost();
    // The window owning _NET_SYSTEM_TRAY_S0, or none.
    xcb_window_t TrayOwner() const;
    // The place of the program's first tray icon once the tray host has laid
    // it out: the host sizes and moves a docked icon (and its own panel) a
    // moment after mapping it, so a place read at once can be left behind
    // by the click that uses it. Waits until three readings 100 ms apart
    // agree; nothing if no icon settles in time.
    std::optional<Rect> SettledTrayIcon(int timeoutMs = 5000) const;
    // The same for the first of the windows found (none found: no place yet).
    std::optional<Rect> SettledPlace(const std::function<std::vector<xcb_window_t>()>& find,
                                     int timeoutMs = 5000) const;

    // Root window pixels (0x00RRGGBB) of a rectangle.
    std::vector<uint32_t> Grab(const Rect& r) const;
    // Fills the root window with a picture (0x00RRGGBB, full screen size;
    // pixel values of the root visual when it is not 24 bits deep).
    void SetRootPicture(const std::vector<uint32_t>& pixels);
    // Sets _NET_WORKAREA (and _NET_CURRENT_DESKTOP 0) on the root window.
    void SetWorkArea(const Rect& area);
    // Replaces the X resource database on the root window (RESOURCE_MANAGER),
    // as `xrdb -load` does: e.g. "Xft.dpi:\t192\n".
    void SetResources(const std::string& text);

    // Monitors on the one large screen (RandR 1.5, through xrandr): the
    // first replaces the server's own monitor, the others come on top.
    // Replaces the monitors of an earlier call. False unless the server then
    // lists exactly these.
    struct Monitor {
        Rect rect;
        bool primary = false;
    };
    bool SetMonitors(const std::vector<Monitor>& monitors);

    // XTest input.
    void MovePointer(int x, int y);
    void Button(int button, bool press);
    void Click(int x, int y, int button = 1);
    void Key(const std::string& keysymName, bool press);
    // e.g. Tap("Print", {"Control_L"}).
    void Tap(const std::string& keysymName, const std::vector<std::string>& modifiers = {});
    void Sync() const;

    int width() const { return FWidth; }
    int height() const { return FHeight; }

private:
    std::string FDisplay;
    int FWidth = 0, FHeight = 0;
    int FMonitorsSet = 0;
    Process FServer, FTray, FCompositor, FWindowManager;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
    xcb_screen_t* FScreen = nullptr;
};

}  // namespace testsupport
