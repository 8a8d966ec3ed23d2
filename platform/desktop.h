#pragma once
// Small desktop services: the browser, the clipboard, message boxes and the
// picture file dialogs.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Opens an address in the default browser (xdg-open with an argument list; no shell).
void OpenUrl(const std::string& url);
// Replaces the clipboard's contents with plain text.
void SetClipboardText(const std::string& text);
std::string ClipboardText();
// A plain message box with an OK button.
void ShowMessage(const std::string& text);
// A question with Yes and No; true for Yes.
bool AskYesNo(const std::string& text);

struct FileFilter {
    std::string description;                // "JPEG Image File (*.jpg)"
    std::vector<std::string> patterns;      // "*.jpg"
};
// Multi-selection open dialog; empty when cancelled.
std::vector<std::string> ChooseOpenFiles(const std::vector<FileFilter>& filters);
struct SaveChoice {
    std::string fileName;
    int filterIndex = 1;  // 1-based, as chosen by the user
};
std::optional<SaveChoice> ChooseSaveFile(const std::vector<FileFilter>& filters, int filterIndex,
                                         const std::string& defaultSuffix, const std::string& proposedName);

}  // namespace platform
