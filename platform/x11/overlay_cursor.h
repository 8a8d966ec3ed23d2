#pragma once
// The crosshair pointer of the region overlay.
#include <QCursor>

namespace platform::x11 {

// A black crosshair with a white rim, 32 x 32 with its hotspot at (15, 15):
// four arms of 5 pixels around a 3 x 3 gap. X cursors cannot invert the
// screen, so the rim keeps it visible on dark and light pictures alike.
QCursor OverlayCrosshairCursor();

}  // namespace platform::x11
