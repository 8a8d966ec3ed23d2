#include "platform/active_window.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"
#include "platform/x11/x11_parts.h"

namespace platform::x11 {
namespace {
}  // namespace

std::optional<ScreenRect> ActiveWindowFrame() {
    xcb_connection_t* c = X11Connection();
    const xcb_window_t root = X11RootWindow();
    if (!c || root == XCB_WINDOW_NONE) return std::nullopt;

    auto active = TakeReply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, X11Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || active->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(active.get()) < 4)
        return std::nullopt;
    xcb_window_t win;
    std::memcpy(&win, xcb_get_property_value(active.get()), 4);
    if (win == XCB_WINDOW_NONE || win == root) return std::nullopt;

    // A window that is gone or not on the screen counts as none.
    auto attrs = TakeReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, win), nullptr));
    if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    auto geom = TakeReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr));
    auto origin = TakeReply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, root, 0, 0), nullptr));
    if (!geom || !origin) return std::nullopt;

    uint32_t ext[4] = {0, 0, 0, 0};  // left, right, top, bottom
    auto extents = TakeReply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, win, X11Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) >= 16)
        std::memcpy(ext, xcb_get_property_value(extents.get()), 16);
    for (uint32_t& e : ext)
        if (e > 4096) e = 0;  // nonsense from a broken client

    const int bw = geom->border_width;
    ScreenRect r;
    r.x = origin->dst_x - bw - static_cast<int>(ext[0]);
    r.y = origin->dst_y - bw - static_cast<int>(ext[2]);
    r.width = geom->width + 2 * bw + static_cast<int>(ext[0] + ext[1]);
    r.height = geom->height + 2 * bw + static_cast<int>(ext[2] + ext[3]);
    return r;
}

}  // namespace platform::x11
