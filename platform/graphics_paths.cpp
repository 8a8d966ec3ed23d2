// Figures built from the graphics API's own path operations: the same on
// every backend.
#include <algorithm>

#include "platform/graphics.h"

namespace platform {

GraphicsPath RoundRectPath(GRect r, int d) {
    d = std::min({d, r.Width, r.Height});
    GraphicsPath path;
    const float x = static_cast<float>(r.X), y = static_cast<float>(r.Y);
    const float fd = static_cast<float>(d);
    const float right = static_cast<float>(r.X + r.Width - d - 1);
    const float bottom = static_cast<float>(r.Y + r.Height - d - 1);
    path.AddArc(x, y, fd, fd, 180, 90);
    path.AddArc(right, y, fd, fd, 270, 90);
    path.AddArc(right, bottom, fd, fd, 0, 90);
    path.AddArc(x, bottom, fd, fd, 90, 90);
    path.CloseFigure();
    return path;
}

}  // namespace platform
