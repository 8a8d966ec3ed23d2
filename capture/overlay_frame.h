#pragma once
// What the region overlay shows, frame by frame: the frozen picture with the
// guide lines, the red outline, the clear cursor cross and the loupe. The
// window shows the picture itself; only the rectangles that change from
// frame to frame are composed, as patches over it.
#include <cstdint>
#include <vector>

#include "capture/loupe.h"
#include "common/image.h"
#include "platform/overlay_window.h"
#include "platform/screen_grabber.h"

namespace capture {

using platform::ScreenRect;

struct TPoint {
    int X = -1;
    int Y = -1;
    bool operator==(const TPoint&) const = default;
};

inline constexpr uint32_t OutlineColour = 0xFF0000;
inline constexpr uint32_t GuideColour = 0x000000;
inline constexpr int GuideDash = 3;   // dotted guides: 3 pixels drawn, 3 left out, counted from the screen edge
inline constexpr int CrossArm = 9;    // the clear cross spans 9 pixels on each side of the cursor

class TOverlayFrame {
public:
    // picture must outlive the frame.
    TOverlayFrame(ImageView picture, const TLoupeGeometry& loupe);

    // Brings the frame to this selection state (Point1 is (-1,-1) before the
    // button went down; Point2 (-1,-1) draws nothing) and returns the pixels
    // of the rectangles that may have changed. Elsewhere the frame is the
    // picture or what the last patches there showed.
    std::vector<platform::FramePatch> Render(TPoint point1, TPoint point2);

    // The frame's pixels where it differs from the picture inside rects
    // (for parts of a window that show the bare picture again).
    std::vector<platform::FramePatch> Patches(const std::vector<ScreenRect>& rects) const;

    // The same frame built from scratch; the reference for the above.
    static Image FullFrame(ImageView picture, const TLoupeGeometry& loupe, TPoint point1, TPoint point2);

    // Top of the loupe in the frame shown; -1 while no loupe is shown.
    int LoupeTop() const { return FShown.loupeTop; }

private:
    enum class Kind : uint8_t { Guide, Outline, Cross, Loupe };
    struct Element {
        Kind kind;
        ScreenRect rect;     // clipped to the screen
        int origin = 0;      // guides: where the dot pattern starts; loupe: cursor x
        int origin2 = 0;     // guides: 1 down a column, 0 along a row; loupe: cursor y
        bool operator==(const Element&) const = default;
    };
    struct State {
        TPoint p1, p2;
        int loupeTop = -1;
    };

    std::vector<Element> Elements(const State& s) const;
    // The frame of FShown inside r.
    platform::FramePatch Compose(const ScreenRect& r) const;

    ImageView FPicture;
    TLoupeGeometry FLoupe;
    Image FLoupeBuffer;
    State FShown;
    std::vector<Element> FShownElements;
};

}  // namespace capture
