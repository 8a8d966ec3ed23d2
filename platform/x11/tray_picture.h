#pragma once
// The tray icon's picture at the size the tray gives it, in plain pixels:
// no toolkit, so that an idle tray program loads no painting code.
#include <vector>

#include "common/image.h"

namespace platform::x11 {

// The mark's drawings, smallest first (straight, not premultiplied, alpha);
// a plain disc when none is built in, so the icon is never invisible.
std::vector<Image> TrayPictures();

// The picture for a square of side `side`: the drawing of that size, else
// the next larger one reduced, else the largest enlarged.
Image TrayPictureForSide(const std::vector<Image>& pictures, int side);

// Reduces (or enlarges) a picture to width x height, each output pixel the
// area-weighted mean of the source pixels under it, colours weighted by
// their alpha so transparent pixels lend no colour to the edges.
Image ResizeWithAlpha(const Image& source, int width, int height);

// The picture placed at (left, top) over an opaque background of
// width x height pixels (0xAARRGGBB): each pixel blended by its alpha.
void BlendOnto(const Image& picture, int left, int top, std::vector<uint32_t>& background, int width, int height);

// The picture at (left, top) in a transparent width x height buffer with
// premultiplied alpha, as a 32-bit ARGB visual shows it.
std::vector<uint32_t> PremultipliedCanvas(const Image& picture, int left, int top, int width, int height);

}  // namespace platform::x11
