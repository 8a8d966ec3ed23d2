#include "app/hotkey_notice.h"

#include <vector>

namespace app {
namespace {

struct TBinding {
    const char* Keys;
    const char* Area;
};

std::vector<TBinding> Bindings(const TRefusedHotkeys& r) {
    std::vector<TBinding> b;
    if (r.Screen) b.push_back({"Print", "screen"});
    if (r.Window) b.push_back({"Alt+Print", "window"});
    if (r.Region) b.push_back({"Ctrl+Print", "region"});
    return b;
}

// Each refused key, the arrow, then the command: command + "capture <area>".
std::string Joined(const TRefusedHotkeys& r, const std::string& command, const char* arrow, const char* separator) {
    std::string text;
    for (const TBinding& b : Bindings(r)) {
        if (!text.empty()) text += separator;
        text += std::string(b.Keys) + arrow + command + "capture " + b.Area;
    }
    return text;
}

}  // namespace

std::string RefusedHotkeysLine(const TRefusedHotkeys& Refused, const std::string& Program, TKeyBindingPlace Place) {
    if (!Refused.Any()) return {};
    if (Place == TKeyBindingPlace::WindowsShortcut)
        return "Vornika: another program holds the Print Screen keys; close it and start Vornika again, or make a "
               "shortcut for each command and give it a key in the shortcut's properties (\"Shortcut key\"): " +
               Joined(Refused, Program + " ", ": ", "; ");
    return "Vornika: another program holds the Print Screen keys; bind them in your desktop's keyboard settings: " +
           Joined(Refused, Program + " ", " to \"", "\", ") + "\"";
}

std::string RefusedHotkeysBalloon(const TRefusedHotkeys& Refused, const std::string& Program, TKeyBindingPlace Place) {
    if (!Refused.Any()) return {};
    if (Place == TKeyBindingPlace::WindowsShortcut)
        return "Клавиши Print Screen заняты другой программой. Закройте её и перезапустите Vornika или создайте ярлык "
               "Vornika с командой в поле «Объект» и клавишами в поле «Быстрый вызов»:\n" +
               Joined(Refused, "", " — ", "\n");
    return "Клавиши Print Screen заняты другой программой. Назначьте их в настройках клавиатуры:\n" +
           Joined(Refused, Program + " ", " — ", "\n");
}

}  // namespace app
