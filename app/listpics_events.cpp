// Clicks in the list window: add and upload pictures, erase the list, open
// or copy the links of finished entries, per-row commands, the link kind.
#include <chrono>
#include <thread>

#include "app/setting_keys.h"
#include "app/app_state.h"
#include "app/links.h"
#include "app/main_form.h"
#include "app/pic_list_rows.h"
#include "app/window_items.h"
#include "common/text.h"
#include "platform/desktop.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

namespace {

// Pause between browser pages so the browser takes them one at a time.
constexpr std::chrono::milliseconds kBrowserPagePause{50};

bool IsLinkKindItem(const std::string& name) {
    return name == "TextViewUrl" || name == "TextViewImg" || name == "TextViewPreview";
}

bool HasLinks(const TPicListEntry& e) { return e.Item.UploadState == TUploadState::usOK && !e.Item.ComUrl.empty(); }

// Whether segment Segment of row Row is a link (only done rows have them).
bool IsLinkSegment(const TPopupWndItem& List, int32_t Row, int32_t Segment) {
    if (Row < 0 || static_cast<std::size_t>(Row) >= List.ListTools.size()) return false;
    const std::vector<TListTool>& tools = List.ListTools[static_cast<std::size_t>(Row)].Tools;
    return Segment >= 0 && static_cast<std::size_t>(Segment) < tools.size() &&
           tools[static_cast<std::size_t>(Segment)].ItemType == TListBoxItemType::lbitLinkText;
}

}  // namespace

int TFMain::ListLinkKind() const {
    if (!pwListPics || pwListPics->ItemByName("TextViewUrl")) return 1;
    if (pwListPics->ItemByName("TextViewImg")) return 2;
    return 3;
}

void TFMain::ListPicsItemClick(TPopupWndItem& Item, int32_t wParam, int32_t lParam) {
    const std::string name = Item.Name;

    if (IsLinkKindItem(name)) {
        // Each click moves to the next kind: link, picture, preview, link.
        int32_t next = 1;
        if (name == "TextViewUrl") next = 2;
        else if (name == "TextViewImg") next = 3;
        Settings->WriteSettingsItem(keys::ListPics::ViewLink, next);
        Item.Name = app::LinkKindItemName(next);
        Item.SetCaption(app::LinkKindCaption(next));
        return;
    }
    if (isUpload) return;

    if (name == "Btn1") {
        ChooseFiles();
    } else if (name == "Btn2") {
        isUpload = true;
        StartNextListUpload();
    } else if (name == "BtnErase") {
        if (!FDesktop.AskYesNo("Очистить список?")) return;
        State.PicList.clear();
        RefreshListRows();
        UpdateListButtons();
        if (pwMain) ShowPopup(pwMain.get());
    } else if (name == "BtnBrowser") {
        bool first = true;
        for (const TPicListEntry& e : State.PicList) {
            if (!HasLinks(e)) continue;
            if (!first) std::this_thread::sleep_for(kBrowserPagePause);
            first = false;
            FDesktop.OpenUrl(e.Item.ComUrl);
        }
    } else if (name == "BtnClipboard") {
        const int kind = ListLinkKind();
        std::vector<std::string> links;
        for (const TPicListEntry& e : State.PicList)
            if (HasLinks(e))
                links.push_back(MakeLinkText(kind, e.Item.Url, e.Item.ComUrl, e.Item.PreviewUrl, e.Item.ShortUrl,
                                             FService.BaseAddress()));
        const std::string text = JoinLinesCrLf(links);
        if (!text.empty()) FDesktop.SetClipboardText(text);
    } else if (name == "ListBox1") {
        const int32_t segment = wParam, row = lParam;
        if (segment == -1 || row == -1 || row < 0 || static_cast<std::size_t>(row) >= State.PicList.size()) return;
        if (segment == app::kListSegmentDelete) {
            State.PicList.erase(State.PicList.begin() + row);
            RefreshListRows();
            UpdateListButtons();
            if (State.PicList.empty() && pwMain) ShowPopup(pwMain.get());
            return;
        }
        if (!IsLinkSegment(Item, row, segment)) return;
        const TListPicsItem& e = State.PicList[static_cast<std::size_t>(row)].Item;
        if (segment == app::kListSegmentOpen) {
            if (!e.ComUrl.empty()) FDesktop.OpenUrl(e.ComUrl);
        } else if (segment == app::kListSegmentCopy) {
            FDesktop.SetClipboardText(
                MakeLinkText(ListLinkKind(), e.Url, e.ComUrl, e.PreviewUrl, e.ShortUrl, FService.BaseAddress()));
        }
    }
}
