#pragma once
// The UTF-16 of the Windows API (Windows build only): the program is UTF-8
// inside and converts where it calls a W function. Bytes that are not UTF-8
// become U+FFFD rather than failing the call.
#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
