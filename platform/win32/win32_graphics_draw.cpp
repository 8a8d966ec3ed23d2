// Drawing, fonts and text of the graphics API over GDI+.
#include <algorithm>
#include <cmath>

#include "platform/win32/win32_gdiplus.h"

namespace platform {

namespace {

Gdiplus::Color ToColor(uint32_t argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }

// Line breaks of every kind become LF: GDI+ breaks lines there, while a CR
// left in the text is drawn as a box by some implementations (Wine's).
std::wstring ToWideText(const std::string& text) {
    const std::wstring in = WideFromUtf8(text);
    std::wstring out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == L'\r') {
            out += L'\n';
            if (i + 1 < in.size() && in[i + 1] == L'\n') ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

bool FamilyExists(const std::wstring& name) {
    win32::EnsureGdiplus();
    Gdiplus::FontFamily family(name.c_str());
    return family.GetLastStatus() == Gdiplus::Ok && family.IsAvailable();
}

std::unique_ptr<Gdiplus::Font> MakeFont(const TextFont& font) {
    std::string family = font.Family;
    if (family.empty() || !FontFamilyInstalled(family)) family = DefaultFontFamily();
    int style = Gdiplus::FontStyleRegular;
    if (font.Style & FontStyleBold) style |= Gdiplus::FontStyleBold;
    if (font.Style & FontStyleItalic) style |= Gdiplus::FontStyleItalic;
    if (font.Style & FontStyleUnderline) style |= Gdiplus::FontStyleUnderline;
    if (font.Style & FontStyleStrikeout) style |= Gdiplus::FontStyleStrikeout;
    const float size = static_cast<float>(std::max(1L, std::lround(font.SizePx)));
    return std::make_unique<Gdiplus::Font>(WideFromUtf8(family).c_str(), size, style, Gdiplus::UnitPixel);
}

Gdiplus::StringAlignment ToAlignment(StringAlignment a) {
    switch (a) {
        case StringAlignmentCenter: return Gdiplus::StringAlignmentCenter;
        case StringAlignmentFar: return Gdiplus::StringAlignmentFar;
        default: return Gdiplus::StringAlignmentNear;
    }
}

// Typographic layout: no padding around the text, so that the measured box
// is the box the text is drawn in; trailing spaces count as on every other
// desktop.
std::unique_ptr<Gdiplus::StringFormat> TextFormat() {
    auto format = std::make_unique<Gdiplus::StringFormat>(Gdiplus::StringFormat::GenericTypographic());
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    return format;
}

// A graphics context over no picture, for measuring.
class MeasuringContext {
public:
    MeasuringContext() : dc_(CreateCompatibleDC(nullptr)), graphics_(dc_) {}
    ~MeasuringContext() { DeleteDC(dc_); }
    Gdiplus::Graphics& graphics() { return graphics_; }

private:
    HDC dc_;
    Gdiplus::Graphics graphics_;
};

GSizeF Measure(Gdiplus::Graphics& g, const std::string& text, const TextFont& font) {
    if (text.empty()) return {};
    const std::wstring wide = ToWideText(text);
    const auto f = MakeFont(font);
    const auto format = TextFormat();
    Gdiplus::RectF box;
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    g.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), f.get(), Gdiplus::PointF(0, 0), format.get(), &box);
    // A line of nothing but a break still has the font's height.
    const float lineHeight = f->GetHeight(&g);
    return {box.Width, std::max(box.Height, lineHeight)};
}

}  // namespace

// The skin's texts are laid out for Tahoma; the others keep them about as
// wide where it is missing (Wine has none of its own).
constexpr const char* kFallbackFamilies[] = {"Tahoma", "Liberation Sans", "DejaVu Sans"};

std::string DefaultFontFamily() {
    for (const char* family : kFallbackFamilies)
        if (FontFamilyInstalled(family)) return family;
    return GenericSansSerifFamily();
}

std::string GenericSansSerifFamily() {
    win32::EnsureGdiplus();
    WCHAR name[LF_FACESIZE] = {};
    const Gdiplus::FontFamily* family = Gdiplus::FontFamily::GenericSansSerif();
    // Wine names a generic family it cannot load when none of its choices is
    // installed.
    if (family && family->GetFamilyName(name) == Gdiplus::Ok && FamilyExists(name)) return Utf8FromWide(name);
    for (const char* fallback : kFallbackFamilies)
        if (FontFamilyInstalled(fallback)) return fallback;
    return "Tahoma";
}

bool FontFamilyInstalled(const std::string& family) { return !family.empty() && FamilyExists(WideFromUtf8(family)); }

// GDI+ fonts are made for each drawing and freed after it.
void ReleaseTextCaches() {}

GSizeF MeasureString(const std::string& text, const TextFont& font) {
    win32::EnsureGdiplus();
    MeasuringContext context;
    return Measure(context.graphics(), text, font);
}

// Paths ----------------------------------------------------------------------

// Kept as our own list of arcs: GDI+ objects live only while one drawing
// step needs them.
struct GraphicsPath::Impl {
    struct Arc {
        float x, y, w, h, start, sweep;
        bool closes;  // the figure ends after this arc
    };
    std::vector<Arc> arcs;

    std::unique_ptr<Gdiplus::GraphicsPath> Build() const {
        auto path = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeAlternate);
        for (const Arc& a : arcs) {
            // GDI+ angles turn clockwise on screen as ours do.
            if (a.w > 0 && a.h > 0) path->AddArc(a.x, a.y, a.w, a.h, a.start, a.sweep);
            if (a.closes) path->CloseFigure();
        }
        return path;
    }
};

