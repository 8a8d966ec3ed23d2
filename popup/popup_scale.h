#pragma once
// How a window laid out in design pixels is shown on a denser screen: every
// position, size and font size goes through the one rounding rule of
// ScaleLength. A position and a size are rounded each on its own, so items of
// equal size stay equal.
#include <cstdint>

#include "common/screen_scale.h"
#include "popup/popup_wnd.h"

struct TScale {
    double Factor = 1.0;

    bool IsOne() const { return Factor == 1.0; }
    // A position, size or distance.
    int32_t Px(int32_t v) const;
    // Origin and size scaled apart: (Px(Left), Px(Top)) and (Px(width), Px(height)).
    TRect Rect(const TRect& r) const;
    // An em size in pixels; never below 1.
    int32_t FontSize(int32_t size) const;
};
