#include "platform/x11/x11_shape.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "platform/x11/x11_connection.h"

namespace platform::x11 {

void X11SetWmClass(uint32_t window, const std::string& instance, const std::string& className) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window) return;
    std::string value = instance;
    value.push_back('\0');
    value += className;
    value.push_back('\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(value.size()), value.data());
    xcb_flush(c);
}

void X11SetSkipTaskbar(uint32_t window) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window) return;
    const xcb_atom_t states[] = {X11Atom("_NET_WM_STATE_SKIP_TASKBAR"), X11Atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, X11Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(c);
}

void X11SetShape(uint32_t window, const std::vector<GRect>& rects, ShapeKind kind) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window) return;
    std::vector<xcb_rectangle_t> xr;
    xr.reserve(rects.size());
    for (const GRect& r : rects)
        xr.push_back({static_cast<int16_t>(r.X), static_cast<int16_t>(r.Y), static_cast<uint16_t>(r.Width),
                      static_cast<uint16_t>(r.Height)});
    const auto count = static_cast<uint32_t>(xr.size());
    if (kind == ShapeKind::BoundingAndInput)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                             count, xr.data());
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, count,
                         xr.data());
    xcb_flush(c);
}

}  // namespace platform::x11
