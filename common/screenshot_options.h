#pragma once
#include <cstdint>

// A set of screenshot options held in one byte. The empty set asks for a
// region chosen on the overlay.
enum TScrShotOption : uint8_t { ssoEntireScr = 1u << 0, ssoActiveWindow = 1u << 1 };
using TScrShotOptions = uint8_t;
