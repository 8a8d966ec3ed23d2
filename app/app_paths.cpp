#include "app/app_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string WithSlash(const fs::path& p) {
    std::string s = p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// The user's pictures folder from user-dirs.dirs, else ~/Pictures.
fs::path PicturesDir(const std::string& home, const std::string& configHome) {
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return fs::path(home) / "Pictures";
}

}  // namespace

void CreateAppFolders(const AppPaths& paths) {
    std::error_code ec;
    fs::create_directories(paths.AppDir, ec);
    // One level beside the program; under the user's pictures folder, which
    // a fresh account may not have yet, the whole path.
    fs::create_directories(paths.ScrShotDir, ec);
}

std::string CurrentExePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

AppPaths ResolveAppPaths(const std::string& exePath) {
    AppPaths paths;
    paths.ExePath = exePath;
    const fs::path exe(exePath);
    const fs::path dir = exe.parent_path();
    const std::string iniName = exe.stem().string() + ".ini";

    if (access(dir.c_str(), W_OK) == 0) {
        paths.AppDir = WithSlash(dir);
        paths.IniPath = paths.AppDir + iniName;
        paths.ScrShotDir = paths.AppDir + "ScreenShots/";
        paths.ResDir = paths.AppDir + "Res/";
        return paths;
    }
    const std::string home = EnvOr("HOME", "/tmp");
    const std::string configHome = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    paths.AppDir = WithSlash(fs::path(configHome) / "vornika");
    paths.IniPath = paths.AppDir + iniName;
    paths.ResDir = paths.AppDir + "Res/";
    paths.ScrShotDir = WithSlash(PicturesDir(home, configHome) / "Vornika");
    return paths;
}
