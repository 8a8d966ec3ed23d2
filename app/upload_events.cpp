// Events of the upload workers: progress, the reduction of a list picture
// and the end of each upload, shown in the one-picture window or the list.
#include "app/setting_keys.h"
#include "app/app_state.h"
#include "app/main_form.h"
#include "app/pic_list_rows.h"
#include "app/upload_settings.h"
#include "common/text.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "upload/upload_module.h"

namespace {

bool IsListIndex(const TPicList& List, int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < List.size();
}

void SetItemsVisible(TPopupWnd& W, std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names)
        if (TPopupWndItem* item = W.ItemByName(name)) item->SetVisible(visible);
}

}  // namespace

void TFMain::ReplaceListRow(int32_t Row, const std::string& Text) {
    TPopupWndItem* list = pwListPics ? pwListPics->ItemByName("ListBox1") : nullptr;
    if (!list || Row < 0 || static_cast<std::size_t>(Row) >= State.PicList.size()) return;
    // Empty rows at the end do not survive as lines of the caption: fill
    // them in, so the rows match the entries again.
    std::vector<std::string> rows = list->ListStr;
    if (rows.size() < State.PicList.size()) rows.resize(State.PicList.size());
    rows[static_cast<std::size_t>(Row)] = Text;
    list->SetCaption(JoinLinesCrLf(rows));
}

void TFMain::WriteServiceIdentity() { app::WriteServiceIdentity(*Settings, State.Identity); }

void TFMain::OnePicUploadFinished() {
    isUpload = false;
    if (!pwOnePic) return;
    TPopupWnd& W = *pwOnePic;
    SetItemsVisible(W, {"ProgressBar1"}, false);
    const bool uploaded = !State.OnePicUrl.empty();
    if (uploaded) {
        SetItemsVisible(W, {"Text5"}, false);
        SetItemsVisible(W, {"Text4", "Text4-1", "Text4-2", "TextView", "TextViewUrl", "TextViewImg", "TextViewPreview",
                            "Btn_s_b", "Btn_s_t", "Btn_s_o", "Btn_s_f"},
                        true);
        if (TPopupWndItem* button = W.ItemByName("Btn2")) {
            button->SetCaption("Сделать\r\nскриншот");
            button->Name = "Btn2-1";
        }
        WriteServiceIdentity();
    } else {
        SetItemsVisible(W, {"TextUploadError"}, true);
    }
    // A failed upload has no link: the clipboard keeps what the user had.
    if (uploaded && Settings->ReadSettingsItemBool(keys::Auto::AutoLinkToClipboard))
        if (TPopupWndItem* copy = W.ItemByName("Text4-2")) MainEventProc(copy, WM_LBUTTONUP, -1, -1);
}

void TFMain::UploadEvent(uint32_t Msg, int32_t wParam, int32_t lParam) {
    const bool onePic = pwOnePic && LastWndShow == pwOnePic.get();
    const bool list = pwListPics && LastWndShow == pwListPics.get();

    switch (Msg) {
        case WM_UPLOADPROGRESS: {
            if (lParam == -1) return;
            if (onePic) {
                if (TPopupWndItem* bar = pwOnePic->ItemByName("ProgressBar1")) {
                    if (wParam == -1)
                        bar->ProgressMax = lParam;
                    else
                        bar->ProgressPos = lParam;
                    pwOnePic->RePaint(bar);
                }
            }
            if (list) {
                if (TPopupWndItem* box = pwListPics->ItemByName("ListBox1")) {
                    if (wParam == -1) {
                        box->ProgressMax = lParam;
                    } else if (IsListIndex(State.PicList, wParam)) {
                        box->ProgressPos = lParam;
                        ReplaceListRow(wParam, app::ListRowProgress(app::ListProgressPercent(lParam, box->ProgressMax)));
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
            if (list && IsListIndex(State.PicList, wParam)) {
                TListPicsItem& e = State.PicList[static_cast<std::size_t>(wParam)].Item;
                if (!e.Url.empty()) {
                    ReplaceListRow(wParam, app::kListRowDone);
                    e.UploadState = TUploadState::usOK;
                } else {
                    ReplaceListRow(wParam, app::kListRowError);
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
            if (wParam != -1 && list && IsListIndex(State.PicList, wParam)) ReplaceListRow(wParam, app::kListRowReducing);
            return;
        default:
            return;
    }
}
