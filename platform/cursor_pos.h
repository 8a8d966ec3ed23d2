#pragma once
// The pointer's position in screen coordinates.
#include <cstdint>

namespace platform {

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

ScreenPoint GetCursorPos();
// Moves the pointer (tests and automation).
void SetCursorPos(int32_t x, int32_t y);

}  // namespace platform
