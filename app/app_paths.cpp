#include "app/app_paths.h"

#include <filesystem>

#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr const char* kSeparators = "\\/";
// A narrow path would be read in the system's code page, not as UTF-8.
fs::path NativePath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
#else
constexpr char kSeparator = '/';
constexpr const char* kSeparators = "/";
fs::path NativePath(const std::string& path) { return fs::path(path); }
#endif

std::string WithSeparator(std::string s) {
    if (s.empty() || s.back() != kSeparator) s += kSeparator;
    return s;
}

// The executable's name without its last extension (a leading dot stays).
std::string Stem(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 || name == ".." ? name : name.substr(0, dot);
}

}  // namespace

std::string FileNameOf(const std::string& Path) {
    const std::size_t slash = Path.find_last_of(kSeparators);
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

void CreateAppFolders(const AppPaths& paths) {
    std::error_code ec;
    fs::create_directories(NativePath(paths.AppDir), ec);
    // One level beside the program; under the user's pictures folder, which
    // a fresh account may not have yet, the whole path.
    fs::create_directories(NativePath(paths.ScrShotDir), ec);
}

std::string CurrentExePath() { return platform::CurrentExePath(); }

AppPaths ResolveAppPaths(const std::string& exePath) {
    AppPaths paths;
    paths.ExePath = exePath;
    const std::size_t slash = exePath.find_last_of(kSeparators);
    // The root folder keeps its separator ("/vornika").
    const std::string dir = slash == std::string::npos ? std::string() : exePath.substr(0, slash == 0 ? 1 : slash);
    const std::string iniName = Stem(FileNameOf(exePath)) + ".ini";

    if (!dir.empty() && platform::CanWriteIn(WithSeparator(dir))) {
        paths.AppDir = WithSeparator(dir);
        paths.IniPath = paths.AppDir + iniName;
        paths.ScrShotDir = paths.AppDir + "ScreenShots" + kSeparator;
        paths.ResDir = paths.AppDir + "Res" + kSeparator;
        return paths;
    }
    const platform::UserFolders user = platform::PerUserFolders();
    paths.AppDir = WithSeparator(user.Settings);
    paths.IniPath = paths.AppDir + iniName;
    paths.ResDir = paths.AppDir + "Res" + kSeparator;
    paths.ScrShotDir = WithSeparator(user.Screenshots);
    return paths;
}
