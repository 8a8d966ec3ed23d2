// Starting uploads: the screenshot, and the list one entry after another.
#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/pic_list_rows.h"
#include "app/pic_list_window.h"
#include "app/service_config.h"
#include "app/setting_keys.h"
#include "app/upload_settings.h"
#include "app/uploads.h"
#include "app/window_items.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "upload/picture_prep.h"
#include "upload/uploader.h"

TUploads::TUploads(const TAppContext& Context, TAppWindows& Windows, TPicListWindow& List,
                   std::unique_ptr<TUploadManager> Manager)
    : FContext(Context), FWindows(Windows), FList(List), FManager(std::move(Manager)) {}

TUploads::~TUploads() { Shutdown(); }

void TUploads::Shutdown() {
    // A worker still running is told to stop and joined before any object it
    // reports to goes away; it delivers nothing after this.
    if (FManager) FManager->Shutdown();
}

bool TUploads::Busy() { return FManager && FManager->Busy(); }

void TUploads::ReadUploadParams(TUploadParams& Params) {
    app::ReadUploadParams(FContext.Settings, FContext.Service.Domain, Params);
}

void TUploads::StoreUploadAddresses(int32_t UploadIndex, const TUploadAddresses& a) {
    app::TAppState& state = FContext.State;
    if (UploadIndex == SinglePicIndex) {
        state.OnePicUrl = a.Url;
        state.OnePicComUrl = a.ComUrl;
        state.OnePicPreviewUrl = a.PreviewUrl;
        state.OnePicShortUrl = a.ShortUrl;
        return;
    }
    // The entry may be gone by now; then the addresses have nowhere to go.
    if (UploadIndex < 0 || static_cast<std::size_t>(UploadIndex) >= state.PicList.size()) return;
    TListPicsItem& e = state.PicList[static_cast<std::size_t>(UploadIndex)].Item;
    e.Url = a.Url;
    e.ComUrl = a.ComUrl;
    e.PreviewUrl = a.PreviewUrl;
    e.ShortUrl = a.ShortUrl;
}

void TUploads::StartOnePicUpload() {
    isUpload = true;
    app::TAppState& state = FContext.State;
    state.OnePicComUrl.clear();
    state.OnePicUrl.clear();
    state.OnePicPreviewUrl.clear();
    state.OnePicShortUrl.clear();

    const TPopupWndItem* png = FWindows.pwOnePic ? FWindows.pwOnePic->ItemByName("TextExtPng") : nullptr;
    const bool asPng = png ? png->Checked : app::IsPngExt(FContext.Settings.ReadSettingsItemStr(keys::OnePic::PicExt));
    TUploadJob job;
    job.OnePic = FManager ? upload::PrepareOnePicture(state.Capture.ScrShotPath(), asPng) : nullptr;
    if (!job.OnePic) {
        // Nothing to send: end as an upload that brought no addresses.
        OnePicUploadFinished();
        return;
    }
    ReadUploadParams(job.Params);
    FManager->StartUploader(FContext.EventProc, std::move(job),
                            [this](int32_t index, const TUploadAddresses& a) { StoreUploadAddresses(index, a); });
}

void TUploads::StartListUpload() {
    isUpload = true;
    StartNextListUpload();
}

void TUploads::StartNextListUpload() {
    TPopupWnd* W = FWindows.pwListPics.get();
    TPopupWndItem* list = W ? W->ItemByName("ListBox1") : nullptr;
    TPicList& entries = FContext.State.PicList;

    for (std::size_t i = 0; i < entries.size() && FManager; ++i) {
        TPicListEntry& entry = entries[i];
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
                W->RePaint(list);
            }
        }
        TUploadJob job{index, entry.Text, nullptr, {}};
        ReadUploadParams(job.Params);
        FManager->StartUploader(FContext.EventProc, std::move(job),
                                [this](int32_t at, const TUploadAddresses& a) { StoreUploadAddresses(at, a); });
        return;
    }

    // No entry is waiting: the run ends.
    isUpload = false;
    WriteServiceIdentity();
    if (list) {
        list->ScrollPos = 0;
        if (list->SclItem) list->SclItem->ScrollPos = 0;
        W->RePaint(list);
    }
    FList.UpdateListButtons();
}
