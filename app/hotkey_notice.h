#pragma once
// What the user is told once at start when Print Screen keys could not be
// grabbed (another program holds them, or the desktop lets no program grab
// keys): which keys, and which command to bind to each in the desktop's own
// keyboard settings instead.
#include <string>

namespace app {

struct TRefusedHotkeys {
    bool Screen = false;  // Print Screen
    bool Window = false;  // Alt+Print Screen
    bool Region = false;  // Ctrl+Print Screen
    bool Any() const { return Screen || Window || Region; }
};

// One line for stderr (without its line break); empty when nothing was
// refused. Program: how a key binding starts this program ("vornika").
std::string RefusedHotkeysLine(const TRefusedHotkeys& Refused, const std::string& Program);
// The tray balloon's text, in the language of the program's windows.
std::string RefusedHotkeysBalloon(const TRefusedHotkeys& Refused, const std::string& Program);

}  // namespace app
