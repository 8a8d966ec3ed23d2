#pragma once
// The tray icon's menu, top to bottom.
#include <string>
#include <vector>

enum class TTrayCommand { None, RegionShot, ScreenShot, UploadedPictures, Settings, About, Exit };

struct TTrayMenuEntry {
    std::string Name;     // N1, N4, ...
    std::string Caption;  // "-" is a separator
    std::string Image;    // built-in picture
    TTrayCommand Command = TTrayCommand::None;
};

const std::vector<TTrayMenuEntry>& TrayMenuEntries();
