#pragma once
// The rounding rule by which lengths laid out in design pixels become screen
// pixels on a denser screen: multiplied by the screen's factor and rounded
// to whole pixels, halves away from zero (a delta of -10 and one of +10 stay
// mirror images). At a factor of 1 every length comes back unchanged.
#include <cmath>
#include <cstdint>

inline int32_t ScaleLength(int32_t v, double factor) {
    if (factor == 1.0) return v;
    return static_cast<int32_t>(std::lround(static_cast<double>(v) * factor));
}

// The factor used for a screen of that scale: the scale itself, but one that
// is not a number, below 1 or above 4 counts as 1 (nothing shrinks below its
// design size, nor grows off any screen).
inline double UsableScaleFactor(double scale) {
    if (!std::isfinite(scale) || scale < 1.0 || scale > 4.0) return 1.0;
    return scale;
}
