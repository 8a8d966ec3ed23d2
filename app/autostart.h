#pragma once
// The autostart entry that starts the program hidden when the user logs in,
// kept in line with [Auto] AutoStart.
#include <string>

#include "platform/autostart.h"
#ifndef _WIN32
#include "platform/xdg_autostart.h"
#endif

class TSettings;

// "vornika" and "VORNIKA.bin" give "Vornika": the file name up to its first
// dot, first letter upper-case, every later letter lower-case.
std::string AppTitleFromExePath(const std::string& ExePath);

#ifndef _WIN32
using platform::AutoStartEntryPath;
using platform::AutoStartExecLine;
#endif
// How a shell or a desktop's key binding starts this executable: on Linux its
// bare name when a search of $PATH finds this executable first, else its path
// (in double quotes when it holds a blank).
using platform::ProgramCommand;

// AutoStart on and no entry: the entry is written. An existing entry is left
// as it is, whatever it holds. AutoStart off: an existing entry is removed.
// Failures are ignored; the setting stays as it is.
void UpdateAutoStart(TSettings& Settings, const std::string& ExePath);
