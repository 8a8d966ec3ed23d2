#include "capture/capture_area.h"

#include <algorithm>
#include <vector>

namespace capture {

TScreenChoice ScreenChoiceFromInt(int value) {
    switch (value) {
        case static_cast<int>(TScreenChoice::Pointer): return TScreenChoice::Pointer;
        case static_cast<int>(TScreenChoice::All): return TScreenChoice::All;
        default: return TScreenChoice::Primary;
    }
}

platform::ScreenRect CaptureArea(TScreenChoice choice, const platform::ScreenList& screens,
                                 platform::ScreenPoint pointer, const platform::ScreenRect& primary) {
    if (screens.empty()) return primary;
    switch (choice) {
        case TScreenChoice::Pointer: {
            // On a gap between monitors the pointer belongs to no screen:
            // the primary one is copied then.
            const platform::ScreenRect& r = platform::ScreenAt(screens, pointer)->rect;
            return platform::Contains(r, pointer) ? r : primary;
        }
        case TScreenChoice::All: return platform::BoundingBox(screens);
        case TScreenChoice::Primary: break;
    }
    return primary;
}

namespace {

// True when the screens cover row y of area from its left edge to its right.
bool RowCovered(const platform::ScreenRect& area, const platform::ScreenList& screens, int y) {
    int reached = area.x;
    // Spans sorted by their left edge would do in one pass; the lists are a
    // handful of monitors, so sweep until nothing extends the covered part.
    for (bool grew = true; grew && reached < area.x + area.width;) {
        grew = false;
        for (const platform::Screen& s : screens) {
            const platform::ScreenRect& r = s.rect;
            if (y < r.y || y >= r.y + r.height || r.x > reached || r.x + r.width <= reached) continue;
            reached = r.x + r.width;
            grew = true;
        }
    }
    return reached >= area.x + area.width;
}

}  // namespace

bool HasGaps(const platform::ScreenRect& area, const platform::ScreenList& screens) {
    // Coverage changes only where a screen begins or ends.
    std::vector<int> rows{area.y};
    for (const platform::Screen& s : screens) rows.insert(rows.end(), {s.rect.y, s.rect.y + s.rect.height});
    for (int y : rows)
        if (y >= area.y && y < area.y + area.height && !RowCovered(area, screens, y)) return true;
    return false;
}

void BlackenUncovered(Image& picture, const platform::ScreenRect& area, const platform::ScreenList& screens) {
    for (int y = 0; y < picture.height; ++y) {
        // Mark the covered spans of this row, then clear the rest.
        std::vector<bool> covered(static_cast<std::size_t>(picture.width), false);
        const int ry = area.y + y;
        for (const platform::Screen& s : screens) {
            if (ry < s.rect.y || ry >= s.rect.y + s.rect.height) continue;
            const int x0 = std::max(s.rect.x - area.x, 0), x1 = std::min(s.rect.x + s.rect.width - area.x, picture.width);
            for (int x = x0; x < x1; ++x) covered[static_cast<std::size_t>(x)] = true;
        }
        for (int x = 0; x < picture.width; ++x)
            if (!covered[static_cast<std::size_t>(x)]) picture.at(x, y) = 0;
    }
}

}  // namespace capture
