#pragma once
// The desktop layer the program runs on: one backend per kind of desktop
// session (X11 today; Wayland and Windows each in a folder of their own),
// picked once at start-up and then asked for every desktop service.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cursor_pos.h"
#include "platform/screen_grabber.h"
#include "platform/screens.h"
#include "platform/work_area.h"

namespace platform {

class IDesktop;
class IGlobalHotkeys;
class IOneShotTimer;
class IOverlayWindow;
class IPopupHostListener;
class IPopupWindowHost;
class ITrayIcon;

class IBackend {
public:
    virtual ~IBackend() = default;
    // "x11", "wayland", "win32": the name users and --version see.
    virtual std::string Name() const = 0;
    // Empty when this backend can reach its display; otherwise one line for
    // the user saying why not. Asked before the application object exists,
    // so that a start without a display ends with a message, not an abort.
    virtual std::string DisplayProblem() = 0;

    // Screens and the pointer.
    virtual ScreenRect PrimaryScreenRect() = 0;
    virtual ScreenList Screens() = 0;
    virtual std::optional<ScreenRect> ActiveWindowFrame() = 0;
    virtual WorkArea GetWorkArea() = 0;
    virtual ScreenPoint GetCursorPos() = 0;
    virtual void SetCursorPos(int32_t x, int32_t y) = 0;

    // Components; each owned by whoever asked for it.
    virtual std::unique_ptr<IScreenGrabber> CreateScreenGrabber() = 0;
    virtual std::unique_ptr<IOverlayWindow> CreateOverlayWindow() = 0;
    virtual std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width,
                                                                    int32_t height, IPopupHostListener* listener) = 0;
    virtual std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() = 0;
    virtual std::unique_ptr<ITrayIcon> CreateTrayIcon() = 0;
    virtual std::unique_ptr<IOneShotTimer> CreateOneShotTimer() = 0;

    // The browser, clipboard, message boxes and file dialogs of this desktop.
    virtual IDesktop& Desktop() = 0;

    // For a process about to end that put text on the clipboard: returns once
    // the text no longer needs this process (a clipboard manager has it or
    // will take it as the process ends, another owner replaced it, or the
    // limit has passed). Runs the event loop meanwhile.
    virtual void KeepClipboard(std::chrono::seconds limit) = 0;
};

// The backends this build holds, in the order they are preferred.
std::vector<std::string> BuiltBackends();

// The backend for this session: the one VORNIKA_BACKEND names, else the one
// that fits the session. Chosen on the first call and kept for the run.
// Nothing here opens the display; the application object does.
IBackend& Backend();

// The name VORNIKA_BACKEND asks for when this build lacks it; empty otherwise.
std::string UnknownRequestedBackend();

}  // namespace platform
