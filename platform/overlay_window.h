#pragma once
// The full-screen window of the region selection: borderless, above every
// panel, holding the keyboard and the pointer while it shows a picture.
#include <functional>
#include <memory>
#include <vector>

#include "common/image.h"
#include "platform/screen_grabber.h"

namespace platform {

enum class OverlayKey { Escape, Left, Up, Right, Down };

// Pixels (0x??RRGGBB, the rectangle's size) to show at a rectangle of the
// window.
struct FramePatch {
    ScreenRect rect;
    Image pixels;
};

class IOverlayWindow {
public:
    virtual ~IOverlayWindow() = default;
    // Covers area (root coordinates) showing picture (area's size), which
    // must stay alive while the window is open. The window appears with the
    // picture on it. False when no window could be made.
    virtual bool Open(const ScreenRect& area, const IScreenPicture& picture) = 0;
    // Shows these pixels over the picture (window coordinates) until a
    // later patch covers them.
    virtual void Update(const std::vector<FramePatch>& patches) = 0;
    // Moves the pointer by a pixel step; the platform then reports the move.
    virtual void MovePointerBy(int dx, int dy) = 0;
    // Hides the window at once and releases keyboard and pointer; no event
    // is reported afterwards.
    virtual void Close() = 0;

    // Positions are window coordinates. Moves are coalesced: when several
    // arrive before they can be handled only the newest is reported, and a
    // waiting move is always reported before a button or key event.
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void(int x, int y)> OnButtonDown;  // left button
    std::function<void(int x, int y)> OnButtonUp;
    std::function<void(OverlayKey key)> OnKey;
    // Parts of the window that show the bare picture again (another window
    // went away from above it): patch them anew.
    std::function<void(const std::vector<ScreenRect>& rects)> OnExposed;
};

std::unique_ptr<IOverlayWindow> CreateOverlayWindow();

}  // namespace platform
