#pragma once
// Where the program keeps its files. The program is portable: the INI file,
// ScreenShots/ and Res/ lie beside the executable. When that folder is not
// writable (a system-wide install) they go to the user's XDG folders instead.
#include <string>

struct AppPaths {
    std::string ExePath;     // absolute path of the running executable
    std::string AppDir;      // folder of the program's files, with a trailing '/'
    std::string IniPath;     // the INI file: the executable's name + ".ini"
    std::string ScrShotDir;  // folder of the screenshot file, with a trailing '/'
    std::string ResDir;      // optional skin pictures, with a trailing '/'
};

// env lookup is injectable for tests; the default reads the process environment.
AppPaths ResolveAppPaths(const std::string& exePath);

// Creates the program's folder and its screenshot folder when missing;
// failures show later, when a file is written there.
void CreateAppFolders(const AppPaths& paths);

// Absolute path of the running executable.
std::string CurrentExePath();
