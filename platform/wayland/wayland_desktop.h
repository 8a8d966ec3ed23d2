#pragma once
// The desktop services of a Wayland session: Qt's (through XWayland) for the
// browser, dialogs and message boxes; the Wayland clipboard through
// wl-clipboard, because XWayland hands an X client's clipboard to Wayland
// programs only while one of that client's windows has the keyboard focus
// (the popups never take it), and an X selection dies with the program.
#include <memory>

#include "platform/desktop.h"

namespace platform::wayland {

class WaylandDesktop final : public IDesktop {
public:
    // Falls back to qt's clipboard where wl-copy / wl-paste are missing.
    explicit WaylandDesktop(std::unique_ptr<IDesktop> qt);

    void SetClipboardText(const std::string& text) override;
    std::string ClipboardText() override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    std::vector<std::string> ChooseOpenFiles(const std::vector<FileFilter>& filters) override;
    std::optional<SaveChoice> ChooseSaveFile(const std::vector<FileFilter>& filters, int filterIndex,
                                             const std::string& defaultSuffix,
                                             const std::string& proposedName) override;

    // True when the last text went to XWayland's clipboard, which this
    // process then has to serve; wl-copy's text lives in its own process.
    bool ClipboardHeldHere() const { return FHeldHere; }

protected:
    // The address has passed the rule already; Qt's desktop opens it (and
    // says so when it cannot).
    void LaunchBrowser(const std::string& url) override;

private:
    std::unique_ptr<IDesktop> FQt;
    bool FHeldHere = false;
};

}  // namespace platform::wayland
