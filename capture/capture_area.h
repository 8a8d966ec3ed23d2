#pragma once
// Which part of the desktop a capture copies: the primary screen, the
// screen under the pointer, or every screen as one picture.
#include "common/image.h"
#include "platform/screens.h"

namespace capture {

enum class TScreenChoice { Primary = 0, Pointer = 1, All = 2 };

// Values outside the known ones mean the primary screen.
TScreenChoice ScreenChoiceFromInt(int value);

// The area for a choice. primary is the area the primary choice copies
// (kept as the window system names it, which may be the whole desktop when
// no monitor is primary); the other choices fall back to it without screens.
platform::ScreenRect CaptureArea(TScreenChoice choice, const platform::ScreenList& screens,
                                 platform::ScreenPoint pointer, const platform::ScreenRect& primary);

// True when some pixel of area lies on no screen.
bool HasGaps(const platform::ScreenRect& area, const platform::ScreenList& screens);

// Paints black every pixel of picture (a copy of area) that no screen shows:
// the gaps of the bounding box around monitors of different sizes.
void BlackenUncovered(Image& picture, const platform::ScreenRect& area, const platform::ScreenList& screens);

}  // namespace capture
