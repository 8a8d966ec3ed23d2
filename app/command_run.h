#pragma once
// Carrying out "vornika capture" and "vornika upload": through the running
// copy when one runs for this user and display, else by the command itself.
#include "app/command_line.h"

namespace app {

// The name of the single-instance lock and channel.
inline constexpr const char* kSingleInstanceName = "VRmqvRWxToK8URPlOxBh";

// How long a command that put a link on the clipboard keeps it there when no
// clipboard manager takes it and nobody replaces it.
inline constexpr int kKeepClipboardSeconds = 3600;

// The command's exit status.
int RunCommand(int& argc, char** argv, const TCommandLine& Command);

// The command alone, without a running copy: no tray icon and no window
// besides the region overlay. Upload commands without --copy need no display.
int RunCommandAlone(int& argc, char** argv, const TCommandLine& Command);

}  // namespace app
