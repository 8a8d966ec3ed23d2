#pragma once
// Pieces of the layered popup window that are worth checking on their own.
#include <cstdint>
#include <span>
#include <vector>

namespace platform {
class Bitmap;
}

namespace platform::win32 {

// The popup surface's pixels as UpdateLayeredWindow takes them: premultiplied
// 0xAARRGGBB, rows top to bottom. out holds width * height pixels.
void ToLayeredPixels(const Bitmap& surface, std::span<uint32_t> out);

// One byte a pixel, 1 where the pointer hits the window: the same rows of
// alpha as the X11 input shape (AlphaRuns).
std::vector<uint8_t> HitMask(const Bitmap& surface);

}  // namespace platform::win32
