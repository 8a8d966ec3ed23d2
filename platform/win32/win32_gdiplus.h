#pragma once
// GDI+ side of the graphics API, for the other win32_* files. A Bitmap keeps
// its pixels in its own memory; GDI+ objects are made over that memory only
// for the time one drawing step or one codec call needs them, so no GDI+
// object outlives the library session.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h, which it needs
#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "platform/graphics.h"

namespace platform {

struct Bitmap::Impl {
    int width = 0, height = 0;
    // Premultiplied 0xAARRGGBB, rows top to bottom without padding: GDI+'s
    // PixelFormat32bppPARGB. Pictures without alpha keep every pixel opaque.
    std::vector<uint32_t> pixels;
    bool alpha = true;
};

namespace win32 {

// Starts GDI+ on first use; it stays up until the process ends.
void EnsureGdiplus();

// 0xAARRGGBB to premultiplied and back, rounded to the nearest value.
uint32_t Premultiply(uint32_t argb);
uint32_t Unpremultiply(uint32_t pargb);

// A GDI+ bitmap over a picture's pixels (no copy): what GDI+ draws on it
// lands in the picture. The picture must outlive it and keep its size.
std::unique_ptr<Gdiplus::Bitmap> WrapPixels(const Bitmap& picture);

}  // namespace win32
}  // namespace platform
