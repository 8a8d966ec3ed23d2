#pragma once
// Where the running program lies, and the user's own folders that take its
// files when the program's folder is not writable (a system-wide install).
// Paths are UTF-8.
#include <string>

namespace platform {

// Absolute path of the running executable; empty when it cannot be found.
std::string CurrentExePath();

// True when this user may create files in Folder.
bool CanWriteIn(const std::string& Folder);

struct UserFolders {
    std::string Settings;     // the INI file and Res/
    std::string Screenshots;  // the screenshot folder
};
// The per-user folders of this program (no trailing separator).
UserFolders PerUserFolders();

}  // namespace platform