GraphicsPath::GraphicsPath() : d(std::make_unique<Impl>()) {}
GraphicsPath::~GraphicsPath() = default;
GraphicsPath::GraphicsPath(GraphicsPath&& other) noexcept : d(std::make_unique<Impl>()) { std::swap(d, other.d); }
GraphicsPath& GraphicsPath::operator=(GraphicsPath&& other) noexcept {
    std::swap(d, other.d);
    return *this;
}

void GraphicsPath::AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle) {
    d->arcs.push_back({x, y, w, h, startAngle, sweepAngle, false});
}

void GraphicsPath::CloseFigure() {
    if (!d->arcs.empty()) d->arcs.back().closes = true;
}

// Graphics -------------------------------------------------------------------

struct Graphics::Impl {
    Bitmap* target = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> surface;  // over target's pixels
    std::unique_ptr<Gdiplus::Graphics> g;
};

Graphics::Graphics(Bitmap& target) : d(std::make_unique<Impl>()) {
    d->surface = win32::WrapPixels(target);
    if (!d->surface) return;
    d->g = std::make_unique<Gdiplus::Graphics>(d->surface.get());
    if (d->g->GetLastStatus() != Gdiplus::Ok) {
        d->g.reset();
        return;
    }
    d->target = &target;
    d->g->SetPageUnit(Gdiplus::UnitPixel);
    d->g->SetSmoothingMode(Gdiplus::SmoothingModeNone);
    d->g->SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    d->g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    d->g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
}

Graphics::~Graphics() {
    d->g.reset();
    d->surface.reset();
    // A picture without alpha stays opaque whatever was drawn on it.
    if (d->target && !d->target->impl()->alpha)
        for (uint32_t& p : d->target->impl()->pixels) p |= 0xFF000000u;
}

void Graphics::Clear(uint32_t argb) {
    if (d->target) d->target->Clear(argb);
}

void Graphics::DrawImage(const Bitmap& picture, GRect dst, GRect src) {
    if (!d->g || picture.IsNull() || dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0) return;
    const auto source = win32::WrapPixels(picture);
    if (!source) return;
    const bool scaled = dst.Width != src.Width || dst.Height != src.Height;
    d->g->SetInterpolationMode(scaled ? Gdiplus::InterpolationModeBilinear : Gdiplus::InterpolationModeNearestNeighbor);
    // Edge pixels repeat outward: a scaled picture keeps its border colour
    // instead of fading into transparency.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    d->g->DrawImage(source.get(), Gdiplus::Rect(dst.X, dst.Y, dst.Width, dst.Height), src.X, src.Y, src.Width,
                    src.Height, Gdiplus::UnitPixel, &attributes);
}

void Graphics::DrawImage(const Bitmap& picture, int x, int y) {
    DrawImage(picture, {x, y, picture.Width(), picture.Height()}, {0, 0, picture.Width(), picture.Height()});
}

void Graphics::FillRectangle(uint32_t argb, GRectF r) {
    if (!d->g || r.Width <= 0 || r.Height <= 0) return;
    Gdiplus::SolidBrush brush(ToColor(argb));
    d->g->FillRectangle(&brush, Gdiplus::RectF(r.X, r.Y, r.Width, r.Height));
}

void Graphics::DrawRectangle(uint32_t argb, GRect r) {
    if (!d->g || r.Width < 0 || r.Height < 0) return;
    // A 1-pixel outline covering x..x+width and y..y+height, as four bands
    // that do not overlap: a translucent colour is laid once on every pixel.
    const auto fx = static_cast<float>(r.X), fy = static_cast<float>(r.Y);
    const auto fw = static_cast<float>(r.Width), fh = static_cast<float>(r.Height);
    FillRectangle(argb, {fx, fy, fw + 1, 1});
    if (r.Height > 0) FillRectangle(argb, {fx, fy + fh, fw + 1, 1});
    if (r.Height > 1) {
        FillRectangle(argb, {fx, fy + 1, 1, fh - 1});
        if (r.Width > 0) FillRectangle(argb, {fx + fw, fy + 1, 1, fh - 1});
    }
}

void Graphics::FillPath(uint32_t argb, const GraphicsPath& path) {
    if (!d->g) return;
    Gdiplus::SolidBrush brush(ToColor(argb));
    const auto p = path.impl()->Build();
    d->g->FillPath(&brush, p.get());
}

void Graphics::DrawPath(uint32_t argb, const GraphicsPath& path) {
    if (!d->g) return;
    Gdiplus::Pen pen(ToColor(argb), 1.0f);
    const auto p = path.impl()->Build();
    d->g->DrawPath(&pen, p.get());
}

GSizeF Graphics::MeasureString(const std::string& text, const TextFont& font) const {
    return platform::MeasureString(text, font);
}

void Graphics::DrawString(const std::string& text, const TextFont& font, uint32_t argb, GRectF box,
                          StringAlignment hAlign, StringAlignment vAlign) {
    if (!d->g || text.empty()) return;
    const std::wstring wide = ToWideText(text);
    const auto f = MakeFont(font);
    const auto format = TextFormat();
    format->SetAlignment(ToAlignment(hAlign));
    format->SetLineAlignment(ToAlignment(vAlign));
    // A box of zero width or height sets no limit in that direction.
    INT flags = format->GetFormatFlags();
    if (box.Width <= 0) flags |= Gdiplus::StringFormatFlagsNoWrap;
    if (box.Width <= 0 || box.Height <= 0) flags |= Gdiplus::StringFormatFlagsNoClip;
    format->SetFormatFlags(flags);
    Gdiplus::SolidBrush brush(ToColor(argb));
    d->g->DrawString(wide.c_str(), static_cast<INT>(wide.size()), f.get(),
                     Gdiplus::RectF(box.X, box.Y, std::max(0.0f, box.Width), std::max(0.0f, box.Height)), format.get(),
                     &brush);
}

}  // namespace platform
