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

std::string Joined(const TRefusedHotkeys& r, const std::string& program, const char* arrow, const char* separator) {
    std::string text;
    for (const TBinding& b : Bindings(r)) {
        if (!text.empty()) text += separator;
        text += std::string(b.Keys) + arrow + program + " capture " + b.Area;
    }
    return text;
}

}  // namespace

std::string RefusedHotkeysLine(const TRefusedHotkeys& Refused, const std::string& Program) {
    if (!Refused.Any()) return {};
    return "Vornika: another program holds the Print Screen keys; bind them in your desktop's keyboard settings: " +
           Joined(Refused, Program, " to \"", "\", ") + "\"";
}

std::string RefusedHotkeysBalloon(const TRefusedHotkeys& Refused, const std::string& Program) {
    if (!Refused.Any()) return {};
    return "Клавиши Print Screen заняты другой программой. Назначьте их в настройках клавиатуры:\n" +
           Joined(Refused, Program, " — ", "\n");
}

}  // namespace app
