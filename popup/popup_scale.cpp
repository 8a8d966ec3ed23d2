/*
 * Applies ScaleLength's factor to lengths, rectangles and font sizes; Rect scales origin and
 * extent separately.
 */
#include "popup/popup_scale.h"

#include <algorithm>

int32_t TScale::Px(int32_t v) const { return ScaleLength(v, Factor); }

TRect TScale::Rect(const TRect& r) const {
    const int32_t left = Px(r.Left), top = Px(r.Top);
    return {left, top, left + Px(r.Right - r.Left), top + Px(r.Bottom - r.Top)};
}

int32_t TScale::FontSize(int32_t size) const { return IsOne() ? size : std::max(1, Px(size)); }
