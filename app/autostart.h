#pragma once
// The autostart entry: an XDG autostart file that starts the program hidden
// when the user logs in, kept in line with [Auto] AutoStart.
#include <string>

class TSettings;

// "vornika" and "VORNIKA.bin" give "Vornika": the file name up to its first
// dot, first letter upper-case, every later letter lower-case.
std::string AppTitleFromExePath(const std::string& ExePath);

// $XDG_CONFIG_HOME/autostart/<Title>.desktop; ~/.config when the variable is
// unset, empty or not an absolute path. Empty when no folder can be found.
std::string AutoStartEntryPath(const std::string& Title);

// The Exec value for the executable, followed by " /hide": its bare file name
// when a search of $PATH for that name finds this executable first (an
// installed program), else its path quoted and escaped so that no character
// in it can split it or reach a shell.
std::string AutoStartExecLine(const std::string& ExePath);

// How a shell or a desktop's key binding starts this executable: its bare
// name when a search of $PATH finds this executable first, else its path
// (in double quotes when it holds a blank).
std::string ProgramCommand(const std::string& ExePath);

// AutoStart on and no entry: the entry is written. An existing entry is left
// as it is, whatever it holds. AutoStart off: an existing entry is removed.
// Failures are ignored; the setting stays as it is.
void UpdateAutoStart(TSettings& Settings, const std::string& ExePath);
