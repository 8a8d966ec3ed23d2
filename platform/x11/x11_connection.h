#pragma once
// The X connection that Qt's xcb platform opened, for the few X11 calls that
// Qt does not cover. Only valid while the application object lives and the
// platform is xcb.
#include <xcb/xcb.h>

#include <string>

namespace platform::x11 {

// True when the running Qt platform is xcb (asked from the live connection).
bool IsX11();
xcb_connection_t* X11Connection();
xcb_window_t X11RootWindow();
xcb_screen_t* X11DefaultScreen();
// Interned atom (cached per name).
xcb_atom_t X11Atom(const std::string& name);
// True when a compositing manager owns _NET_WM_CM_S<screen>.
bool X11HasCompositor();

}  // namespace platform::x11
