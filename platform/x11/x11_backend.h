#pragma once
// The X11 desktop: Qt on xcb for windows, tray, timers and dialogs; xcb for
// key grabs, the screen grab, the active window and window shapes.
#include <memory>

#include "platform/backend.h"

namespace platform::x11 {

std::unique_ptr<IBackend> CreateX11Backend();

}  // namespace platform::x11
