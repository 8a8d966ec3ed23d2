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
std::unique_ptr<IOneShotTimer> CreateOneShotTimer();
std::unique_ptr<ITrayIcon> CreateTrayIcon();
std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys();
std::unique_ptr<IDesktop> CreateDesktop();

}  // namespace platform::win32
