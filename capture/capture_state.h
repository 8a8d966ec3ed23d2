#pragma once
// Module values of the screen capture. The application sets the folder and
// the loupe values before it creates an overlay and reads the result size
// after the overlay has reported.
#include <string>

namespace capture {

inline std::string ScrShotDir = "./";                    // folder of the result file, with a trailing '/'
inline const std::string ScrShotFileName = "!screenshot.png";
inline int ZoomScale = 7;                                // loupe cell pitch in loupe pixels
inline int ZoomCountX = 30;                              // loupe cells across (may be lowered to fit)
inline int ZoomCountY = 20;                              // loupe cells down (may be lowered to fit)
inline bool UseZoom = true;
inline int ScrShotResultWidth = 0;                       // size of the last saved picture; 0 when none
inline int ScrShotResultHeight = 0;

inline std::string ScrShotPath() { return ScrShotDir + ScrShotFileName; }

}  // namespace capture
