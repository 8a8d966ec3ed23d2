// The autostart entry of the Linux desktops: a desktop entry file in the
// user's XDG autostart folder.
#include "platform/autostart.h"
#include "platform/xdg_autostart.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

#include "common/file_io.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

// Escapes of a desktop entry's string values; applied to the whole line after
// the quoting of the Exec argument.
std::string EscapeDesktopString(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// A name that stays one argument without quoting and holds no field code.
bool IsPlainCommandName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == '+';
        if (!ok) return false;
    }
    return true;
}

// True when a PATH search for the executable's file name, as the session does
// it when it runs the entry, ends at this very executable. Relative PATH
// entries are not searched: the session starts the entry in another folder.
bool FoundFirstInPath(const fs::path& exe) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string name = exe.filename().string();
    std::string_view rest(path);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = std::string(dir) + "/" + name;
            struct stat st{};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                std::error_code ec;
                return fs::equivalent(candidate, exe, ec);
            }
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

std::string AutoStartEntryPath(const std::string& Title) {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return {};
        config = home + "/.config";
    }
    return config + "/autostart/" + Title + ".desktop";
}

std::string AutoStartExecLine(const std::string& ExePath) {
    std::error_code ec;
    fs::path absolute = fs::absolute(ExePath, ec);
    const std::string path = ec ? ExePath : absolute.string();
    // Installed in the PATH (a packaged program): the bare name, which stays
    // right when the package is upgraded or moved between /usr/bin and /bin.
    const std::string name = fs::path(path).filename().string();
    if (IsPlainCommandName(name) && FoundFirstInPath(path)) return name + " /hide";
    // Quoted argument: the path can hold blanks, quotes, "$" or "`" and still
    // stays one argument that no shell ever expands; "%" would start a field code.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return EscapeDesktopString(quoted + " /hide");
}

std::string ProgramCommand(const std::string& ExePath) {
    const std::string name = fs::path(ExePath).filename().string();
    if (IsPlainCommandName(name) && FoundFirstInPath(ExePath)) return name;
    return ExePath.find(' ') == std::string::npos ? ExePath : "\"" + ExePath + "\"";
}

namespace {

class XdgAutoStartEntry final : public IAutoStartEntry {
public:
    XdgAutoStartEntry(std::string title, std::string exePath, std::string path)
        : FTitle(std::move(title)), FExePath(std::move(exePath)), FPath(std::move(path)) {}

    bool Exists() override {
        std::error_code ec;
        return fs::exists(fs::symlink_status(FPath, ec));
    }

    void Create() override {
        std::error_code ec;
        fs::create_directories(fs::path(FPath).parent_path(), ec);
        const std::string content = "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=" + EscapeDesktopString(FTitle) + "\n"
                                    "Exec=" + AutoStartExecLine(FExePath) + "\n"
                                    "Terminal=false\n";
        ReplaceFileAtomically(FPath, content, 0644);
    }

    void Remove() override {
        std::error_code ec;
        fs::remove(FPath, ec);
    }

private:
    std::string FTitle;
    std::string FExePath;
    std::string FPath;
};

}  // namespace

std::unique_ptr<IAutoStartEntry> AutoStartEntry(const std::string& Title, const std::string& ExePath) {
    std::string path = AutoStartEntryPath(Title);
    if (path.empty()) return nullptr;
    return std::make_unique<XdgAutoStartEntry>(Title, ExePath, std::move(path));
}

}  // namespace platform
