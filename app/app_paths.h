#pragma once
// Where the program keeps its files. The program is portable: the INI file,
// ScreenShots/ and Res/ lie beside the executable. When that folder is not
// writable (a system-wide install) they go to the user's own folders instead
// (XDG config and pictures on Linux, %APPDATA% and Pictures on Windows).
// Folders end with the system's separator ('/', or '\\' on Windows).
#include <string>

struct AppPaths {
    std::string ExePath;     // absolute path of the running executable
    std::string AppDir;      // folder of the program's files, with a trailing separator
    std::string IniPath;     // the INI file: the executable's name + ".ini"
    std::string ScrShotDir;  // folder of the screenshot file, with a trailing separator
    std::string ResDir;      // optional skin pictures, with a trailing separator
};

AppPaths ResolveAppPaths(const std::string& exePath);

// Creates the program's folder and its screenshot folder when missing;
// failures show later, when a file is written there.
void CreateAppFolders(const AppPaths& paths);

// Absolute path of the running executable.
std::string CurrentExePath();

// The last part of a path (after the last '/', or '\\' on Windows).
std::string FileNameOf(const std::string& Path);
