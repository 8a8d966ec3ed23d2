#pragma once
// Desktop services the program asks for: the browser, the clipboard, message
// boxes and the picture file dialogs. The controller is handed one; tests hand
// it a recording fake.
#include <optional>
#include <string>
#include <vector>

#include "common/web_address.h"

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
    // Opens a web address (http:// or https://, see common/web_address.h) in
    // the default browser. Anything else is not opened, whoever asks: a
    // message names it. A browser that cannot open the address is reported
    // with the address, so the user can copy it.
    void OpenUrl(const std::string& url) {
        if (IsWebAddress(url))
            LaunchBrowser(url);
        else
            ShowMessage("Адрес не открыт: открываются только адреса http:// и https://\n" + PrintableText(url));
    }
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

protected:
    // Hands a web address to the browser (an argument list, never a shell)
    // and calls BrowserFailed when the browser could not open it, then or
    // later from the event loop.
    virtual void LaunchBrowser(const std::string& url) = 0;
    void BrowserFailed(const std::string& url) {
        ShowMessage("Не удалось открыть адрес в браузере. Его можно скопировать отсюда:\n" + PrintableText(url, 2000));
    }
};

}  // namespace platform
