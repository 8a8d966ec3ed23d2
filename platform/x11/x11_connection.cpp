#include "platform/x11/x11_connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <map>
#include <memory>
#include "platform/x11/xcb_reply.h"

namespace platform::x11 {

bool IsX11() {
    return QGuiApplication::instance() && QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t* X11Connection() {
    if (!IsX11()) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_screen_t* X11DefaultScreen() {
    xcb_connection_t* c = X11Connection();
    if (!c) return nullptr;
    // Qt opens the display named by DISPLAY; its default screen is the first
    // one on every server we run on.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

xcb_window_t X11RootWindow() {
    xcb_screen_t* s = X11DefaultScreen();
    return s ? s->root : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_atom_t X11Atom(const std::string& name) {
    static std::map<std::string, xcb_atom_t> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    xcb_connection_t* c = X11Connection();
    if (!c) return XCB_ATOM_NONE;
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str());
    auto reply = TakeReply(xcb_intern_atom_reply(c, cookie, nullptr));
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    cache.emplace(name, atom);
    return atom;
}

bool X11HasCompositor() {
    xcb_connection_t* c = X11Connection();
    if (!c) return false;
    auto cookie = xcb_get_selection_owner(c, X11Atom("_NET_WM_CM_S0"));
    auto reply = TakeReply(xcb_get_selection_owner_reply(c, cookie, nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

}  // namespace platform::x11
