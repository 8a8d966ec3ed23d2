#pragma once
// The local calendar time of a moment, thread-safe on every system (the C
// library's localtime shares one buffer between threads).
#include <ctime>

inline std::tm LocalTime(std::time_t t) {
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &t);
#else
    localtime_r(&t, &parts);
#endif
    return parts;
}
