#pragma once
// The screenshot flow: from a request (hotkey, tray, menu, window button)
// through the 300 ms pause to the overlay, and the overlay's end, which
// shows the one-picture window on the new picture and may start its upload.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/app_context.h"
#include "capture/capture_desktop.h"
#include "common/screenshot_options.h"

class TAppWindows;
class TMainWindow;
class TUploads;
namespace platform {
class IOneShotTimer;
}

class TScreenshotFlow {
public:
    // Timer: the one-shot pause between hiding the windows and the capture.
    // Capture: the screen, grabber and overlay window the overlay uses.
    TScreenshotFlow(const TAppContext& Context, TAppWindows& Windows, TUploads& Uploads,
                    std::unique_ptr<platform::IOneShotTimer> Timer,
                    std::function<capture::TCaptureDesktop(capture::TCaptureState&)> Capture,
                    std::function<void(capture::TCaptureState&)> Prepare);
    ~TScreenshotFlow();
    TScreenshotFlow(const TScreenshotFlow&) = delete;
    TScreenshotFlow& operator=(const TScreenshotFlow&) = delete;

    // FromTimer false: a request (refused while one runs or an upload
    // does); true: the timer's second stage, which starts the overlay.
    // Screen: which screens to copy (capture::TScreenChoice as a number);
    // -1 for the Screenshot setting's choice.
    void StartScreenshot(TScrShotOptions Options, bool FromTimer, int Screen = -1);
    void TimerScrShotTimer();
    // The overlay reported its end: w x h pixels saved, 0 x 0 for none
    // (CancelledByUser: the user ended it, else it failed).
    void OverlayFinished(int32_t w, int32_t h, bool CancelledByUser = false);
    // The automatic upload of a new screenshot: a click on the one-picture
    // window's upload button when a window was on screen before the request,
    // else a direct start that changes no window.
    void UploadNewScreenshot();
    // No more captures: the timer is stopped at shutdown.
    void Stop();

    // The end of every request: whether a picture was written and, if not,
    // whether the user cancelled it.
    std::function<void(bool Captured, bool Cancelled)> OnScreenshotDone;
    // Between a request and the overlay's end.
    bool isScreenshot = false;
    // Whether a window was visible when the request came.
    bool IsWndShow = false;
    // The running overlay; a marker only, it frees itself after its report.
    TMainWindow* Overlay = nullptr;
    TScrShotOptions PendingScrShotOptions = 0;
    int PendingScreen = -1;
    std::unique_ptr<platform::IOneShotTimer> TimerScrShot;

private:
    TAppContext FContext;
    TAppWindows& FWindows;
    TUploads& FUploads;
    std::function<capture::TCaptureDesktop(capture::TCaptureState&)> FCapture;
    std::function<void(capture::TCaptureState&)> FPrepare;
};
