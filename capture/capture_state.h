#pragma once
// State of the screen capture. The application owns one TCaptureState: it
// sets the folder and the loupe values before it creates an overlay, hands
// the state to the overlay, and reads the result size after the overlay has
// reported.
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen_grabber.h"

namespace capture {

inline constexpr std::string_view ScrShotFileName = "!screenshot.png";

// The loupe's values until the settings say otherwise (they are also the
// settings' defaults).
inline constexpr bool kDefaultUseZoom = true;
inline constexpr int kDefaultZoomCountX = 51;
inline constexpr int kDefaultZoomCountY = 31;
inline constexpr int kDefaultZoomScale = 9;
// 0 the primary screen, 1 the one under the pointer, 2 all (TScreenChoice).
inline constexpr int kDefaultScreen = 0;

struct TCaptureState {
    std::string ScrShotDir = "./";           // folder of the result file, with a trailing '/'
    int ZoomScale = kDefaultZoomScale;       // loupe cell pitch in loupe pixels
    int ZoomCountX = kDefaultZoomCountX;     // loupe cells across (may be lowered to fit)
    int ZoomCountY = kDefaultZoomCountY;     // loupe cells down (may be lowered to fit)
    bool UseZoom = kDefaultUseZoom;
    int Screen = kDefaultScreen;             // which screens a capture copies
    int ScrShotResultWidth = 0;              // size of the last saved picture; 0 when none
    int ScrShotResultHeight = 0;
    // Made ready at the start of the pause before a capture (PrepareScreenGrab);
    // the next overlay takes it.
    std::shared_ptr<platform::IScreenGrabber> PreparedGrabber;

    std::string ScrShotPath() const { return ScrShotDir + std::string(ScrShotFileName); }
};

}  // namespace capture
