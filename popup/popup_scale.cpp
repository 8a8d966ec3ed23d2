#include "popup/popup_scale.h"

#include <algorithm>
#include <cmath>

int32_t TScale::Px(int32_t v) const {
    if (IsOne()) return v;
    return static_cast<int32_t>(std::lround(static_cast<double>(v) * Factor));
}

TRect TScale::Rect(const TRect& r) const {
    const int32_t left = Px(r.Left), top = Px(r.Top);
    return {left, top, left + Px(r.Right - r.Left), top + Px(r.Bottom - r.Top)};
}

int32_t TScale::FontSize(int32_t size) const { return IsOne() ? size : std::max(1, Px(size)); }

double UsableScaleFactor(double scale) {
    if (!std::isfinite(scale) || scale < 1.0 || scale > 4.0) return 1.0;
    return scale;
}
