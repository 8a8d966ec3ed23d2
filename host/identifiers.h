#pragma once
// Identifiers the host hands out: picture identifiers (which name files in
// the data folder) and user identifiers (puid). Only identifiers that pass
// the checks below are ever joined into a path or written into the index, so
// nothing a client sends can reach the file system.
#include <string>
#include <string_view>

// A fresh random picture identifier: 12 characters of [0-9a-z].
std::string NewPictureId();

// A fresh random user identifier: 20 characters of [0-9a-z].
std::string NewPuid();

// 8 to 32 characters, each a digit or a lower-case ASCII letter.
bool IsPictureId(std::string_view id);

// 1 to 64 characters of [0-9A-Za-z_-]: what the host accepts back from a
// puid cookie. Anything else is treated as no identifier at all.
bool IsPuid(std::string_view puid);
