#pragma once
// What this Wayland desktop lacks, told to the user: a line on stderr each
// run, and on the first run that meets a given lack, a message box with what
// to do instead (bind the keys to the command line).
#include <memory>
#include <string>

class QMessageBox;

namespace platform::wayland {

class WaylandNotices {
public:
    WaylandNotices();
    ~WaylandNotices();
    WaylandNotices(const WaylandNotices&) = delete;
    WaylandNotices& operator=(const WaylandNotices&) = delete;

    // The tray found no StatusNotifierItem watcher.
    void NoTray();
    // The global-shortcuts portal answered: true when it bound the keys.
    void ShortcutsSettled(bool bound);
    // Alt+Print found no compositor to ask for the focused window.
    void NoActiveWindowSource();

private:
    void ShowBoxOnce(const std::string& text);

    bool FNoTray = false;
    bool FToldActiveWindow = false;
    std::unique_ptr<QMessageBox> FBox;
};

// How the user starts this program from a key binding: the bare name when
// the PATH search finds this very executable, else its full path.
std::string CommandName();

// The text of the message box for what is missing; empty when nothing is.
std::string LacksText(bool noShortcuts, bool noTray, const std::string& command);

}  // namespace platform::wayland
