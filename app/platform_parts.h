#pragma once
// What the controller takes from the desktop it runs on: its services
// (browser, clipboard, dialogs), makers of the tray icon, the hotkeys and the
// timer, the capture's screen and overlay window, the way upload workers
// reach the UI thread, and where the program lies. The program entry takes
// them from the backend; tests give fakes.
#include <functional>
#include <memory>
#include <string>

#include "capture/capture_desktop.h"
#include "upload/uploader.h"

namespace platform {
class IBackend;
class IDesktop;
class IGlobalHotkeys;
class IOneShotTimer;
class ITrayIcon;
}  // namespace platform

struct TPlatformParts {
    platform::IDesktop& Desktop;
    std::function<std::unique_ptr<platform::ITrayIcon>()> CreateTrayIcon;
    std::function<std::unique_ptr<platform::IGlobalHotkeys>()> CreateGlobalHotkeys;
    std::function<std::unique_ptr<platform::IOneShotTimer>()> CreateOneShotTimer;
    // The desktop of one capture, given the capture's state (which may hold a
    // grab made ready during the pause), and that preparation itself.
    std::function<capture::TCaptureDesktop(capture::TCaptureState&)> CaptureDesktop;
    std::function<void(capture::TCaptureState&)> PrepareCapture;
    // Runs a worker's event on the UI thread and waits; closed at shutdown.
    TUiHandOff HandOff;
    std::function<void()> CloseHandOff;
    // Runs a task later from the event loop.
    std::function<void(std::function<void()>)> Post;
    // Where upload workers' requests run.
    platform::THttpTransport UploadHttp;
    // The running executable: the program's files lie beside it.
    std::string ExePath;
};

// Where the running program's uploads send their requests.
platform::THttpTransport UploadHttpTransport();

// The parts of a backend, for the running program.
TPlatformParts BackendParts(platform::IBackend& Backend);
