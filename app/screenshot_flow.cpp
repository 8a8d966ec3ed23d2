// Screenshot flow: from a request to the overlay, and the overlay's end.
#include "app/setting_keys.h"
#include "app/main_form.h"
#include "app/upload_settings.h"
#include "capture/capture_desktop.h"
#include "capture/capture_state.h"
#include "capture/selection_overlay.h"
#include "platform/one_shot_timer.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

namespace {

// The pause between hiding our windows and copying the screen, so that the
// windows below have repainted where ours were.
constexpr int kScreenshotDelayMs = 300;

}  // namespace

void TFMain::StartScreenshot(TScrShotOptions Options, bool FromTimer, int Screen) {
    if (Overlay || (TimerScrShot && TimerScrShot->Enabled()) || isUpload) return;
    isScreenshot = true;

    if (!FromTimer) {
        if (LastWndShow) {
            IsWndShow = LastWndShow->IsVisible();
            HideAllWindows();
        } else {
            IsWndShow = false;
        }
        PendingScrShotOptions = Options;
        PendingScreen = Screen;
        if (TimerScrShot) {
            TimerScrShot->Start(kScreenshotDelayMs);
            capture::PrepareScreenGrab(State.Capture);
        } else {
            isScreenshot = false;  // nothing would ever finish the request
        }
        return;
    }

    if (Settings) app::ReadCaptureSettings(*Settings, State.Capture);
    if (PendingScreen >= 0) State.Capture.Screen = PendingScreen;
    // The overlay reports its end later, from the event loop, so the marker
    // is set before the report clears it. Null means no report will come:
    // finish at once as for a cancelled capture.
    Overlay = TMainWindow::Create(EventProc(), PendingScrShotOptions, State.Capture);
    if (!Overlay) OverlayFinished(0, 0);
}

void TFMain::TimerScrShotTimer() {
    if (TimerScrShot) TimerScrShot->Stop();
    StartScreenshot(0, true);
}

void TFMain::OverlayFinished(int32_t w, int32_t h) {
    const bool captured = w != 0 && h != 0;
    const bool ShowAfter =
        IsWndShow || !(Settings && Settings->ReadSettingsItemBool(keys::Auto::NotShowFormAfterScreenshot));

    if (!captured) {
        // A cancelled or failed capture leaves the windows as they were: the
        // one-picture window still belongs to the previous screenshot.
        if (ShowAfter && LastWndShow) ShowPopup(LastWndShow);
    } else {
        ScrShotWidth = w;
        ScrShotHeight = h;
        BuildWindow(pwOnePic, ShowAfter);
        if (!ShowAfter) LastWndShow = pwOnePic.get();
    }
    Overlay = nullptr;

    // Automatic upload, only ever of a new screenshot.
    if (captured && Settings && Settings->ReadSettingsItemBool(keys::Auto::AutoUploadScreenShot))
        UploadNewScreenshot();

    isScreenshot = false;
    if (OnScreenshotDone) OnScreenshotDone(captured, !captured && FCaptureCancelled);
}

void TFMain::UploadNewScreenshot() {
    if (IsWndShow) {
        // Exactly what a click on the one-picture window's upload button does.
        if (TPopupWndItem* button = pwOnePic ? pwOnePic->ItemByName("Btn2") : nullptr)
            MainEventProc(button, WM_LBUTTONUP, -1, -1);
    } else if (!isUpload) {
        // Without a visible window it starts directly, changing no window.
        StartOnePicUpload();
    }
}
