#pragma once
// The loupe: a grid of cells, one screen pixel each, around the cursor,
// drawn pixel by pixel into its own buffer.
#include <cstdint>

#include "common/image.h"

namespace capture {

inline constexpr uint32_t LoupeGridColour = 0xC8C8C8;
inline constexpr uint32_t LoupeCentreColour = 0x646464;
inline constexpr uint32_t LoupeAxisColour = 0xD2A0A0;
inline constexpr int LoupeLeft = 5;  // the loupe always stands at the left edge

struct TLoupeGeometry {
    bool visible = false;
    int scale = 0;   // cell pitch, grid line included
    int countX = 0;  // cells across
    int countY = 0;  // cells down
    int width = 0;   // scale * countX + 1
    int height = 0;  // scale * countY + 1
};

// Lowers a cell count so that the loupe takes at most half the screen size:
// unchanged when scale * count + 1 fits in half, else (half - 10) / scale.
// The result may be even, zero or negative (no room at all).
int FitZoomCount(int screenSize, int scale, int count);

// The loupe for a screen of that size from the stored values. Values that
// make no sense (scale or counts below 1) are raised to 1 first, so that no
// stored setting can make the loupe reach outside its buffer; when no cell
// fits, the loupe is not shown.
TLoupeGeometry FitLoupe(int screenWidth, int screenHeight, bool useZoom, int scale, int countX, int countY);

// Top edge of the loupe for a cursor position: bottom-left corner, or
// top-left while the cursor is in the bottom-left zone it would cover.
int LoupeTopFor(const TLoupeGeometry& g, int screenHeight, int x, int y);

// Renders the whole loupe for the cursor at (x, y) of picture into buffer
// (resized to the loupe's size).
void DrawLoupe(const TLoupeGeometry& g, ImageView picture, int x, int y, Image& buffer);

}  // namespace capture
