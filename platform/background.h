#pragma once
// A command that must outlive its answer: its caller (a script, a key
// binding) gets the status and goes on, while the work stays on in the
// background, as the owner of the clipboard's text on X11 must.
#include <memory>

namespace platform {

class IForegroundRelease {
public:
    virtual ~IForegroundRelease() = default;
    // The caller gets Status now. This process goes on detached: no
    // terminal, and its stdout and stderr lead nowhere.
    virtual void Release(int Status) = 0;
};

// Splits the process; call it before any thread or display connection
// exists. Returns in the process that goes on with the work; the process the
// caller waits for stays here until Release and ends with that status (or
// with the work's own status if it ends first). Nothing when the split
// failed: the work then simply runs in the foreground.
std::unique_ptr<IForegroundRelease> ContinueInBackground();

}  // namespace platform
