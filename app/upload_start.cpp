// Starting uploads: the screenshot, and the list one entry after another.
#include "app/setting_keys.h"
#include "app/app_state.h"
#include "app/main_form.h"
#include "app/pic_list_rows.h"
#include "app/upload_settings.h"
#include "app/window_items.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "upload/picture_prep.h"
#include "upload/uploader.h"

void TFMain::ReadUploadParams(TUploadParams& Params) { app::ReadUploadParams(*Settings, FService.Domain, Params); }

void TFMain::StoreUploadAddresses(int32_t UploadIndex, const TUploadAddresses& a) {
    if (UploadIndex == SinglePicIndex) {
        State.OnePicUrl = a.Url;
        State.OnePicComUrl = a.ComUrl;
        State.OnePicPreviewUrl = a.PreviewUrl;
        State.OnePicShortUrl = a.ShortUrl;
        return;
    }
    // The entry may be gone by now; then the addresses have nowhere to go.
    if (UploadIndex < 0 || static_cast<std::size_t>(UploadIndex) >= State.PicList.size()) return;
    TListPicsItem& e = State.PicList[static_cast<std::size_t>(UploadIndex)].Item;
    e.Url = a.Url;
    e.ComUrl = a.ComUrl;
    e.PreviewUrl = a.PreviewUrl;
    e.ShortUrl = a.ShortUrl;
}

void TFMain::StartOnePicUpload() {
    isUpload = true;
    State.OnePicComUrl.clear();
    State.OnePicUrl.clear();
    State.OnePicPreviewUrl.clear();
    State.OnePicShortUrl.clear();

    const TPopupWndItem* png = pwOnePic ? pwOnePic->ItemByName("TextExtPng") : nullptr;
    const bool asPng = png ? png->Checked : app::IsPngExt(Settings->ReadSettingsItemStr(keys::OnePic::PicExt));
    TUploadJob job;
    job.OnePic = Uploads ? upload::PrepareOnePicture(ScreenshotFile(), asPng) : nullptr;
    if (!job.OnePic) {
        // Nothing to send: end as an upload that brought no addresses.
        OnePicUploadFinished();
        return;
    }
    ReadUploadParams(job.Params);
    Uploads->StartUploader(EventProc(), std::move(job),
                           [this](int32_t index, const TUploadAddresses& a) { StoreUploadAddresses(index, a); });
}

void TFMain::StartNextListUpload() {
    TPopupWndItem* list = pwListPics ? pwListPics->ItemByName("ListBox1") : nullptr;

    for (std::size_t i = 0; i < State.PicList.size() && Uploads; ++i) {
        TPicListEntry& entry = State.PicList[i];
        if (entry.Item.UploadState != TUploadState::usNone) continue;
        entry.Item = TListPicsItem{};
        entry.Item.UploadState = TUploadState::usUpload;

        const auto index = static_cast<int32_t>(i);
        if (list) {
            const auto rows = static_cast<int32_t>(list->ListStr.size());
            if (rows > list->CountVisibleRows) {
                const int32_t first = app::FirstVisibleRowForEntry(index, rows, list->CountVisibleRows);
                list->ScrollPos = first * (list->TextHeight + list->Indent);
                if (list->SclItem)
                    list->SclItem->ScrollPos = app::ScrollBarPosFor(list->SclItem->ScrollMaxPos,
                                                                    list->ListCacheImgHeight, list->Height,
                                                                    list->ScrollPos);
                pwListPics->RePaint(list);
            }
        }
        TUploadJob job{index, entry.Text, nullptr, {}};
        ReadUploadParams(job.Params);
        Uploads->StartUploader(EventProc(), std::move(job),
                               [this](int32_t at, const TUploadAddresses& a) { StoreUploadAddresses(at, a); });
        return;
    }

    // No entry is waiting: the run ends.
    isUpload = false;
    WriteServiceIdentity();
    if (list) {
        list->ScrollPos = 0;
        if (list->SclItem) list->SclItem->ScrollPos = 0;
        pwListPics->RePaint(list);
    }
    UpdateListButtons();
}
