#pragma once
// Small text helpers shared by every subsystem. Texts are UTF-8.
#include <string>
#include <string_view>
#include <vector>

// Splits at CR LF, LF or CR. A break at the very end adds no empty line;
// an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Joins with CR LF between the lines and none after the last.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

// ASCII letters only; other bytes (UTF-8 sequences included) stay as they are.
std::string LowerAscii(std::string_view text);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Removes leading and trailing blanks and control characters (bytes <= 0x20).
std::string TrimBlanks(std::string_view text);
