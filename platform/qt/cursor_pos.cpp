#include "platform/cursor_pos.h"
#include "platform/qt/qt_parts.h"

#include <QCursor>

namespace platform::qt {

ScreenPoint GetCursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void SetCursorPos(int32_t x, int32_t y) { QCursor::setPos(x, y); }

}  // namespace platform::qt
