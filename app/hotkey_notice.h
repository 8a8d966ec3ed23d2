#pragma once
// What the user is told once at start when Print Screen keys could not be
// grabbed (another program holds them, or the desktop lets no program grab
// keys): which keys, and how to start the same captures another way — on a
// Linux desktop a command bound in its keyboard settings, on Windows a
// shortcut given a key in its properties.
#include <string>

namespace app {

struct TRefusedHotkeys {
    bool Screen = false;  // Print Screen
    bool Window = false;  // Alt+Print Screen
    bool Region = false;  // Ctrl+Print Screen
    bool Any() const { return Screen || Window || Region; }
};

// Where this system lets the user bind a key to a command.
enum class TKeyBindingPlace {
    DesktopSettings,  // the keyboard settings of a Linux desktop
    WindowsShortcut,  // a shortcut's "Shortcut key" on Windows
};
#ifdef _WIN32
inline constexpr TKeyBindingPlace kThisSystemsKeyBindings = TKeyBindingPlace::WindowsShortcut;
#else
inline constexpr TKeyBindingPlace kThisSystemsKeyBindings = TKeyBindingPlace::DesktopSettings;
#endif

// One line for stderr (without its line break); empty when nothing was
// refused. Program: how a key binding starts this program ("vornika", or
// vornika.exe's path, quoted when it holds a blank).
std::string RefusedHotkeysLine(const TRefusedHotkeys& Refused, const std::string& Program,
                               TKeyBindingPlace Place = kThisSystemsKeyBindings);
// The tray balloon's text, in the language of the program's windows. On
// Windows it names no path: the balloon holds at most 255 characters.
std::string RefusedHotkeysBalloon(const TRefusedHotkeys& Refused, const std::string& Program,
                                  TKeyBindingPlace Place = kThisSystemsKeyBindings);

}  // namespace app
