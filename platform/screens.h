#pragma once
// The monitors of the desktop as the window system reports them, in root
// (desktop) coordinates. A monitor left of or above the primary one has
// smaller coordinates than the primary; they may be negative where the
// window system allows it.
#include <vector>

#include "platform/cursor_pos.h"
#include "platform/screen_grabber.h"
#include "platform/work_area.h"

namespace platform {

struct Screen {
    ScreenRect rect;
    double scale = 1.0;  // device pixels per layout pixel
    bool primary = false;
    bool operator==(const Screen&) const = default;
};

using ScreenList = std::vector<Screen>;

// The monitors in the window system's order; one entry covering the primary
// screen's area when it knows no monitors.
ScreenList Screens();

inline bool Contains(const ScreenRect& r, ScreenPoint p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// The smallest rectangle holding every screen; empty for no screens.
ScreenRect BoundingBox(const ScreenList& screens);
// The screen holding p; the primary when none does (the pointer on a gap
// between monitors).
const Screen* ScreenAt(const ScreenList& screens, ScreenPoint p);
// The screen flagged primary, else the first; null for no screens.
const Screen* PrimaryScreen(const ScreenList& screens);

// The part of the desktop's work area on screen; the whole screen when the
// work area leaves nothing of it (a work area published for another layout).
WorkArea WorkAreaOn(const WorkArea& desktop, const ScreenRect& screen);

}  // namespace platform
