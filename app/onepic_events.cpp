// Clicks in the one-picture window: save, upload, back to a capture, the
// format and link-kind choices, the link commands and the share buttons.
#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/links.h"
#include "app/main_form.h"
#include "app/screenshot_flow.h"
#include "app/setting_keys.h"
#include "app/uploads.h"
#include "app/window_items.h"
#include "platform/desktop.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

namespace {

bool IsChecked(const TPopupWnd& W, const char* name) {
    const TPopupWndItem* item = W.ItemByName(name);
    return item && item->Checked;
}

// Link kind chosen in the one-picture window.
int OnePicLinkKind(const TPopupWnd& W) {
    if (IsChecked(W, "TextViewUrl")) return 1;
    if (IsChecked(W, "TextViewImg")) return 2;
    return 3;
}

}  // namespace

void TFMain::OnePicItemClick(TPopupWndItem& Item) {
    TPopupWnd* W = Item.Parent;
    const std::string name = Item.Name;

    if (name == "Btn1") {
        if (!isUpload()) SavePicture();
    } else if (name == "Btn2") {
        if (isUpload()) return;
        FUploads->isUpload = true;
        app::SetItemsVisible(*W, {"TextUploadError", "Btn_s_b", "Btn_s_t", "Btn_s_o", "Btn_s_f"}, false);
        app::SetItemsVisible(*W, {"Text5", "ProgressBar1"}, true);
        FUploads->StartOnePicUpload();
    } else if (name == "Btn2-1") {
        app::SetItemsVisible(*W, {"Text4", "Text4-1", "Text4-2", "TextView", "TextViewUrl", "TextViewImg", "TextViewPreview"},
                        false);
        FScreenshots->StartScreenshot(0, false);
        // The request only hides the windows; the window is rebuilt later,
        // after the capture. Still, touch it only while it is the one we had.
        if (W == FWindows->pwOnePic.get()) {
            if (TPopupWndItem* button = W->ItemByName("Btn2-1")) {
                button->SetCaption("Загрузить на\r\nфотохостинг");
                button->Name = "Btn2";
            }
        }
    } else if (name == "TextExtJpg") {
        Settings->WriteSettingsItem(keys::OnePic::PicExt, "jpg");
    } else if (name == "TextExtPng") {
        Settings->WriteSettingsItem(keys::OnePic::PicExt, "png");
    } else if (name == "TextViewUrl") {
        Settings->WriteSettingsItem(keys::OnePic::ViewLink, 1);
    } else if (name == "TextViewImg") {
        Settings->WriteSettingsItem(keys::OnePic::ViewLink, 2);
    } else if (name == "TextViewPreview") {
        Settings->WriteSettingsItem(keys::OnePic::ViewLink, 3);
    } else if (name == "Text4-1") {
        if (!State.OnePicComUrl.empty()) FParts.Desktop.OpenUrl(State.OnePicComUrl);
    } else if (name == "Text4-2") {
        // Without an uploaded picture there is no link to copy; the user's
        // clipboard is left alone.
        if (State.OnePicUrl.empty()) return;
        FParts.Desktop.SetClipboardText(MakeLinkText(OnePicLinkKind(*W), State.OnePicUrl, State.OnePicComUrl,
                                                State.OnePicPreviewUrl, State.OnePicShortUrl, FService.BaseAddress()));
    } else {
        TShareNetwork network{};
        if (ShareNetworkByButton(name, network))
            FParts.Desktop.OpenUrl(ShareAddress(network, State.OnePicUrl, State.OnePicShortUrl, FService.ShareHosts));
    }
}
