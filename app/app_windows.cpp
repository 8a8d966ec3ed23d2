// The three application windows: building, showing and placing them.
#include "app/setting_keys.h"
#include "app/app_state.h"
#include "app/main_form.h"
#include "app/window_items.h"
#include "capture/capture_state.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "upload/upload_module.h"

void TFMain::BuildWindow(std::unique_ptr<TPopupWnd>& Window, bool ShowIt) {
    if (Window) {
        if (LastWndShow == Window.get()) LastWndShow = nullptr;
        // The field is cleared before the old window goes. The engine copes
        // with a window freed from inside its own event handler.
        std::unique_ptr<TPopupWnd> old = std::move(Window);
        old.reset();
    }

    app::TWindowInputs in;
    in.ResDir = State.ResDir;
    app::TAppWindowKind kind = app::TAppWindowKind::Main;
    if (&Window == &pwOnePic) {
        kind = app::TAppWindowKind::OnePic;
        in.IsPng = app::IsPngExt(Settings->ReadSettingsItemStr(keys::OnePic::PicExt));
        in.OnePicLinkKind = Settings->ReadSettingsItemInt(keys::OnePic::ViewLink);
        in.ScrShotWidth = ScrShotWidth;
        in.ScrShotHeight = ScrShotHeight;
        in.ScreenshotPath = ScreenshotFile();
    } else if (&Window == &pwListPics) {
        kind = app::TAppWindowKind::ListPics;
        in.ListLinkKind = Settings->ReadSettingsItemInt(keys::ListPics::ViewLink);
    } else {
        in.ServAppVer = State.Identity.ServAppVer;
    }

    auto W = std::make_unique<TPopupWnd>();
    W->OnEvent = EventProc();
    app::AddWindowItems(*W, kind, in);
    Window = std::move(W);

    if (ShowIt) ShowPopup(Window.get());
}

void TFMain::ShowPopup(TPopupWnd* W) {
    if (!W || W->IsVisible()) return;
    HideAllWindows();
    ApplyPlacement(*W);
    W->Show();
    // The show event's handler could have rebuilt the window; never remember a freed one.
    if (W == pwMain.get() || W == pwOnePic.get() || W == pwListPics.get()) LastWndShow = W;
}

void TFMain::HideAllWindows() {
    // Fields are read afresh at each step: a hide event's handler may change them.
    for (std::unique_ptr<TPopupWnd>* field : {&pwMain, &pwOnePic, &pwListPics})
        if (*field && (*field)->IsVisible()) (*field)->Hide();
}

bool TFMain::AnyWindowVisible() const {
    for (const TPopupWnd* W : {pwMain.get(), pwOnePic.get(), pwListPics.get()})
        if (W && W->IsVisible()) return true;
    return false;
}

void TFMain::ApplyPlacement(TPopupWnd& W) {
    W.Align = Settings->ReadSettingsItemBool(keys::Form::Align);
    // Screenshots from the pointer's screen or all of them: the windows come
    // where the user works; with the primary screen, on the desktop's work area.
    W.FollowPointer = Settings->ReadSettingsItemInt(keys::Screenshot::Screen) != 0;
    W.vAlign = app::VerticalAlignFromSetting(Settings->ReadSettingsItemInt(keys::Form::VerticalAlign));
    W.hAlign = app::HorizontalAlignFromSetting(Settings->ReadSettingsItemInt(keys::Form::HorizontalAlign));
    W.Left = Settings->ReadSettingsItemInt(keys::Form::WndPosX);
    W.Top = Settings->ReadSettingsItemInt(keys::Form::WndPosY);
    W.dVertical = Settings->ReadSettingsItemInt(keys::Form::VerticalDelta);
    W.dHorizontal = Settings->ReadSettingsItemInt(keys::Form::HorizontalDelta);
}
