// Screenshot flow: from a request to the overlay, and the overlay's end.
#include "app/screenshot_flow.h"

#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/setting_keys.h"
#include "app/upload_settings.h"
#include "app/uploads.h"
#include "capture/selection_overlay.h"
#include "platform/one_shot_timer.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

namespace {

// The pause between hiding our windows and copying the screen, so that the
// windows below have repainted where ours were.
constexpr int kScreenshotDelayMs = 300;

}  // namespace

TScreenshotFlow::TScreenshotFlow(const TAppContext& Context, TAppWindows& Windows, TUploads& Uploads,
                                 std::unique_ptr<platform::IOneShotTimer> Timer,
                                 std::function<capture::TCaptureDesktop(capture::TCaptureState&)> Capture,
                                 std::function<void(capture::TCaptureState&)> Prepare)
    : TimerScrShot(std::move(Timer)),
      FContext(Context),
      FWindows(Windows),
      FUploads(Uploads),
      FCapture(std::move(Capture)),
      FPrepare(std::move(Prepare)) {
    if (TimerScrShot) TimerScrShot->OnTimer = [this] { TimerScrShotTimer(); };
}

TScreenshotFlow::~TScreenshotFlow() { Stop(); }

void TScreenshotFlow::Stop() {
    if (TimerScrShot) TimerScrShot->Stop();
}

void TScreenshotFlow::StartScreenshot(TScrShotOptions Options, bool FromTimer, int Screen) {
    if (Overlay || (TimerScrShot && TimerScrShot->Enabled()) || FUploads.isUpload) return;
    isScreenshot = true;

    if (!FromTimer) {
        if (FWindows.LastWndShow) {
            IsWndShow = FWindows.LastWndShow->IsVisible();
            FWindows.HideAllWindows();
        } else {
            IsWndShow = false;
        }
        PendingScrShotOptions = Options;
        PendingScreen = Screen;
        if (TimerScrShot) {
            TimerScrShot->Start(kScreenshotDelayMs);
            // The grab is made ready while the windows leave the screen.
            if (FPrepare) FPrepare(FContext.State.Capture);
        } else {
            isScreenshot = false;  // nothing would ever finish the request
        }
        return;
    }

    capture::TCaptureState& capture = FContext.State.Capture;
    app::ReadCaptureSettings(FContext.Settings, capture);
    if (PendingScreen >= 0) capture.Screen = PendingScreen;
    // The overlay reports its end later, from the event loop, so the marker
    // is set before the report clears it. Null means no report will come:
    // finish at once as for a cancelled capture.
    Overlay = TMainWindow::Create(FContext.EventProc, PendingScrShotOptions, capture,
                                  FCapture ? FCapture(capture) : capture::RealCaptureDesktop(capture));
    if (!Overlay) OverlayFinished(0, 0);
}

void TScreenshotFlow::TimerScrShotTimer() {
    if (TimerScrShot) TimerScrShot->Stop();
    StartScreenshot(0, true);
}

void TScreenshotFlow::OverlayFinished(int32_t w, int32_t h, bool CancelledByUser) {
    TSettings& settings = FContext.Settings;
    const bool captured = w != 0 && h != 0;
    const bool ShowAfter = IsWndShow || !settings.ReadSettingsItemBool(keys::Auto::NotShowFormAfterScreenshot);

    if (!captured) {
        // A cancelled or failed capture leaves the windows as they were: the
        // one-picture window still belongs to the previous screenshot.
        if (ShowAfter && FWindows.LastWndShow) FWindows.ShowPopup(FWindows.LastWndShow);
    } else {
        FWindows.ScrShotWidth = w;
        FWindows.ScrShotHeight = h;
        FWindows.BuildWindow(FWindows.pwOnePic, ShowAfter);
        if (!ShowAfter) FWindows.LastWndShow = FWindows.pwOnePic.get();
    }
    Overlay = nullptr;

    // Automatic upload, only ever of a new screenshot.
    if (captured && settings.ReadSettingsItemBool(keys::Auto::AutoUploadScreenShot)) UploadNewScreenshot();

    isScreenshot = false;
    if (OnScreenshotDone) OnScreenshotDone(captured, !captured && CancelledByUser);
}

void TScreenshotFlow::UploadNewScreenshot() {
    if (IsWndShow) {
        // Exactly what a click on the one-picture window's upload button does.
        if (TPopupWndItem* button = FWindows.pwOnePic ? FWindows.pwOnePic->ItemByName("Btn2") : nullptr)
            FContext.EventProc(button, WM_LBUTTONUP, -1, -1);
    } else if (!FUploads.isUpload) {
        // Without a visible window it starts directly, changing no window.
        FUploads.StartOnePicUpload();
    }
}
