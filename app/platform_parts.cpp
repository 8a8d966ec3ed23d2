#include "app/platform_parts.h"

#include "app/app_paths.h"
#include "platform/backend.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/tray_icon.h"
#include "platform/ui_thread.h"

platform::THttpTransport UploadHttpTransport() {
    // Out of the process: the TLS libraries that come with libcurl stay
    // loaded for good once in, and the tray program would keep their memory.
    return platform::HelperProcessTransport();
}

TPlatformParts BackendParts(platform::IBackend& Backend) {
    return TPlatformParts{
        .Desktop = Backend.Desktop(),
        .CreateTrayIcon = [&Backend] { return Backend.CreateTrayIcon(); },
        .CreateGlobalHotkeys = [&Backend] { return Backend.CreateGlobalHotkeys(); },
        .CreateOneShotTimer = [&Backend] { return Backend.CreateOneShotTimer(); },
        .CaptureDesktop = [](capture::TCaptureState& State) { return capture::RealCaptureDesktop(State); },
        .PrepareCapture = [](capture::TCaptureState& State) { capture::PrepareScreenGrab(State); },
        .HandOff = platform::RunOnUiThreadAndWait,
        .CloseHandOff = platform::CloseUiHandOff,
        .Post = platform::PostToUiThread,
        .UploadHttp = UploadHttpTransport(),
        .ExePath = CurrentExePath(),
    };
}
