#pragma once
// A private headless sway for end-to-end tests, with XWayland, its own
// session bus and, as asked, the desktop services around it: pipewire with
// xdg-desktop-portal (wlr backend for screenshots), the stand-in
// global-shortcuts backend and the stand-in StatusNotifierWatcher. Runs as
// the test's user (see session_user.h); tools are run inside the session.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/image.h"
#include "tests/support/process.h"

namespace testsupport {

struct CommandResult {
    int status = -1;  // exit status, -1 when it did not end in time
    std::string out;  // standard output
};

class WaylandSession {
public:
    struct Options {
        int width = 800;
        int height = 600;
        std::string background;         // a PNG of the output's size shown as the desktop; empty: a plain colour
        std::vector<std::string> config;  // more sway configuration lines (bindsym, for_window)
        bool portal = false;            // xdg-desktop-portal with the wlr backend and pipewire
        bool shortcuts = false;         // the stand-in global-shortcuts backend behind the portal
        bool watcher = false;           // the stand-in StatusNotifierWatcher
    };
    explicit WaylandSession(const Options& options);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Empty when everything asked for came up; else what did not.
    const std::string& error() const { return FError; }
    // The variables a program of this session gets.
    std::map<std::string, std::string> Env() const;

    // Starts a program in the session; it ends with the returned object.
    Process Spawn(const std::vector<std::string>& argv) const;
    // Runs a command in the session and waits (10 s at most).
    CommandResult Run(const std::vector<std::string>& argv) const;
    // The output as grim copies it; nothing when grim failed.
    std::optional<Image> Grim() const;
    // Keys through a virtual keyboard (wtype arguments, e.g. {"-M", "ctrl", "-k", "Print"}).
    bool Type(const std::vector<std::string>& wtypeArgs) const;
    // XTest input on XWayland (xdotool arguments).
    bool XInput(const std::vector<std::string>& xdotoolArgs) const;
    // What the program put on the Wayland clipboard.
    std::string Clipboard() const;
    // Lines of a stand-in service's log ("shortcuts" or "watcher").
    std::vector<std::string> Log(const std::string& service) const;

    const std::string& dir() const { return FDir; }

private:
    bool StartBus();
    bool StartPortal(bool shortcuts);
    bool StartStandin(const std::string& service);
    bool WaitForName(const std::string& name) const;
    void Fail(const std::string& what);

    std::string FDir, FRuntime, FBus;
    std::map<std::string, std::string> FSwayEnv;  // WAYLAND_DISPLAY, DISPLAY, SWAYSOCK
    std::string FError;
    std::vector<Process> FProcesses;  // sway first; stopped in reverse
};

// The stand-in program's path (a command for bindsym lines).
std::string StandinProgram();

}  // namespace testsupport
