// The three application windows: building, showing and placing them.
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
        in.IsPng = app::IsPngExt(Settings->ReadSettingsItemStr("OnePic", "PicExt", "jpg"));
        in.OnePicLinkKind = Settings->ReadSettingsItemInt("OnePic", "ViewLink", 1);
        in.ScrShotWidth = ScrShotWidth;
        in.ScrShotHeight = ScrShotHeight;
        in.ScreenshotPath = ScreenshotFile();
    } else if (&Window == &pwListPics) {
        kind = app::TAppWindowKind::ListPics;
        in.ListLinkKind = Settings->ReadSettingsItemInt("ListPics", "ViewLink", 1);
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
    W.Align = Settings->ReadSettingsItemBool("Form", "Align", true);
    W.vAlign = app::VerticalAlignFromSetting(Settings->ReadSettingsItemInt("Form", "VerticalAlign", 2));
    W.hAlign = app::HorizontalAlignFromSetting(Settings->ReadSettingsItemInt("Form", "HorizontalAlign", 1));
    W.Left = Settings->ReadSettingsItemInt("Form", "WndPosX", 0);
    W.Top = Settings->ReadSettingsItemInt("Form", "WndPosY", 0);
    W.dVertical = Settings->ReadSettingsItemInt("Form", "VerticalDelta", -10);
    W.dHorizontal = Settings->ReadSettingsItemInt("Form", "HorizontalDelta", 0);
}
