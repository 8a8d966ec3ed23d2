#include "app/setting_keys.h"
#include "app/autostart.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

#include "common/file_io.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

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

std::string AppTitleFromExePath(const std::string& ExePath) {
    std::string name = fs::path(ExePath).filename().string();
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 0; i < name.size(); ++i) {
        char& c = name[i];
        if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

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

void UpdateAutoStart(TSettings& Settings, const std::string& ExePath) {
    const bool wanted = Settings.ReadSettingsItemBool(keys::Auto::AutoStart);
    const std::string title = AppTitleFromExePath(ExePath);
    if (title.empty()) return;
    const std::string entry = AutoStartEntryPath(title);
    if (entry.empty()) return;

    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(entry, ec));
    if (wanted && !exists) {
        fs::create_directories(fs::path(entry).parent_path(), ec);
        const std::string content = "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=" + EscapeDesktopString(title) + "\n"
                                    "Exec=" + AutoStartExecLine(ExePath) + "\n"
                                    "Terminal=false\n";
        ReplaceFileAtomically(entry, content, 0644);
    } else if (!wanted && exists) {
        fs::remove(entry, ec);
    }
}
