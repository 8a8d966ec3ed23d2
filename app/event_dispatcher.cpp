// MainEventProc: the one callback of the windows, the overlay and the upload
// workers. It tells the senders apart by their type and hands each event to
// the part it concerns.
#include "app/app_windows.h"
#include "app/main_form.h"
#include "app/pic_list_window.h"
#include "app/screenshot_flow.h"
#include "app/uploads.h"
#include "capture/selection_overlay.h"
#include "popup/popup_wnd.h"
#include "upload/uploader.h"

namespace {

bool IsWindowEvent(uint32_t Msg) {
    return Msg == WM_SHOWWINDOW || Msg == WM_MOUSEMOVE || Msg == WM_DROPFILES || Msg == WM_DROPTEXT;
}

}  // namespace

void TFMain::MainEventProc(TObject* Sender, uint32_t Msg, int32_t wParam, int32_t lParam) {
    // Nothing reaches the parts before they exist or after they are gone.
    if (!FWindows) return;
    if (auto* item = dynamic_cast<TPopupWndItem*>(Sender)) {
        if (Msg == WM_LBUTTONUP) ItemClick(*item, wParam, lParam);
        return;
    }
    if (auto* window = dynamic_cast<TPopupWnd*>(Sender)) {
        if (IsWindowEvent(Msg)) WindowEvent(*window, Msg, wParam);
        return;
    }
    if (auto* overlay = dynamic_cast<TMainWindow*>(Sender)) {
        if (Msg == WM_DESTROY) {
            FScreenshots->OverlayFinished(wParam, lParam, overlay->CancelledByUser());
            // Said as for the INI file: a capture that could not be saved is not silent.
            if (overlay->WriteFailed()) ReportWriteError("Unable to write to " + State.Capture.ScrShotPath());
        }
        return;
    }
    if (IsUploadSender(Sender)) {
        FUploads->UploadEvent(Msg, wParam, lParam);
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
        if (name == "Btn1") FList->ChooseFiles();
        if (name == "Btn2") FScreenshots->StartScreenshot(0, false);
        if (name == "Text2-1") N10Click();  // the same page as the tray menu's "О программе"
    } else if (wnd == "WndOnePic") {
        OnePicItemClick(Item);
    } else if (wnd == "WndListPics") {
        ListPicsItemClick(Item, wParam, lParam);
    }

    if (name == "BtnSetting") {
        if (!isUpload()) N5Click();
    } else if (name == "BtnBack") {
        if (!isUpload()) {
            TAppWindows& w = *FWindows;
            if (w.pwMain)
                w.ShowPopup(w.pwMain.get());
            else
                w.BuildWindow(w.pwMain, true);
        }
    }
}

void TFMain::WindowEvent(TPopupWnd& Window, uint32_t Msg, int32_t wParam) {
    switch (Msg) {
        case WM_SHOWWINDOW:
            if (wParam == 0) FWindows->WindowHidden(Window);
            return;
        case WM_MOUSEMOVE:
            FWindows->WindowMoved();
            return;
        case WM_DROPFILES:
            if (!isUpload()) FList->AddDroppedFiles(Window);
            return;
        case WM_DROPTEXT:
            if (!isUpload()) FList->AddPictures(Window.DropText);
            return;
        default:
            return;
    }
}
