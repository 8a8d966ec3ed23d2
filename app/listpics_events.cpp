// Clicks in the list window: the link kind may change at any time; adding
// pictures, the upload and the commands on entries wait for a running upload.
#include "app/main_form.h"
#include "app/pic_list_window.h"
#include "app/uploads.h"
#include "popup/popup_wnd.h"

namespace {

bool IsLinkKindItem(const std::string& name) {
    return name == "TextViewUrl" || name == "TextViewImg" || name == "TextViewPreview";
}

}  // namespace

void TFMain::ListPicsItemClick(TPopupWndItem& Item, int32_t wParam, int32_t lParam) {
    if (IsLinkKindItem(Item.Name)) {
        FList->NextLinkKind(Item);
        return;
    }
    if (isUpload()) return;

    if (Item.Name == "Btn1")
        FList->ChooseFiles();
    else if (Item.Name == "Btn2")
        FUploads->StartListUpload();
    else
        FList->Command(Item, wParam, lParam);
}
