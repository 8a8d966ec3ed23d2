#pragma once
// A desktop for unit tests of the controller: it records what the program
// opens, copies and says, and answers questions and dialogs as told.
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace testsupport {

class RecordingDesktop final : public platform::IDesktop {
public:
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    std::string ClipboardText() override { return clipboard; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answerYes;
    }
    std::vector<std::string> ChooseOpenFiles(const std::vector<platform::FileFilter>&) override { return filesToOpen; }
    std::optional<platform::SaveChoice> ChooseSaveFile(const std::vector<platform::FileFilter>&, int filterIndex,
                                                       const std::string&, const std::string& proposedName) override {
        saveDialogs.push_back({proposedName, filterIndex});
        return saveChoice;
    }

    std::vector<std::string> opened;  // addresses handed to the browser
    std::string clipboard;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answerYes = true;
    std::vector<std::string> filesToOpen;
    std::vector<platform::SaveChoice> saveDialogs;  // what each save dialog proposed
    std::optional<platform::SaveChoice> saveChoice;

protected:
    void LaunchBrowser(const std::string& url) override { opened.push_back(url); }
};

}  // namespace testsupport
