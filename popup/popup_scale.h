#pragma once
// How a window laid out in design pixels is shown on a denser screen: every
// position, size and font size is multiplied by the screen's factor and
// rounded to whole pixels, halves away from zero (so a delta of -10 and one
// of +10 stay mirror images). A position and a size are rounded each on its
// own, so items of equal size stay equal. At a factor of 1 every value comes
// back unchanged.
#include <cstdint>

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

// The factor a window uses on a screen of that scale: the scale itself, but
// one that is not a number, below 1 or above 4 counts as 1 (a window never
// shrinks below its design size, nor grows off any screen).
double UsableScaleFactor(double scale);
