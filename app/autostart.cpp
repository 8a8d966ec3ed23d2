#include "app/autostart.h"

#include "app/app_paths.h"
#include "app/setting_keys.h"
#include "settings/settings.h"

std::string AppTitleFromExePath(const std::string& ExePath) {
    std::string name = FileNameOf(ExePath);
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 0; i < name.size(); ++i) {
        char& c = name[i];
        if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

void UpdateAutoStart(TSettings& Settings, const std::string& ExePath) {
    const bool wanted = Settings.ReadSettingsItemBool(keys::Auto::AutoStart);
    const std::string title = AppTitleFromExePath(ExePath);
    if (title.empty()) return;
    const std::unique_ptr<platform::IAutoStartEntry> entry = platform::AutoStartEntry(title, ExePath);
    if (!entry) return;
    const bool exists = entry->Exists();
    if (wanted && !exists)
        entry->Create();
    else if (!wanted && exists)
        entry->Remove();
}
