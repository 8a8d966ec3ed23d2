// Events of the upload workers: progress, the reduction of a list picture
// and the end of each upload, shown in the one-picture window or the list.
#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/pic_list_rows.h"
#include "app/pic_list_window.h"
#include "app/setting_keys.h"
#include "app/upload_settings.h"
#include "app/uploads.h"
#include "app/window_items.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

namespace {

bool IsListIndex(const TPicList& List, int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < List.size();
}

}  // namespace

void TUploads::WriteServiceIdentity() { app::WriteServiceIdentity(FContext.Settings, FContext.State.Identity); }

void TUploads::OnePicUploadFinished() {
    isUpload = false;
    if (!FWindows.pwOnePic) return;
    TPopupWnd& W = *FWindows.pwOnePic;
    app::SetItemsVisible(W, {"ProgressBar1"}, false);
    const bool uploaded = !FContext.State.OnePicUrl.empty();
    if (uploaded) {
        app::SetItemsVisible(W, {"Text5"}, false);
        app::SetItemsVisible(W, {"Text4", "Text4-1", "Text4-2", "TextView", "TextViewUrl", "TextViewImg", "TextViewPreview",
                            "Btn_s_b", "Btn_s_t", "Btn_s_o", "Btn_s_f"},
                        true);
        if (TPopupWndItem* button = W.ItemByName("Btn2")) {
            button->SetCaption("Сделать\r\nскриншот");
            button->Name = "Btn2-1";
        }
        WriteServiceIdentity();
    } else {
        app::SetItemsVisible(W, {"TextUploadError"}, true);
    }
    // A failed upload has no link: the clipboard keeps what the user had.
    if (uploaded && FContext.Settings.ReadSettingsItemBool(keys::Auto::AutoLinkToClipboard))
        if (TPopupWndItem* copy = W.ItemByName("Text4-2")) FContext.EventProc(copy, WM_LBUTTONUP, -1, -1);
}

void TUploads::UploadEvent(uint32_t Msg, int32_t wParam, int32_t lParam) {
    TPopupWnd* onePic = FWindows.pwOnePic && FWindows.LastWndShow == FWindows.pwOnePic.get()
                            ? FWindows.pwOnePic.get()
                            : nullptr;
    TPopupWnd* list = FWindows.pwListPics && FWindows.LastWndShow == FWindows.pwListPics.get()
                          ? FWindows.pwListPics.get()
                          : nullptr;
    TPicList& entries = FContext.State.PicList;

    switch (Msg) {
        case WM_UPLOADPROGRESS: {
            if (lParam == -1) return;
            if (onePic) {
                if (TPopupWndItem* bar = onePic->ItemByName("ProgressBar1")) {
                    if (wParam == -1)
                        bar->ProgressMax = lParam;
                    else
                        bar->ProgressPos = lParam;
                    onePic->RePaint(bar);
                }
            }
            if (list) {
                if (TPopupWndItem* box = list->ItemByName("ListBox1")) {
                    if (wParam == -1) {
                        box->ProgressMax = lParam;
                    } else if (IsListIndex(entries, wParam)) {
                        box->ProgressPos = lParam;
                        FList.ReplaceListRow(wParam,
                                             app::ListRowProgress(app::ListProgressPercent(lParam, box->ProgressMax)));
                    }
                }
            }
            return;
        }
        case WM_UPLOADDONE: {
            if (wParam == -1) return;
            bool handled = false;
            if (onePic && wParam == SinglePicIndex) {
                OnePicUploadFinished();
                handled = true;
            }
            if (list && IsListIndex(entries, wParam)) {
                TListPicsItem& e = entries[static_cast<std::size_t>(wParam)].Item;
                if (!e.Url.empty()) {
                    FList.ReplaceListRow(wParam, app::kListRowDone);
                    e.UploadState = TUploadState::usOK;
                } else {
                    FList.ReplaceListRow(wParam, app::kListRowError);
                    e.UploadState = TUploadState::usError;
                }
                StartNextListUpload();
                handled = true;
            }
            // Whatever became of the windows meanwhile, an ended single
            // upload never leaves the program locked in its upload state.
            if (!handled && wParam == SinglePicIndex) isUpload = false;
            return;
        }
        case WM_UPLOADRESIZING:
            if (wParam != -1 && list && IsListIndex(entries, wParam)) FList.ReplaceListRow(wParam, app::kListRowReducing);
            return;
        default:
            return;
    }
}
