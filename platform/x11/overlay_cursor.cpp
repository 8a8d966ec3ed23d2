#include "platform/x11/overlay_cursor.h"

#include <QBitmap>
#include <QImage>

namespace platform::x11 {

QCursor OverlayCrosshairCursor() {
    constexpr int kSize = 32, kHot = 15, kGap = 1, kArm = 5;
    QImage shape(kSize, kSize, QImage::Format_Mono);
    QImage mask(kSize, kSize, QImage::Format_Mono);
    shape.fill(0);
    mask.fill(0);
    auto arm = [&](int dx, int dy) {
        for (int i = kGap + 1; i <= kGap + kArm; ++i) {
            const int x = kHot + dx * i, y = kHot + dy * i;
            shape.setPixel(x, y, 1);
            // The rim: every neighbour of an arm pixel is shown white.
            for (int ny = -1; ny <= 1; ++ny)
                for (int nx = -1; nx <= 1; ++nx) mask.setPixel(x + nx, y + ny, 1);
        }
    };
    arm(1, 0);
    arm(-1, 0);
    arm(0, 1);
    arm(0, -1);
    return QCursor(QBitmap::fromImage(shape), QBitmap::fromImage(mask), kHot, kHot);
}

}  // namespace platform::x11
