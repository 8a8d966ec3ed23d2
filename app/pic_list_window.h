#pragma once
// The uploaded-pictures list in its window: adding dropped or chosen
// pictures, the rows and commands of the list window, and the link kind of
// its copy commands. Uploads of the entries are the uploads' part.
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_context.h"

class TAppWindows;
class TPopupWnd;
class TPopupWndItem;

class TPicListWindow {
public:
    TPicListWindow(const TAppContext& Context, TAppWindows& Windows);

    // Adds the picture lines of Text (dropped or chosen) in front of the
    // list and shows the list window; with "AutoUploadPicList" the list's
    // upload starts at once.
    void AddPictures(const std::string& Text);
    // Files named one by one: each is one entry, whatever its name holds.
    void AddPictures(const std::vector<std::string>& Files);
    void AddDroppedFiles(TPopupWnd& Window);
    // The open dialog; the chosen files are added.
    void ChooseFiles();

    // Rewrites every row from the list.
    void RefreshListRows();
    // Replaces one row (the entry's progress or result).
    void ReplaceListRow(int32_t Row, const std::string& Text);
    // The commands for finished entries show when there are any (and with
    // "AutoLinkToClipboard" their links are copied).
    void UpdateListButtons();

    // The link-kind item of the list window moves to the next kind.
    void NextLinkKind(TPopupWndItem& Item);
    // Link kind of the list window's link-kind item (1..3).
    int ListLinkKind() const;
    // The list's commands that neither start nor wait for an upload: erase,
    // open and copy all, and the row commands (wParam segment, lParam row).
    void Command(TPopupWndItem& Item, int32_t wParam, int32_t lParam);

private:
    // Puts accepted entries at the top of the list and shows it.
    void AddListEntries(const std::vector<std::string>& Lines);

    TAppContext FContext;
    TAppWindows& FWindows;
};
