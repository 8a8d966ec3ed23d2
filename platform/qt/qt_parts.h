#pragma once
// Pieces made with Qt alone, shared by the backends of Linux desktops.
#include <functional>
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
// XEmbed or StatusNotifierItem, whichever the desktop offers. noTray is
// called by Show() when neither is there; without it a line on stderr says so.
std::unique_ptr<ITrayIcon> CreateTrayIcon(std::function<void()> noTray = {});
// True when a StatusNotifierItem watcher runs on the session bus: the
// desktop then shows tray icons that way rather than by XEmbed.
bool StatusNotifierWatcherRunning();
// The line on stderr that no tray is running (once per program run).
void SayNoSystemTray();
std::unique_ptr<IOneShotTimer> CreateOneShotTimer();
std::unique_ptr<IDesktop> CreateDesktop();

}  // namespace platform::qt
