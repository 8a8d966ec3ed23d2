#pragma once
// The UTF-16 text that the clipboard and drag and drop hand over in global
// memory, as UTF-8: up to its first NUL, never past the block.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace platform::win32 {

std::string GlobalWideText(HGLOBAL global);

}  // namespace platform::win32
