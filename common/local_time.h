#pragma once
// The local calendar time of a moment, thread-safe on every system (the C
// library's localtime shares one buffer between threads).
#include <ctime>

inline std::tm LocalTime(std::time_t t) {
    std::tm parts{};
#ifdef _WIN32
    // The Windows C library knows no time before 1970. The Gregorian
    // calendar repeats every 400 years to the weekday, so such a moment is
    // read 400 years later and the year put back.
    constexpr std::time_t k400Years = std::time_t{146097} * 86400;
    const bool early = t < 0;
    if (early) t += k400Years;
    localtime_s(&parts, &t);
    if (early) parts.tm_year -= 400;
#else
    localtime_r(&t, &parts);
#endif
    return parts;
}
