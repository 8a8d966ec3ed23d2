// The uploaded-pictures list: adding dropped or chosen pictures, the list
// window's rows, and its commands that work on finished entries.
#include "app/pic_list_window.h"

#include <chrono>
#include <thread>

#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/links.h"
#include "app/pic_list_rows.h"
#include "app/service_config.h"
#include "app/setting_keys.h"
#include "app/window_items.h"
#include "common/text.h"
#include "platform/desktop.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

namespace {

// Pause between browser pages so the browser takes them one at a time.
constexpr std::chrono::milliseconds kBrowserPagePause{50};

bool HasLinks(const TPicListEntry& e) { return e.Item.UploadState == TUploadState::usOK && !e.Item.ComUrl.empty(); }

// Whether segment Segment of row Row is a link (only done rows have them).
bool IsLinkSegment(const TPopupWndItem& List, int32_t Row, int32_t Segment) {
    if (Row < 0 || static_cast<std::size_t>(Row) >= List.ListTools.size()) return false;
    const std::vector<TListTool>& tools = List.ListTools[static_cast<std::size_t>(Row)].Tools;
    return Segment >= 0 && static_cast<std::size_t>(Segment) < tools.size() &&
           tools[static_cast<std::size_t>(Segment)].ItemType == TListBoxItemType::lbitLinkText;
}

}  // namespace

TPicListWindow::TPicListWindow(const TAppContext& Context, TAppWindows& Windows)
    : FContext(Context), FWindows(Windows) {}

void TPicListWindow::AddPictures(const std::string& Text) {
    AddListEntries(app::FilterPictureLines(Text, FContext.State.PicList));
}

void TPicListWindow::AddPictures(const std::vector<std::string>& Files) {
    AddListEntries(app::FilterPictureFiles(Files, FContext.State.PicList));
}

void TPicListWindow::AddListEntries(const std::vector<std::string>& lines) {
    TPicList& list = FContext.State.PicList;
    if (lines.empty() && list.empty()) {
        // The window hidden by a file dialog comes back.
        FWindows.ShowPopup(FWindows.LastWndShow);
        return;
    }
    // The new pictures come first, in the order they were given.
    std::vector<TPicListEntry> added;
    added.reserve(lines.size());
    for (const std::string& line : lines) added.push_back(TPicListEntry{line, {}});
    list.insert(list.begin(), added.begin(), added.end());

    std::unique_ptr<TPopupWnd>& W = FWindows.pwListPics;
    if (!W)
        FWindows.BuildWindow(W, true);
    else if (!W->IsVisible())
        FWindows.ShowPopup(W.get());
    RefreshListRows();

    if (FContext.Settings.ReadSettingsItemBool(keys::Auto::AutoUploadPicList) && W)
        if (TPopupWndItem* upload = W->ItemByName("Btn2")) FContext.EventProc(upload, WM_LBUTTONUP, -1, -1);
}

void TPicListWindow::AddDroppedFiles(TPopupWnd& Window) {
    const std::vector<std::string> files = std::move(Window.DroppedFiles);
    Window.DroppedFiles.clear();
    AddPictures(files);
}

void TPicListWindow::ChooseFiles() {
    FWindows.HideAllWindows();
    const std::vector<platform::FileFilter> filters = {
        {"All (*.gif;*.png;*.jpg;*.jpeg)", {"*.gif", "*.png", "*.jpg", "*.jpeg"}},
        {"GIF Image (*.gif)", {"*.gif"}},
        {"Portable Network Graphics (*.png)", {"*.png"}},
        {"JPEG Image File (*.jpg)", {"*.jpg"}},
        {"JPEG Image File (*.jpeg)", {"*.jpeg"}},
    };
    const std::vector<std::string> files = FContext.Desktop.ChooseOpenFiles(filters);
    if (files.empty()) {
        FWindows.ShowPopup(FWindows.LastWndShow);
        return;
    }
    AddPictures(files);
}

void TPicListWindow::RefreshListRows() {
    TPopupWndItem* list = FWindows.pwListPics ? FWindows.pwListPics->ItemByName("ListBox1") : nullptr;
    if (list) list->SetCaption(app::ListRowsText(FContext.State.PicList));
}

