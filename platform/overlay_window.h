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

class IOverlayWindow {
public:
    virtual ~IOverlayWindow() = default;
    // Covers area (root coordinates) and shows frame, which must stay alive
    // and keep area's size while the window is open. False when no window
    // could be made.
    virtual bool Open(const ScreenRect& area, const Image* frame) = 0;
    // Shows the frame again, but only inside these rectangles (window coordinates).
    virtual void Update(const std::vector<ScreenRect>& rects) = 0;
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
};

std::unique_ptr<IOverlayWindow> CreateOverlayWindow();

}  // namespace platform
