#pragma once
// The screen through wlroots' screen copy protocol: each output's next frame
// copied into shared memory, no prompt and no file.
#include "common/image.h"
#include "platform/screen_grabber.h"

namespace platform::wayland {

enum class ScreencopyOutcome { Copied, NotOffered, Failed };

// Pixels of area (compositor layout coordinates, which XWayland's root window
// shares) into out as 0x00RRGGBB; parts on no output come back black.
// NotOffered when there is no Wayland display or it lacks the protocol.
ScreencopyOutcome ScreencopyGrab(const ScreenRect& area, Image& out);

}  // namespace platform::wayland
