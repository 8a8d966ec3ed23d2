// SavePicture: the current screenshot saved as PNG or JPEG where the user chooses.
#include <filesystem>

#include "app/app_windows.h"
#include "app/main_form.h"
#include "app/save_picture_file.h"
#include "common/file_io.h"
#include "platform/desktop.h"
#include "popup/popup_wnd.h"

void TFMain::SavePicture() {
    const std::string source = State.Capture.ScrShotPath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(PathFromUtf8(source), ec)) return;

    TAppWindows& w = *FWindows;
    w.HideAllWindows();
    const TPopupWndItem* png = w.pwOnePic ? w.pwOnePic->ItemByName("TextExtPng") : nullptr;
    const int filterIndex = png && png->Checked ? app::kSaveFilterPng : app::kSaveFilterJpeg;
    const std::vector<platform::FileFilter> filters = {
        {"Portable Network Graphics (*.png)", {"*.png"}},
        {"JPEG Image File (*.jpg)", {"*.jpg"}},
    };
    const std::optional<platform::SaveChoice> choice =
        FParts.Desktop.ChooseSaveFile(filters, filterIndex, ".png", FSavePictureName);
    if (choice && !choice->fileName.empty()) {
        const std::string target = app::ForceSaveExtension(choice->fileName, choice->filterIndex);
        FSavePictureName = target;
        std::string error;
        if (!app::SaveScreenshotAs(source, target, choice->filterIndex == app::kSaveFilterPng, error))
            FParts.Desktop.ShowMessage("Не удалось сохранить изображение в файл\n" + target + "\n(" + error + ")");
    }
    w.ShowPopup(w.LastWndShow);
}
