#pragma once
// The desktop services of a Wayland session: Qt's (through XWayland) for the
// browser, dialogs and message boxes; the Wayland clipboard through
// wl-clipboard, because XWayland hands an X client's clipboard to Wayland
// programs only while one of that client's windows has the keyboard focus
// (the popups never take it), and an X selection dies with the program.
#include <memory>

#include "platform/desktop.h"

namespace platform::wayland {

// Falls back to qt's clipboard where wl-copy / wl-paste are missing.
std::unique_ptr<IDesktop> CreateWaylandDesktop(std::unique_ptr<IDesktop> qt);

}  // namespace platform::wayland
