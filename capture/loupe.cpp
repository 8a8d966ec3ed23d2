#include "capture/loupe.h"

#include <algorithm>
#include <cstdint>

namespace capture {
namespace {

// Primitives on the loupe buffer; callers stay inside it by construction.
class Canvas {
public:
    explicit Canvas(Image& b) : b_(b) {}
    void HLine(int x, int y, int n, uint32_t c) {
        if (n <= 0) return;
        uint32_t* row = &b_.pixels[static_cast<std::size_t>(y) * b_.width + x];
        std::fill(row, row + n, c);
    }
    void VLine(int x, int y, int n, uint32_t c) {
        for (int i = 0; i < n; ++i) b_.pixels[static_cast<std::size_t>(y + i) * b_.width + x] = c;
    }
    void Frame(int x, int y, int w, int h, uint32_t c) {
        HLine(x, y, w, c);
        HLine(x, y + h - 1, w, c);
        VLine(x, y, h, c);
        VLine(x + w - 1, y, h, c);
    }
    void Fill(int x, int y, int w, int h, uint32_t c) {
        if (w <= 0) return;
        for (int j = 0; j < h; ++j) HLine(x, y + j, w, c);
    }

private:
    Image& b_;
};

uint32_t Lighten(uint32_t p) {
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t v = (p >> shift) & 0xFF;
        if (v < 240) v += 15;
        r |= v << shift;
    }
    return r;
}

TLoupeGeometry Hidden() { return {}; }

}  // namespace

int FitZoomCount(int screenSize, int scale, int count) {
    const int half = screenSize / 2;
    if (static_cast<int64_t>(half) < static_cast<int64_t>(scale) * count + 1) return (half - 10) / scale;
    return count;
}

TLoupeGeometry FitLoupe(int screenWidth, int screenHeight, bool useZoom, int scale, int countX, int countY) {
    if (!useZoom || screenWidth <= 0 || screenHeight <= 0) return Hidden();
    TLoupeGeometry g;
    g.scale = std::max(scale, 1);
    g.countX = FitZoomCount(screenWidth, g.scale, std::max(countX, 1));
    g.countY = FitZoomCount(screenHeight, g.scale, std::max(countY, 1));
    if (g.countX < 1 || g.countY < 1) return Hidden();
    g.width = g.scale * g.countX + 1;
    g.height = g.scale * g.countY + 1;
    // Fitting keeps each size within half the screen, so the loupe and its
    // 5-pixel margins always lie inside the frame.
    g.visible = true;
    return g;
}

int LoupeTopFor(const TLoupeGeometry& g, int screenHeight, int x, int y) {
    if (x < g.width + 10 && y > screenHeight - 10 - g.height) return 5;
    return screenHeight - 5 - g.height;
}

void DrawLoupe(const TLoupeGeometry& g, ImageView picture, int x, int y, Image& buffer) {
    if (!g.visible) return;
    if (buffer.width != g.width || buffer.height != g.height) buffer = Image(g.width, g.height);
    Canvas c(buffer);
    const int S = g.scale, NX = g.countX, NY = g.countY, AW = g.width, AH = g.height;
    const int cx = (NX - 1) / 2, cy = (NY - 1) / 2;

    c.Frame(0, 0, AW, AH, LoupeGridColour);
    for (int i = 1; i < NX; ++i) c.VLine(i * S, 0, AH, LoupeGridColour);
    for (int j = 1; j < NY; ++j) c.HLine(0, j * S, AW, LoupeGridColour);
    c.Frame(cx * S, cy * S, S + 1, S + 1, LoupeCentreColour);
    for (int i = 0; i < NX; ++i)
        if (i <= cx - 2 || i >= cx + 2) c.Frame(i * S, cy * S, S + 1, S + 1, LoupeAxisColour);
    for (int j = 0; j < NY; ++j)
        if (j <= cy - 2 || j >= cy + 2) c.Frame(cx * S, j * S, S + 1, S + 1, LoupeAxisColour);

    const int W = picture.width, H = picture.height;
    for (int i = 0; i < NX; ++i) {
        const int sx = x + i - cx;
        for (int j = 0; j < NY; ++j) {
            const int sy = y + j - cy;
            uint32_t ring, fill;
            if (sx < -1 || sx > W || sy < -1 || sy > H) {
                ring = 0;
                fill = 0;
            } else if (sx == -1 || sx == W || sy == -1 || sy == H) {
                ring = 0xFFFFFF;
                fill = 0;
            } else {
                fill = picture.at(sx, sy);
                ring = Lighten(fill);
            }
            c.Frame(i * S + 1, j * S + 1, S - 1, S - 1, ring);
            c.Fill(i * S + 2, j * S + 2, S - 3, S - 3, fill);
        }
    }
}

}  // namespace capture
