#pragma once
// The XDG autostart entry of the Linux desktops, in detail.
#include <string>

namespace platform {

// $XDG_CONFIG_HOME/autostart/<Title>.desktop; ~/.config when the variable is
// unset, empty or not an absolute path. Empty when no folder can be found.
std::string AutoStartEntryPath(const std::string& Title);

// The Exec value for the executable, followed by " /hide": its bare file name
// when a search of $PATH for that name finds this executable first (an
// installed program), else its path quoted and escaped so that no character
// in it can split it or reach a shell.
std::string AutoStartExecLine(const std::string& ExePath);

}  // namespace platform
