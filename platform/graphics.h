#pragma once
// A small 2D graphics API on 32-bit ARGB surfaces: pictures, drawing with
// source-over composition, fonts and text, pixel access and PNG output.
// Colours are 0xAARRGGBB, not premultiplied. No toolkit types leak out of
// this header.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct Image;

namespace platform {

enum StringAlignment : int32_t { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// Font style bits.
inline constexpr int32_t FontStyleBold = 1;
inline constexpr int32_t FontStyleItalic = 2;
inline constexpr int32_t FontStyleUnderline = 4;
inline constexpr int32_t FontStyleStrikeout = 8;

struct GRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    friend bool operator==(const GRect&, const GRect&) = default;
};
struct GRectF {
    float X = 0, Y = 0, Width = 0, Height = 0;
};
struct GSizeF {
    float Width = 0, Height = 0;
};

inline GRect MakeRectGP(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, w, h}; }
inline GRectF MakeRectFGP(float x, float y, float w, float h) { return {x, y, w, h}; }

// A picture in memory. Empty (null) pictures have no pixels; every drawing
// operation on or with an empty picture does nothing.
class Bitmap {
public:
    Bitmap();
    // A transparent (all zero) 32-bit ARGB picture.
    Bitmap(int width, int height);
    ~Bitmap();
    Bitmap(Bitmap&&) noexcept;
    Bitmap& operator=(Bitmap&&) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // A 32-bit picture without alpha (every pixel opaque), filled with one colour.
    static Bitmap CreateRgb(int width, int height, uint32_t fill);
    // Decodes picture bytes (PNG and every format the toolkit reads); null on failure.
    static std::unique_ptr<Bitmap> Decode(std::span<const uint8_t> bytes);
    // Decodes a picture file of any readable format; null when missing or unreadable.
    static std::unique_ptr<Bitmap> DecodeFile(const std::string& path);
    // opaque: take every pixel as opaque (screen captures keep alpha 0).
    static Bitmap FromImage(const ::Image& image, bool opaque = false);

    bool IsNull() const;
    int Width() const;
    int Height() const;
    bool HasAlpha() const;

    std::unique_ptr<Bitmap> Clone() const;
    // A copy of the area (x, y, w, h) with every pixel made opaque: the colour
    // channels as stored on the composition surface, alpha 255. Parts of the
    // area outside the picture stay transparent.
    std::unique_ptr<Bitmap> OpaqueCopy(int x, int y, int w, int h) const;

    uint32_t GetPixel(int x, int y) const;  // 0 outside the picture
    void SetPixel(int x, int y, uint32_t argb);
    void Clear(uint32_t argb);
    ::Image ToImage() const;
    // Writes a PNG, replacing an older file; false when it cannot be written.
    bool SavePng(const std::string& path) const;

    struct Impl;
    Impl* impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

// For every pixel of source, destination becomes newColor where the source
// pixel equals oldColor exactly, otherwise the source pixel. Both pictures
// must have the same size (nothing happens otherwise).
void ReplaceColor(const Bitmap& source, Bitmap& destination, uint32_t newColor, uint32_t oldColor);

// Rows of pixels whose alpha is above 50, continuing while alpha >= 50, as
// one-pixel-high rectangles moved by (dx, dy).
std::vector<GRect> AlphaRuns(const Bitmap& picture, int dx, int dy);

// A font by family name. A family that is not installed falls back to
// DefaultFontFamily(), so text is always drawn.
struct TextFont {
    std::string Family;
    float SizePx = 11;
    int32_t Style = 0;
};
// The generic sans-serif family of the system.
std::string GenericSansSerifFamily();
// The family used when the asked one is missing ("DejaVu Sans").
std::string DefaultFontFamily();
bool FontFamilyInstalled(const std::string& family);
// Drops the fonts opened for drawing text and their glyph caches; the next
// text drawn opens them again. For a program whose windows are all hidden.
void ReleaseTextCaches();

// A closed figure of arcs and straight edges, filled with the alternate rule.
class GraphicsPath {
public:
    GraphicsPath();
    ~GraphicsPath();
    GraphicsPath(GraphicsPath&&) noexcept;
    GraphicsPath& operator=(GraphicsPath&&) noexcept;
    // Arc of the ellipse in the box (x, y, w, h), angles in degrees, clockwise
    // on screen from the positive x axis.
    void AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle);
    void CloseFigure();

    struct Impl;
    Impl* impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

// Rounded rectangle spanning x..x+width-1 and y..y+height-1 with corner
// diameter d (limited to the width and the height).
GraphicsPath RoundRectPath(GRect rect, int d);

// Draws on one picture; lives for one drawing step. Pixel units, no
// smoothing of shapes, antialiased text.
class Graphics {
public:
    explicit Graphics(Bitmap& target);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void Clear(uint32_t argb);
    // Source-over; scaled when the rectangles differ in size.
    void DrawImage(const Bitmap& picture, GRect destination, GRect source);
    // At its own size.
    void DrawImage(const Bitmap& picture, int x, int y);
    void FillRectangle(uint32_t argb, GRectF rect);
    // Outline with a pen of width 1: covers x..x+width and y..y+height.
    void DrawRectangle(uint32_t argb, GRect rect);
    void FillPath(uint32_t argb, const GraphicsPath& path);
    void DrawPath(uint32_t argb, const GraphicsPath& path);
    // Bounding box of the text laid out from (0, 0); line breaks honoured.
    GSizeF MeasureString(const std::string& text, const TextFont& font) const;
    // Text in the box with the alignments; a box width or height of 0 means no
    // limit in that direction. Line breaks (CR LF, LF, CR) start new lines.
    void DrawString(const std::string& text, const TextFont& font, uint32_t argb, GRectF box,
                    StringAlignment hAlign, StringAlignment vAlign);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Measures without a target picture.
GSizeF MeasureString(const std::string& text, const TextFont& font);

}  // namespace platform
