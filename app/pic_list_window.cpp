// The uploaded-pictures list: adding dropped or chosen pictures, writing the
// list window's rows and showing its commands.
#include "app/setting_keys.h"
#include "app/app_state.h"
#include "app/main_form.h"
#include "app/pic_list_rows.h"
#include "common/text.h"
#include "platform/desktop.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"

void TFMain::AddPictures(const std::string& Text) { AddListEntries(app::FilterPictureLines(Text, State.PicList)); }

void TFMain::AddPictures(const std::vector<std::string>& Files) {
    AddListEntries(app::FilterPictureFiles(Files, State.PicList));
}

void TFMain::AddListEntries(const std::vector<std::string>& lines) {
    if (lines.empty() && State.PicList.empty()) {
        // The window hidden by a file dialog comes back.
        ShowPopup(LastWndShow);
        return;
    }
    // The new pictures come first, in the order they were given.
    std::vector<TPicListEntry> added;
    added.reserve(lines.size());
    for (const std::string& line : lines) added.push_back(TPicListEntry{line, {}});
    State.PicList.insert(State.PicList.begin(), added.begin(), added.end());

    if (!pwListPics)
        BuildWindow(pwListPics, true);
    else if (!pwListPics->IsVisible())
        ShowPopup(pwListPics.get());
    RefreshListRows();

    if (Settings->ReadSettingsItemBool(keys::Auto::AutoUploadPicList) && pwListPics)
        if (TPopupWndItem* upload = pwListPics->ItemByName("Btn2")) MainEventProc(upload, WM_LBUTTONUP, -1, -1);
}

void TFMain::AddDroppedFiles(TPopupWnd& Window) {
    const std::vector<std::string> files = std::move(Window.DroppedFiles);
    Window.DroppedFiles.clear();
    AddPictures(files);
}

void TFMain::ChooseFiles() {
    HideAllWindows();
    const std::vector<platform::FileFilter> filters = {
        {"All (*.gif;*.png;*.jpg;*.jpeg)", {"*.gif", "*.png", "*.jpg", "*.jpeg"}},
        {"GIF Image (*.gif)", {"*.gif"}},
        {"Portable Network Graphics (*.png)", {"*.png"}},
        {"JPEG Image File (*.jpg)", {"*.jpg"}},
        {"JPEG Image File (*.jpeg)", {"*.jpeg"}},
    };
    const std::vector<std::string> files = FDesktop.ChooseOpenFiles(filters);
    if (files.empty()) {
        ShowPopup(LastWndShow);
        return;
    }
    AddPictures(files);
}

void TFMain::RefreshListRows() {
    TPopupWndItem* list = pwListPics ? pwListPics->ItemByName("ListBox1") : nullptr;
    if (list) list->SetCaption(app::ListRowsText(State.PicList));
}

void TFMain::UpdateListButtons() {
    if (!pwListPics) return;
    bool hasDone = false;
    for (const TPicListEntry& e : State.PicList)
        if (e.Item.UploadState == TUploadState::usOK) hasDone = true;
    for (const char* name : {"BtnBrowser", "BtnClipboard", "TextView", "TextViewUrl", "TextViewImg", "TextViewPreview"})
        if (TPopupWndItem* item = pwListPics->ItemByName(name)) item->SetVisible(hasDone);
    if (hasDone && Settings->ReadSettingsItemBool(keys::Auto::AutoLinkToClipboard))
        if (TPopupWndItem* copy = pwListPics->ItemByName("BtnClipboard")) MainEventProc(copy, WM_LBUTTONUP, -1, -1);
}
