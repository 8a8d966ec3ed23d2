#pragma once
// Pieces made with Qt alone, shared by the backends of Linux desktops.
#include <memory>

#include "platform/cursor_pos.h"

namespace platform {
class IDesktop;
class IOneShotTimer;
class ITrayIcon;
}  // namespace platform

namespace platform::qt {

ScreenPoint GetCursorPos();
void SetCursorPos(int32_t x, int32_t y);
// XEmbed or StatusNotifierItem, whichever the desktop offers.
std::unique_ptr<ITrayIcon> CreateTrayIcon();
std::unique_ptr<IOneShotTimer> CreateOneShotTimer();
std::unique_ptr<IDesktop> CreateDesktop();

}  // namespace platform::qt
