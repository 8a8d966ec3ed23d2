// SavePicture: the current screenshot saved as PNG or JPEG where the user chooses.
#include <filesystem>

#include "app/app_state.h"
#include "app/main_form.h"
#include "app/save_picture_file.h"
#include "capture/capture_state.h"
#include "platform/desktop.h"
#include "popup/popup_wnd.h"

void TFMain::SavePicture() {
    const std::string source = ScreenshotFile();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec)) return;

    HideAllWindows();
    const TPopupWndItem* png = pwOnePic ? pwOnePic->ItemByName("TextExtPng") : nullptr;
    const int filterIndex = png && png->Checked ? app::kSaveFilterPng : app::kSaveFilterJpeg;
    const std::vector<platform::FileFilter> filters = {
        {"Portable Network Graphics (*.png)", {"*.png"}},
        {"JPEG Image File (*.jpg)", {"*.jpg"}},
    };
    const std::optional<platform::SaveChoice> choice =
        FDesktop.ChooseSaveFile(filters, filterIndex, ".png", FSavePictureName);
    if (choice && !choice->fileName.empty()) {
        const std::string target = app::ForceSaveExtension(choice->fileName, choice->filterIndex);
        FSavePictureName = target;
        std::string error;
        if (!app::SaveScreenshotAs(source, target, choice->filterIndex == app::kSaveFilterPng, error))
            FDesktop.ShowMessage("Не удалось сохранить изображение в файл\n" + target + "\n(" + error + ")");
    }
    ShowPopup(LastWndShow);
}
