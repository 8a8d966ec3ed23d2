#pragma once
// Text encoders for form values and share addresses, and two small choosers.
#include <cstdint>
#include <string>
#include <string_view>

// The program keeps every text as UTF-8 already, so the UTF-8 bytes of a
// text are the text itself: for valid UTF-8 this returns its input. It stays
// a named step so that each place that must send UTF-8 on the wire says so.
// Bytes that are not valid UTF-8 (a text that came from outside) are
// replaced by U+FFFD so the result is always valid UTF-8; characters outside
// the Basic Multilingual Plane stay one four-byte sequence.
std::string Utf8Bytes(std::string_view Text);

// Percent-encodes each byte: "-", ".", "0"-"9", "A"-"Z", "_", "a"-"z" stay,
// every other byte becomes "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view Text);

inline std::string IifStr(bool Flag, const std::string& A, const std::string& B) { return Flag ? A : B; }
inline int32_t IifInt(bool Flag, int32_t A, int32_t B) { return Flag ? A : B; }
