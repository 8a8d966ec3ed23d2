// Monitors from RandR: 1.5's monitor list when the server has it (it holds
// monitors defined by the user as well as those of the outputs), else the
// primary output's CRTC.
#include <xcb/randr.h>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/x_resources.h"
#include "platform/x11/xcb_reply.h"

namespace platform::x11 {
namespace {

ScreenRect RootRect(xcb_screen_t* s) { return {0, 0, s->width_in_pixels, s->height_in_pixels}; }

bool HasRandr(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    return ext && ext->present;
}

// RandR 1.5's monitors, clipped to the root window; nothing when the server
// is older or lists none.
ScreenList RandrMonitors(xcb_connection_t* c, xcb_screen_t* s) {
    ScreenList list;
    if (!HasRandr(c)) return list;
    auto version = TakeReply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
        return list;
    auto reply = TakeReply(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, s->root, 1), nullptr));
    if (!reply) return list;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const ScreenRect r = Intersect({it.data->x, it.data->y, it.data->width, it.data->height}, RootRect(s));
        if (!r.empty()) list.push_back({r, 1.0, it.data->primary != 0});
    }
    return list;
}

// The primary output's CRTC for servers without monitors.
ScreenRect PrimaryOutputRect(xcb_connection_t* c, xcb_screen_t* s) {
    const ScreenRect whole = RootRect(s);
    if (!HasRandr(c)) return whole;
    auto primary = TakeReply(xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, s->root), nullptr));
    if (!primary || primary->output == XCB_NONE) return whole;
    auto output = TakeReply(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, primary->output, XCB_CURRENT_TIME), nullptr));
    if (!output || output->crtc == XCB_NONE) return whole;
    auto crtc =
        TakeReply(xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, output->crtc, XCB_CURRENT_TIME), nullptr));
    if (!crtc || crtc->width == 0 || crtc->height == 0) return whole;
    const ScreenRect r = Intersect({crtc->x, crtc->y, crtc->width, crtc->height}, whole);
    return r.empty() ? whole : r;
}

}  // namespace

ScreenRect PrimaryScreenRect() {
    xcb_connection_t* c = X11Connection();
    xcb_screen_t* s = X11DefaultScreen();
    if (!c || !s) return {};
    const ScreenList monitors = RandrMonitors(c, s);
    if (monitors.empty()) return PrimaryOutputRect(c, s);
    for (const Screen& m : monitors)
        if (m.primary) return m.rect;
    // No monitor is primary: the whole root, as for a server naming no
    // primary output.
    return RootRect(s);
}

ScreenList Screens() {
    xcb_connection_t* c = X11Connection();
    xcb_screen_t* s = X11DefaultScreen();
    if (!c || !s) return {};
    ScreenList monitors = RandrMonitors(c, s);
    if (monitors.empty()) monitors.push_back({PrimaryOutputRect(c, s), 1.0, true});
    // X11 has one density for the whole desktop: the one the desktop
    // publishes for its toolkits (Xft.dpi).
    const double scale = ScreenScaleFromResources();
    for (Screen& m : monitors) m.scale = scale;
    return monitors;
}

}  // namespace platform::x11
