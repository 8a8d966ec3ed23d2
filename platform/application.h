#pragma once
// The desktop application object and its event loop.
#include <functional>
#include <memory>

namespace platform {

class Application {
public:
    // Creates the toolkit's application (Qt on xcb). Tray programs keep
    // running when their last window closes. Without a display: only the
    // event loop, for work that shows nothing (a command that uploads files).
    enum class Kind { Desktop, NoDisplay };
    Application(int& argc, char** argv, Kind kind = Kind::Desktop);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    int Run();
    void Quit(int code = 0);
    // Heard on the UI thread when SIGTERM or SIGINT arrives.
    std::function<void()> OnTerminateRequest;
    // Heard on the UI thread when the Windows session ends (log-off,
    // shut-down): the system may end the process as soon as it returns, so
    // what is to be kept is written before. Unset, OnTerminateRequest is
    // heard instead. (A Linux session's end comes as SIGTERM.)
    std::function<void()> OnSessionEnd;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Hands the free pages of the heap back to the system: after a program at
// rest has freed much in small pieces, which the heap would otherwise keep.
void ReturnFreeMemory();

}  // namespace platform
