#include "app/tray_menu.h"

const std::vector<TTrayMenuEntry>& TrayMenuEntries() {
    // The first letter of N1's caption is the Latin capital C, not its
    // Cyrillic look-alike: captions are the program's exact texts, and
    // whoever finds the entry by its text needs these very bytes.
    static const std::vector<TTrayMenuEntry> entries = {
        {"N1", "Cкриншот области", "select2", TTrayCommand::RegionShot},
        {"N4", "Скриншот всего экрана", "fscreen2", TTrayCommand::ScreenShot},
        {"N8", "-", "", TTrayCommand::None},
        {"N7", "Загруженные изображения", "images", TTrayCommand::UploadedPictures},
        {"N6", "-", "", TTrayCommand::None},
        {"N5", "Настройки", "setting", TTrayCommand::Settings},
        {"N2", "-", "", TTrayCommand::None},
        {"N10", "О программе", "information", TTrayCommand::About},
        {"N9", "-", "", TTrayCommand::None},
        {"N3", "Выход", "exit", TTrayCommand::Exit},
    };
    return entries;
}
