#pragma once
// GIF pictures are stored without being decoded (re-encoding would lose the
// animation), so their structure is walked instead: header, screen, every
// block up to the trailer.
#include <string>
#include <string_view>

struct TGifInfo {
    int Width = 0, Height = 0;  // logical screen
    int Frames = 0;
};

// Checks the whole file and gives a copy without comment blocks (free text
// that no viewer shows). False, with a reason, for a truncated file, a frame
// outside the screen, a bad code size, a file without frames, or any byte
// after the trailer.
bool CheckGif(std::string_view bytes, TGifInfo& info, std::string& cleaned, std::string& reason);
