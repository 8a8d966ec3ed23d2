// The per-user folders of the Linux desktops: the XDG config folder and the
// user's pictures folder.
#include "platform/user_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace platform {
namespace {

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

std::string CurrentExePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

bool CanWriteIn(const std::string& Folder) { return access(Folder.c_str(), W_OK) == 0; }

UserFolders PerUserFolders() {
    const std::string home = EnvOr("HOME", "/tmp");
    const std::string configHome = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    return {(fs::path(configHome) / "vornika").string(), (PicturesDir(home, configHome) / "Vornika").string()};
}

}  // namespace platform
