#pragma once
// The shell pieces of the Windows backend, handed out by its backend object.
#include <memory>

namespace platform {
class IDesktop;
class IGlobalHotkeys;
class IOneShotTimer;
class ITrayIcon;
}  // namespace platform

namespace platform::win32 {

// Each made and used on the UI thread.
std::unique_ptr<IOneShotTimer> CreateWin32OneShotTimer();
std::unique_ptr<ITrayIcon> CreateWin32TrayIcon();
std::unique_ptr<IGlobalHotkeys> CreateWin32GlobalHotkeys();
std::unique_ptr<IDesktop> CreateWin32Desktop();

}  // namespace platform::win32
