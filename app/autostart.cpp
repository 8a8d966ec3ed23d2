#include "app/autostart.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "settings/atomic_file.h"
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

void UpdateAutoStart(TSettings& Settings, const std::string& ExePath) {
    const bool wanted = Settings.ReadSettingsItemBool("Auto", "AutoStart", true);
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
