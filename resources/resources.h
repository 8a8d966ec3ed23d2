#pragma once
// Pictures built into the executable (skin, tray menu, tray icon, cursor).
#include <cstdint>
#include <span>
#include <string_view>

// The bytes of the built-in resource with that name (matched without letter
// case), or an empty span when there is none.
std::span<const uint8_t> FindResource(std::string_view name);
