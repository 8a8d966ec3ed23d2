#pragma once
// The program is UTF-8 inside; the Windows API takes UTF-16 (the W
// functions). Bytes that are not UTF-8 become U+FFFD, never a cut string.
#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace platform::win32
