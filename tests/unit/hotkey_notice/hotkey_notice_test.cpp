// What the user reads when Print Screen keys are held by another program:
// on Linux which command to bind in the desktop's keyboard settings, on
// Windows to close that program or give a shortcut of the command a key.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/hotkey_notice.h"

namespace {

using app::RefusedHotkeysBalloon;
using app::RefusedHotkeysLine;
using app::TKeyBindingPlace;
using app::TRefusedHotkeys;

constexpr TRefusedHotkeys kAll{true, true, true};

TEST(RefusedHotkeysNotice, SaysNothingWhenEveryKeyIsFree) {
    for (TKeyBindingPlace place : {TKeyBindingPlace::DesktopSettings, TKeyBindingPlace::WindowsShortcut}) {
        EXPECT_EQ(RefusedHotkeysLine({}, "vornika", place), "");
        EXPECT_EQ(RefusedHotkeysBalloon({}, "vornika", place), "");
    }
}

TEST(RefusedHotkeysNotice, NamesEachRefusedKeyWithItsCommandInTheWordsOfTheSystem) {
    struct Case {
        const char* name;
        TKeyBindingPlace place;
        TRefusedHotkeys refused;
        const char* program;
        const char* line;
        const char* balloon;
    };
    const Case cases[] = {
        {"Linux, Print alone", TKeyBindingPlace::DesktopSettings, {true, false, false}, "/usr/bin/vornika",
         "Vornika: another program holds the Print Screen keys; bind them in your desktop's keyboard settings: "
         "Print to \"/usr/bin/vornika capture screen\"",
         "Клавиши Print Screen заняты другой программой. Назначьте их в настройках клавиатуры:\n"
         "Print — /usr/bin/vornika capture screen"},
        {"Linux, all three in the order of the keys", TKeyBindingPlace::DesktopSettings, kAll, "vornika",
         "Vornika: another program holds the Print Screen keys; bind them in your desktop's keyboard settings: "
         "Print to \"vornika capture screen\", Alt+Print to \"vornika capture window\", "
         "Ctrl+Print to \"vornika capture region\"",
         "Клавиши Print Screen заняты другой программой. Назначьте их в настройках клавиатуры:\n"
         "Print — vornika capture screen\nAlt+Print — vornika capture window\nCtrl+Print — vornika capture region"},
        // The path comes quoted when it holds a blank, ready for a shortcut's
        // "Target"; the balloon names only the command to add to it.
        {"Windows, Alt+Print and Ctrl+Print", TKeyBindingPlace::WindowsShortcut, {false, true, true},
         "\"C:\\Program Files\\Vornika\\vornika.exe\"",
         "Vornika: another program holds the Print Screen keys; close it and start Vornika again, or make a shortcut "
         "for each command and give it a key in the shortcut's properties (\"Shortcut key\"): "
         "Alt+Print: \"C:\\Program Files\\Vornika\\vornika.exe\" capture window; "
         "Ctrl+Print: \"C:\\Program Files\\Vornika\\vornika.exe\" capture region",
         "Клавиши Print Screen заняты другой программой. Закройте её и перезапустите Vornika или создайте ярлык "
         "Vornika с командой в поле «Объект» и клавишами в поле «Быстрый вызов»:\n"
         "Alt+Print — capture window\nCtrl+Print — capture region"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusedHotkeysLine(c.refused, c.program, c.place), c.line);
        EXPECT_EQ(RefusedHotkeysBalloon(c.refused, c.program, c.place), c.balloon);
    }
}

// A tray balloon holds 255 UTF-16 units on Windows: a longer text would be
// cut. However long the program's path, the whole text fits.
TEST(RefusedHotkeysNotice, WindowsBalloonFitsTheTrayWhateverThePath) {
    const std::string path = "\"C:\\" + std::string(200, 'x') + "\\vornika.exe\"";
    const std::string text = RefusedHotkeysBalloon(kAll, path, TKeyBindingPlace::WindowsShortcut);
    // Every character of it is in the Basic Multilingual Plane: one UTF-16
    // unit per UTF-8 sequence, counted by its lead bytes.
    const auto units = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(units, 255) << text;
    EXPECT_NE(text.find("Ctrl+Print — capture region"), std::string::npos) << text;
}

}  // namespace