void TPicListWindow::ReplaceListRow(int32_t Row, const std::string& Text) {
    const TPicList& entries = FContext.State.PicList;
    TPopupWndItem* list = FWindows.pwListPics ? FWindows.pwListPics->ItemByName("ListBox1") : nullptr;
    if (!list || Row < 0 || static_cast<std::size_t>(Row) >= entries.size()) return;
    // Empty rows at the end do not survive as lines of the caption: fill
    // them in, so the rows match the entries again.
    std::vector<std::string> rows = list->ListStr;
    if (rows.size() < entries.size()) rows.resize(entries.size());
    rows[static_cast<std::size_t>(Row)] = Text;
    list->SetCaption(JoinLinesCrLf(rows));
}

void TPicListWindow::UpdateListButtons() {
    TPopupWnd* W = FWindows.pwListPics.get();
    if (!W) return;
    bool hasDone = false;
    for (const TPicListEntry& e : FContext.State.PicList)
        if (e.Item.UploadState == TUploadState::usOK) hasDone = true;
    for (const char* name : {"BtnBrowser", "BtnClipboard", "TextView", "TextViewUrl", "TextViewImg", "TextViewPreview"})
        if (TPopupWndItem* item = W->ItemByName(name)) item->SetVisible(hasDone);
    if (hasDone && FContext.Settings.ReadSettingsItemBool(keys::Auto::AutoLinkToClipboard))
        if (TPopupWndItem* copy = W->ItemByName("BtnClipboard")) FContext.EventProc(copy, WM_LBUTTONUP, -1, -1);
}

int TPicListWindow::ListLinkKind() const {
    const TPopupWnd* W = FWindows.pwListPics.get();
    if (!W || W->ItemByName("TextViewUrl")) return 1;
    if (W->ItemByName("TextViewImg")) return 2;
    return 3;
}

void TPicListWindow::NextLinkKind(TPopupWndItem& Item) {
    // Each click moves to the next kind: link, picture, preview, link.
    int32_t next = 1;
    if (Item.Name == "TextViewUrl") next = 2;
    else if (Item.Name == "TextViewImg") next = 3;
    FContext.Settings.WriteSettingsItem(keys::ListPics::ViewLink, next);
    Item.Name = app::LinkKindItemName(next);
    Item.SetCaption(app::LinkKindCaption(next));
}

void TPicListWindow::Command(TPopupWndItem& Item, int32_t wParam, int32_t lParam) {
    TPicList& list = FContext.State.PicList;
    platform::IDesktop& desktop = FContext.Desktop;
    const std::string base = FContext.Service.BaseAddress();
    const std::string name = Item.Name;

    if (name == "BtnErase") {
        if (!desktop.AskYesNo("Очистить список?")) return;
        list.clear();
        RefreshListRows();
        UpdateListButtons();
        if (FWindows.pwMain) FWindows.ShowPopup(FWindows.pwMain.get());
    } else if (name == "BtnBrowser") {
        bool first = true;
        for (const TPicListEntry& e : list) {
            if (!HasLinks(e)) continue;
            if (!first) std::this_thread::sleep_for(kBrowserPagePause);
            first = false;
            desktop.OpenUrl(e.Item.ComUrl);
        }
    } else if (name == "BtnClipboard") {
        const int kind = ListLinkKind();
        std::vector<std::string> links;
        for (const TPicListEntry& e : list)
            if (HasLinks(e))
                links.push_back(MakeLinkText(kind, e.Item.Url, e.Item.ComUrl, e.Item.PreviewUrl, e.Item.ShortUrl, base));
        const std::string text = JoinLinesCrLf(links);
        if (!text.empty()) desktop.SetClipboardText(text);
    } else if (name == "ListBox1") {
        const int32_t segment = wParam, row = lParam;
        if (segment == -1 || row == -1 || row < 0 || static_cast<std::size_t>(row) >= list.size()) return;
        if (segment == app::kListSegmentDelete) {
            list.erase(list.begin() + row);
            RefreshListRows();
            UpdateListButtons();
            if (list.empty() && FWindows.pwMain) FWindows.ShowPopup(FWindows.pwMain.get());
            return;
        }
        if (!IsLinkSegment(Item, row, segment)) return;
        const TListPicsItem& e = list[static_cast<std::size_t>(row)].Item;
        if (segment == app::kListSegmentOpen) {
            if (!e.ComUrl.empty()) desktop.OpenUrl(e.ComUrl);
        } else if (segment == app::kListSegmentCopy) {
            desktop.SetClipboardText(MakeLinkText(ListLinkKind(), e.Url, e.ComUrl, e.PreviewUrl, e.ShortUrl, base));
        }
    }
}
