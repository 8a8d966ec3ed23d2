#pragma once
// Desktop services the program asks for: the browser, the clipboard, message
// boxes and the picture file dialogs. The controller is handed one; tests hand
// it a recording fake.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
    std::string description;                // "JPEG Image File (*.jpg)"
    std::vector<std::string> patterns;      // "*.jpg"
};

struct SaveChoice {
    std::string fileName;
    int filterIndex = 1;  // 1-based, as chosen by the user
};

class IDesktop {
public:
    virtual ~IDesktop() = default;
    // Opens an address in the default browser (an argument list; no shell).
    virtual void OpenUrl(const std::string& url) = 0;
    // Replaces the clipboard's contents with plain text.
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string ClipboardText() = 0;
    // A plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Multi-selection open dialog; empty when cancelled.
    virtual std::vector<std::string> ChooseOpenFiles(const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<SaveChoice> ChooseSaveFile(const std::vector<FileFilter>& filters, int filterIndex,
                                                     const std::string& defaultSuffix,
                                                     const std::string& proposedName) = 0;
};

}  // namespace platform
