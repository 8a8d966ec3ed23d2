#include "capture/overlay_frame.h"

#include <algorithm>
#include <cstring>

namespace capture {
namespace {

using platform::Intersect;

constexpr int kVertical = 1;  // a guide's origin2: it runs down a column

bool DotOn(int v, int origin) { return (std::abs(v - origin) / GuideDash) % 2 == 0; }

}  // namespace

TOverlayFrame::TOverlayFrame(ImageView picture, const TLoupeGeometry& loupe) : FPicture(picture), FLoupe(loupe) {}

std::vector<TOverlayFrame::Element> TOverlayFrame::Elements(const State& s) const {
    std::vector<Element> out;
    if (s.p2.X == -1) return out;
    const int W = FPicture.width, H = FPicture.height;
    const ScreenRect screen{0, 0, W, H};
    auto add = [&](Kind k, ScreenRect r, int origin = 0, int origin2 = 0) {
        r = Intersect(r, screen);
        if (!r.empty()) out.push_back({k, r, origin, origin2});
    };
    if (s.p1.X != -1) {
        const int x1 = s.p1.X, y1 = s.p1.Y, x2 = s.p2.X, y2 = s.p2.Y;
        const int left = std::min(x1, x2), right = std::max(x1, x2);
        const int top = std::min(y1, y2), bottom = std::max(y1, y2);
        // Guides run from each screen edge up to the outline, on the columns
        // and rows of both corners.
        for (int x : {x1, x2}) {
            add(Kind::Guide, {x, 0, 1, top}, 0, kVertical);
            add(Kind::Guide, {x, bottom + 1, 1, H - bottom - 1}, H, kVertical);
        }
        for (int y : {y1, y2}) {
            add(Kind::Guide, {0, y, left, 1}, 0);
            add(Kind::Guide, {right + 1, y, W - right - 1, 1}, W);
        }
        // The outline lies on the outermost selected pixels.
        const int w = right - left + 1, h = bottom - top + 1;
        add(Kind::Outline, {left, top, w, 1});
        add(Kind::Outline, {left, bottom, w, 1});
        add(Kind::Outline, {left, top, 1, h});
        add(Kind::Outline, {right, top, 1, h});
        add(Kind::Cross, {x2 - CrossArm, y2, 2 * CrossArm + 1, 1});
        add(Kind::Cross, {x2, y2 - CrossArm, 1, 2 * CrossArm + 1});
    }
    if (FLoupe.visible) add(Kind::Loupe, {LoupeLeft, s.loupeTop, FLoupe.width, FLoupe.height}, s.p2.X, s.p2.Y);
    return out;
}

platform::FramePatch TOverlayFrame::Compose(const ScreenRect& r) const {
    platform::FramePatch patch{r, Image(r.width, r.height)};
    Image& out = patch.pixels;
    for (int y = 0; y < r.height; ++y)
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * r.width], FPicture.row(r.y + y) + r.x,
                    sizeof(uint32_t) * r.width);
    // Drawing order: guides, outline, the clear cross, then the loupe over all.
    for (Kind pass : {Kind::Guide, Kind::Outline, Kind::Cross, Kind::Loupe}) {
        for (const Element& e : FShownElements) {
            if (e.kind != pass) continue;
            const ScreenRect part = Intersect(e.rect, r);
            if (part.empty()) continue;
            for (int y = part.y; y < part.y + part.height; ++y) {
                uint32_t* dst = &out.pixels[static_cast<std::size_t>(y - r.y) * r.width];
                const uint32_t* pic = FPicture.row(y);
                for (int x = part.x; x < part.x + part.width; ++x) {
                    switch (pass) {
                        case Kind::Guide:
                            if (DotOn(e.origin2 == kVertical ? y : x, e.origin)) dst[x - r.x] = GuideColour;
                            break;
                        case Kind::Outline:
                            dst[x - r.x] = OutlineColour;
                            break;
                        case Kind::Cross:
                            dst[x - r.x] = pic[x];
                            break;
                        case Kind::Loupe:
                            dst[x - r.x] = FLoupeBuffer.at(x - e.rect.x, y - e.rect.y);
                            break;
                    }
                }
            }
        }
    }
    return patch;
}

std::vector<platform::FramePatch> TOverlayFrame::Render(TPoint point1, TPoint point2) {
    State next{point1, point2, -1};
    if (point2.X != -1 && FLoupe.visible) {
        next.loupeTop = LoupeTopFor(FLoupe, FPicture.height, point2.X, point2.Y);
        DrawLoupe(FLoupe, FPicture, point2.X, point2.Y, FLoupeBuffer);
    }
    std::vector<Element> elements = Elements(next);

    // A pixel can change only where an element appeared, went away or
    // changed; everything covered by elements present in both frames alike
    // is composed of the same layers as before.
    std::vector<ScreenRect> dirty;
    for (const Element& e : FShownElements)
        if (std::find(elements.begin(), elements.end(), e) == elements.end()) dirty.push_back(e.rect);
    for (const Element& e : elements)
        if (std::find(FShownElements.begin(), FShownElements.end(), e) == FShownElements.end())
            dirty.push_back(e.rect);

    FShown = next;
    FShownElements = std::move(elements);
    std::vector<platform::FramePatch> patches;
    patches.reserve(dirty.size());
    for (const ScreenRect& r : dirty) patches.push_back(Compose(r));
    return patches;
}

std::vector<platform::FramePatch> TOverlayFrame::Patches(const std::vector<ScreenRect>& rects) const {
    std::vector<platform::FramePatch> patches;
    for (const ScreenRect& r : rects)
        for (const Element& e : FShownElements)
            if (const ScreenRect part = Intersect(e.rect, r); !part.empty()) patches.push_back(Compose(part));
    return patches;
}

Image TOverlayFrame::FullFrame(ImageView picture, const TLoupeGeometry& loupe, TPoint point1, TPoint point2) {
    TOverlayFrame f(picture, loupe);
    f.Render(point1, point2);
    platform::FramePatch all = f.Compose({0, 0, picture.width, picture.height});
    return std::move(all.pixels);
}

}  // namespace capture
