#pragma once
// The X resource database the desktop publishes on the root window
// (RESOURCE_MANAGER, as xrdb loads it): the screen density it names.
#include <string_view>

namespace platform::x11 {

// Xft.dpi / 96 from the database text ("name:\tvalue" lines); 1 when the
// entry is missing or its value is not a positive number.
double ScaleFromResources(std::string_view resources);

// The same, read from the root window of the running X server; 1 without X.
double ScreenScaleFromResources();

}  // namespace platform::x11
