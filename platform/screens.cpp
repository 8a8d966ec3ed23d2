#include "platform/screens.h"

#include <algorithm>

namespace platform {

ScreenRect BoundingBox(const ScreenList& screens) {
    bool any = false;
    int l = 0, t = 0, r = 0, b = 0;
    for (const Screen& s : screens) {
        if (s.rect.empty()) continue;
        const int sr = s.rect.x + s.rect.width, sb = s.rect.y + s.rect.height;
        l = any ? std::min(l, s.rect.x) : s.rect.x;
        t = any ? std::min(t, s.rect.y) : s.rect.y;
        r = any ? std::max(r, sr) : sr;
        b = any ? std::max(b, sb) : sb;
        any = true;
    }
    return any ? ScreenRect{l, t, r - l, b - t} : ScreenRect{};
}

const Screen* PrimaryScreen(const ScreenList& screens) {
    if (screens.empty()) return nullptr;
    auto it = std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.primary; });
    return it != screens.end() ? &*it : &screens.front();
}

const Screen* ScreenAt(const ScreenList& screens, ScreenPoint p) {
    for (const Screen& s : screens)
        if (Contains(s.rect, p)) return &s;
    return PrimaryScreen(screens);
}

WorkArea WorkAreaOn(const WorkArea& desktop, const ScreenRect& screen) {
    const ScreenRect r =
        Intersect({desktop.left, desktop.top, desktop.right - desktop.left, desktop.bottom - desktop.top}, screen);
    const ScreenRect& on = r.empty() ? screen : r;
    return {on.x, on.y, on.x + on.width, on.y + on.height};
}

}  // namespace platform
