// The three application windows: building, showing and placing them.
#include "app/app_windows.h"

#include "app/app_state.h"
#include "app/setting_keys.h"
#include "app/window_items.h"
#include "platform/application.h"
#include "platform/graphics.h"
#include "platform/ui_thread.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

TAppWindows::TAppWindows(TSettings& Settings, const app::TAppState& State, TEventProc EventProc)
    : FSettings(Settings), FState(State), FEventProc(std::move(EventProc)), FAlive(std::make_shared<bool>(true)) {}

TAppWindows::~TAppWindows() = default;

void TAppWindows::BuildWindow(std::unique_ptr<TPopupWnd>& Window, bool ShowIt) {
    if (Window) {
        if (LastWndShow == Window.get()) LastWndShow = nullptr;
        // The field is cleared before the old window goes. The engine copes
        // with a window freed from inside its own event handler.
        std::unique_ptr<TPopupWnd> old = std::move(Window);
        old.reset();
    }

    app::TWindowInputs in;
    in.ResDir = FState.ResDir;
    app::TAppWindowKind kind = app::TAppWindowKind::Main;
    if (&Window == &pwOnePic) {
        kind = app::TAppWindowKind::OnePic;
        in.IsPng = app::IsPngExt(FSettings.ReadSettingsItemStr(keys::OnePic::PicExt));
        in.OnePicLinkKind = FSettings.ReadSettingsItemInt(keys::OnePic::ViewLink);
        in.ScrShotWidth = ScrShotWidth;
        in.ScrShotHeight = ScrShotHeight;
        in.ScreenshotPath = FState.Capture.ScrShotPath();
    } else if (&Window == &pwListPics) {
        kind = app::TAppWindowKind::ListPics;
        in.ListLinkKind = FSettings.ReadSettingsItemInt(keys::ListPics::ViewLink);
    } else {
        in.ServAppVer = FState.Identity.ServAppVer;
    }

    auto W = std::make_unique<TPopupWnd>();
    W->OnEvent = FEventProc;
    app::AddWindowItems(*W, kind, in);
    Window = std::move(W);

    if (ShowIt) ShowPopup(Window.get());
}

void TAppWindows::ShowPopup(TPopupWnd* W) {
    if (!W || W->IsVisible()) return;
    HideAllWindows();
    ApplyPlacement(*W);
    W->Show();
    // The show event's handler could have rebuilt the window; never remember a freed one.
    if (W == pwMain.get() || W == pwOnePic.get() || W == pwListPics.get()) LastWndShow = W;
}

void TAppWindows::HideAllWindows() {
    // Fields are read afresh at each step: a hide event's handler may change them.
    for (std::unique_ptr<TPopupWnd>* field : {&pwMain, &pwOnePic, &pwListPics})
        if (*field && (*field)->IsVisible()) (*field)->Hide();
}

bool TAppWindows::AnyWindowVisible() const {
    for (const TPopupWnd* W : {pwMain.get(), pwOnePic.get(), pwListPics.get()})
        if (W && W->IsVisible()) return true;
    return false;
}

void TAppWindows::ApplyPlacement(TPopupWnd& W) {
    W.Align = FSettings.ReadSettingsItemBool(keys::Form::Align);
    // Screenshots from the pointer's screen or all of them: the windows come
    // where the user works; with the primary screen, on the desktop's work area.
    W.FollowPointer = FSettings.ReadSettingsItemInt(keys::Screenshot::Screen) != 0;
    W.vAlign = app::VerticalAlignFromSetting(FSettings.ReadSettingsItemInt(keys::Form::VerticalAlign));
    W.hAlign = app::HorizontalAlignFromSetting(FSettings.ReadSettingsItemInt(keys::Form::HorizontalAlign));
    W.Left = FSettings.ReadSettingsItemInt(keys::Form::WndPosX);
    W.Top = FSettings.ReadSettingsItemInt(keys::Form::WndPosY);
    W.dVertical = FSettings.ReadSettingsItemInt(keys::Form::VerticalDelta);
    W.dHorizontal = FSettings.ReadSettingsItemInt(keys::Form::HorizontalDelta);
}

void TAppWindows::WindowHidden(const TPopupWnd& W) {
    if (MovedForm) FSettings.WriteSettingsItem(keys::Form::Align, false);
    if (!FSettings.ReadSettingsItemBool(keys::Form::Align)) {
        FSettings.WriteSettingsItem(keys::Form::WndPosX, W.Left);
        FSettings.WriteSettingsItem(keys::Form::WndPosY, W.Top);
    }
    if (!AnyWindowVisible()) ReleaseMemoryAtRest();
}

// With no window on screen the program rests in the tray: the fonts opened to
// draw the windows and the heap's free pages go back to the system. Posted,
// so that what hiding lets go of goes back too; skipped when a window has
// been shown again by then.
void TAppWindows::ReleaseMemoryAtRest() {
    platform::PostToUiThread([alive = std::weak_ptr<bool>(FAlive), this] {
        if (alive.expired() || AnyWindowVisible()) return;
        platform::ReleaseTextCaches();
        platform::ReturnFreeMemory();
    });
}

void TAppWindows::CloseAll() {
    for (TPopupWnd* W : {pwMain.get(), pwOnePic.get(), pwListPics.get()})
        if (W) W->Close();
}

void TAppWindows::FreeAll() {
    LastWndShow = nullptr;
    pwMain.reset();
    pwOnePic.reset();
    pwListPics.reset();
}
