#pragma once
// The screen through the screenshot desktop portal (GNOME, KDE and any
// desktop with an xdg-desktop-portal backend for it), without its dialog.
#include "common/image.h"
#include "platform/screen_grabber.h"

namespace platform::wayland {

// Pixels of area (the desktop's logical coordinates, which XWayland's root
// window shares) into out as 0x00RRGGBB. Blocks the calling thread until the
// portal answers or a time limit passes; false then, or when the portal is
// missing or refuses.
bool PortalScreenshotGrab(const ScreenRect& area, Image& out);

// Copies area of picture (its top-left pixel at 0,0) into out, black outside it.
Image CropPicture(const Image& picture, const ScreenRect& area);

}  // namespace platform::wayland
