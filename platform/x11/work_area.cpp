#include "platform/work_area.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"
#include "platform/x11/x11_parts.h"

namespace platform::x11 {

namespace {

XcbReply<xcb_get_property_reply_t> RootProperty(const char* name, xcb_atom_t type, uint32_t longs) {
    xcb_connection_t* c = X11Connection();
    if (!c) return nullptr;
    auto cookie = xcb_get_property(c, 0, X11RootWindow(), X11Atom(name), type, 0, longs);
    return TakeReply(xcb_get_property_reply(c, cookie, nullptr));
}

// The window manager's work area of the current desktop, when it publishes one.
bool X11WorkArea(WorkArea& out) {
    if (!X11Connection()) return false;
    uint32_t desktop = 0;
    if (auto cur = RootProperty("_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 1);
        cur && cur->format == 32 && xcb_get_property_value_length(cur.get()) >= 4)
        desktop = *static_cast<const uint32_t*>(xcb_get_property_value(cur.get()));
    auto area = RootProperty("_NET_WORKAREA", XCB_ATOM_CARDINAL, 4 * 64);
    if (!area || area->format != 32) return false;
    const int count = xcb_get_property_value_length(area.get()) / 4;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(area.get()));
    if (count < 4) return false;
    if (static_cast<int64_t>(desktop) * 4 + 4 > count) desktop = 0;
    const auto* a = v + desktop * 4;
    const int32_t x = static_cast<int32_t>(a[0]), y = static_cast<int32_t>(a[1]);
    const int32_t w = static_cast<int32_t>(a[2]), h = static_cast<int32_t>(a[3]);
    if (w <= 0 || h <= 0) return false;
    out = {x, y, x + w, y + h};
    return true;
}

}  // namespace

WorkArea GetWorkArea() {
    WorkArea area;
    if (X11WorkArea(area)) return area;
    if (QGuiApplication::instance()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect r = s->availableGeometry();
            return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        }
    }
    return area;
}

}  // namespace platform::x11
