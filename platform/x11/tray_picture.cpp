#include "platform/x11/tray_picture.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/codecs/png_codec.h"
#include "resources/resources.h"

namespace platform::x11 {
namespace {

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

// The orange disc of the mark, drawn with soft edges.
Image Disc(int side) {
    Image image(side, side, 0);
    const double centre = side / 2.0, radius = side / 2.0 - 1.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
            image.at(x, y) = (uint32_t(std::lround(cover * 255)) << 24) | 0x00FA9300u;
        }
    return image;
}

}  // namespace

std::vector<Image> TrayPictures() {
    std::vector<Image> pictures;
    for (const char* name : {"tray_icon_16", "tray_icon_22", "tray_icon_24", "tray_icon_32", "tray_icon_48", "tray_icon"})
        if (std::optional<Image> image = codecs::DecodePng(FindResource(name)); image && !image->empty())
            pictures.push_back(std::move(*image));
    if (pictures.empty()) pictures.push_back(Disc(32));
    std::sort(pictures.begin(), pictures.end(), [](const Image& a, const Image& b) { return a.width < b.width; });
    return pictures;
}

Image TrayPictureForSide(const std::vector<Image>& pictures, int side) {
    if (pictures.empty() || side < 1) return {};
    for (const Image& p : pictures)
        if (p.width == side && p.height == side) return p;
    for (const Image& p : pictures)
        if (p.width > side) return ResizeWithAlpha(p, side, side);
    return ResizeWithAlpha(pictures.back(), side, side);
}

Image ResizeWithAlpha(const Image& source, int width, int height) {
    if (source.empty() || width < 1 || height < 1) return {};
    Image out(width, height);
    const double sx = double(source.width) / width, sy = double(source.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double a = 0, r = 0, g = 0, b = 0, area = 0;
            for (int v = int(y0); v < std::min<double>(std::ceil(y1), source.height); ++v) {
                const double h = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (int u = int(x0); u < std::min<double>(std::ceil(x1), source.width); ++u) {
                    const double w = (std::min<double>(u + 1, x1) - std::max<double>(u, x0)) * h;
                    const uint32_t p = source.pixels[std::size_t(v) * source.width + u];
                    const double alpha = Channel(p, 24) * w;
                    a += alpha;
                    r += Channel(p, 16) * alpha;
                    g += Channel(p, 8) * alpha;
                    b += Channel(p, 0) * alpha;
                    area += w;
                }
            }
            if (a <= 0 || area <= 0) {
                out.at(x, y) = 0;
                continue;
            }
            auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
            out.at(x, y) = (byte(a / area) << 24) | (byte(r / a) << 16) | (byte(g / a) << 8) | byte(b / a);
        }
    }
    return out;
}

namespace {

// Calls fn(pixel, index) for each pixel of the picture placed at
// (left, top) that falls inside a width x height area, index into the area.
template <class Fn>
void ForEachPlacedPixel(const Image& picture, int left, int top, int width, int height, Fn fn) {
    for (int y = 0; y < picture.height; ++y) {
        const int ay = top + y;
        if (ay < 0 || ay >= height) continue;
        for (int x = 0; x < picture.width; ++x) {
            const int ax = left + x;
            if (ax < 0 || ax >= width) continue;
            fn(picture.pixels[std::size_t(y) * picture.width + x], std::size_t(ay) * width + ax);
        }
    }
}

}  // namespace

void BlendOnto(const Image& picture, int left, int top, std::vector<uint32_t>& background, int width, int height) {
    ForEachPlacedPixel(picture, left, top, width, height, [&](uint32_t p, std::size_t i) {
        uint32_t& d = background[i];
        const uint32_t a = Channel(p, 24);
        auto mix = [&](int shift) { return (Channel(p, shift) * a + Channel(d, shift) * (255 - a) + 127) / 255; };
        d = 0xFF000000u | (mix(16) << 16) | (mix(8) << 8) | mix(0);
    });
}

std::vector<uint32_t> PremultipliedCanvas(const Image& picture, int left, int top, int width, int height) {
    std::vector<uint32_t> canvas(std::size_t(std::max(0, width)) * std::max(0, height), 0);
    ForEachPlacedPixel(picture, left, top, width, height, [&](uint32_t p, std::size_t i) {
        const uint32_t a = Channel(p, 24);
        auto pre = [&](int shift) { return (Channel(p, shift) * a + 127) / 255; };
        canvas[i] = (a << 24) | (pre(16) << 16) | (pre(8) << 8) | pre(0);
    });
    return canvas;
}

}  // namespace platform::x11
