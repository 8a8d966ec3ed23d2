// MainEventProc: the one callback of the windows, the overlay and the upload
// workers. It tells the senders apart by their type.
#include "app/setting_keys.h"
#include "app/main_form.h"
#include "capture/selection_overlay.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "upload/uploader.h"

namespace {

bool IsWindowEvent(uint32_t Msg) {
    return Msg == WM_SHOWWINDOW || Msg == WM_MOUSEMOVE || Msg == WM_DROPFILES || Msg == WM_DROPTEXT;
}

}  // namespace

void TFMain::MainEventProc(TObject* Sender, uint32_t Msg, int32_t wParam, int32_t lParam) {
    if (auto* item = dynamic_cast<TPopupWndItem*>(Sender)) {
        if (Msg == WM_LBUTTONUP) ItemClick(*item, wParam, lParam);
        return;
    }
    if (auto* window = dynamic_cast<TPopupWnd*>(Sender)) {
        if (IsWindowEvent(Msg)) WindowEvent(*window, Msg, wParam);
        return;
    }
    if (IsOverlay(Sender)) {
        if (Msg == WM_DESTROY) {
            const auto* overlay = static_cast<TMainWindow*>(Sender);
            FCaptureCancelled = overlay->CancelledByUser();
            OverlayFinished(wParam, lParam);
            FCaptureCancelled = false;
            // Said as for the INI file: a capture that could not be saved is not silent.
            if (overlay->WriteFailed()) ReportWriteError("Unable to write to " + ScreenshotFile());
        }
        return;
    }
    if (IsUploadSender(Sender)) {
        UploadEvent(Msg, wParam, lParam);
        if (OnUploadEventHandled) OnUploadEventHandled(Msg, wParam, lParam);
        return;
    }
}

void TFMain::ItemClick(TPopupWndItem& Item, int32_t wParam, int32_t lParam) {
    TPopupWnd* window = Item.Parent;
    if (!window) return;
    // Copies: the window's own part may rebuild the window the item lives in.
    const std::string wnd = window->WndName;
    const std::string name = Item.Name;

    if (wnd == "WndMain") {
        if (name == "Btn1") ChooseFiles();
        if (name == "Btn2") StartScreenshot(0, false);
        if (name == "Text2-1") N10Click();  // the same page as the tray menu's "О программе"
    } else if (wnd == "WndOnePic") {
        OnePicItemClick(Item);
    } else if (wnd == "WndListPics") {
        ListPicsItemClick(Item, wParam, lParam);
    }

    if (name == "BtnSetting") {
        if (!isUpload) N5Click();
    } else if (name == "BtnBack") {
        if (!isUpload) {
            if (pwMain)
                ShowPopup(pwMain.get());
            else
                BuildWindow(pwMain, true);
        }
    }
}

void TFMain::WindowEvent(TPopupWnd& Window, uint32_t Msg, int32_t wParam) {
    switch (Msg) {
        case WM_SHOWWINDOW:
            if (wParam != 0) return;
            if (MovedForm) Settings->WriteSettingsItem(keys::Form::Align, false);
            if (!Settings->ReadSettingsItemBool(keys::Form::Align)) {
                Settings->WriteSettingsItem(keys::Form::WndPosX, Window.Left);
                Settings->WriteSettingsItem(keys::Form::WndPosY, Window.Top);
            }
            return;
        case WM_MOUSEMOVE:
            MovedForm = true;
            return;
        case WM_DROPFILES:
            if (!isUpload) AddDroppedFiles(Window);
            return;
        case WM_DROPTEXT:
            if (!isUpload) AddPictures(Window.DropText);
            return;
        default:
            return;
    }
}

bool TFMain::IsOverlay(TObject* Sender) { return dynamic_cast<TMainWindow*>(Sender) != nullptr; }
