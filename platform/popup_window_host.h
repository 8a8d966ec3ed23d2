#pragma once
// The OS window of a popup window: a frameless, always-on-top tool window
// without a taskbar entry that shows a 32-bit ARGB surface, with per-pixel
// alpha when a compositor runs. Pointer input on pixels with alpha 50 or less
// falls through to what lies below. Mouse input and drops are handed to the
// listener.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Bitmap;

enum class PopupMouseAction { Move, Press, Release, DoubleClick, Wheel };

// One pointer event of the left button or the wheel. Window coordinates may
// be negative (a press dragged outside), screen coordinates too (a monitor
// left of or above the primary one).
struct PopupMouseEvent {
    PopupMouseAction action = PopupMouseAction::Move;
    int32_t x = 0, y = 0;              // in the window
    int32_t screenX = 0, screenY = 0;  // where the pointer was when the event happened
    int32_t wheelDelta = 0;            // Wheel: > 0 away from the user, 120 a notch
};

class IPopupHostListener {
public:
    virtual ~IPopupHostListener() = default;
    // The screen position is that of the event, which can differ from where
    // the pointer is by the time the event is handled.
    virtual void HostMouse(const PopupMouseEvent& event) = 0;
    virtual void HostDropText(const std::string& text) = 0;
    virtual void HostDropFiles(const std::vector<std::string>& paths) = 0;
};

enum class PopupCursor { Arrow, Hand };

struct PopupGeometry {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class IPopupWindowHost {
public:
    virtual ~IPopupWindowHost() = default;
    // Shows these pixels and shapes the input by their alpha. The host may
    // read them until the next SetSurface, Hide or Destroy: they must live
    // that long and not change without a new SetSurface.
    virtual void SetSurface(const Bitmap& surface) = 0;
    virtual void Move(int32_t x, int32_t y) = 0;
    // Maps, raises above other windows and activates.
    virtual void ShowRaised() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // Screen rectangle of the window.
    virtual PopupGeometry Geometry() const = 0;
    virtual void SetCursor(PopupCursor cursor) = 0;
    // Destroys the OS window; the host stays as an empty shell.
    virtual void Destroy() = 0;
};

// title: the window title and the instance part of WM_CLASS (its class part
// is "class.PopupWnd"). The listener must outlive the host, or the host must
// be destroyed first; the host never calls it after its destruction.
// Made by the running backend (platform/backend.h).
std::unique_ptr<IPopupWindowHost> CreatePopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                        IPopupHostListener* listener);

}  // namespace platform
