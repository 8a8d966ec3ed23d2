// A Windows program has nothing to split off for: the clipboard keeps its
// text after the process ends, and a GUI program holds no terminal. The work
// runs in the foreground and the caller gets its status when it ends.
#include "platform/background.h"

namespace platform {

std::unique_ptr<IForegroundRelease> ContinueInBackground() { return nullptr; }

}  // namespace platform
