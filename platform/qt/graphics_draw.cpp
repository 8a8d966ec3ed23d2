// Drawing, fonts and text of the graphics API.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/graphics.h"
#include "platform/qt/graphics_qt.h"

namespace platform {

namespace {

QColor ToColor(uint32_t argb) { return QColor::fromRgba(argb); }

// Line breaks of every kind become '\n' for the toolkit.
QString ToQText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QFont MakeQFont(const TextFont& font) {
    std::string family = font.Family;
    if (family.empty() || !FontFamilyInstalled(family)) family = DefaultFontFamily();
    QFont f(QString::fromStdString(family));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.SizePx))));
    f.setBold((font.Style & FontStyleBold) != 0);
    f.setItalic((font.Style & FontStyleItalic) != 0);
    f.setUnderline((font.Style & FontStyleUnderline) != 0);
    f.setStrikeOut((font.Style & FontStyleStrikeout) != 0);
    return f;
}

// Fonts and their metrics are looked up once per family, size and style:
// list boxes measure thousands of segments with a handful of fonts.
struct CachedFont {
    QFont font;
    QFontMetricsF metrics;
};

using FontCache = std::map<std::tuple<std::string, int, int32_t>, std::unique_ptr<CachedFont>>;

FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

const CachedFont& FontFor(const TextFont& font) {
    FontCache& cache = Fonts();
    const auto key = std::make_tuple(font.Family, static_cast<int>(std::lround(font.SizePx)), font.Style);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont f = MakeQFont(font);
        it = cache.emplace(key, std::make_unique<CachedFont>(CachedFont{f, QFontMetricsF(f)})).first;
    }
    return *it->second;
}

Qt::Alignment HorizontalFlag(StringAlignment a) {
    switch (a) {
        case StringAlignmentCenter: return Qt::AlignHCenter;
        case StringAlignmentFar: return Qt::AlignRight;
        default: return Qt::AlignLeft;
    }
}

Qt::Alignment VerticalFlag(StringAlignment a) {
    switch (a) {
        case StringAlignmentCenter: return Qt::AlignVCenter;
        case StringAlignmentFar: return Qt::AlignBottom;
        default: return Qt::AlignTop;
    }
}

}  // namespace

std::string DefaultFontFamily() {
    static const std::string family = [] {
        // The skin's texts are laid out for Tahoma, which Linux lacks: Liberation
        // Sans keeps them about as wide; DejaVu Sans is wider but everywhere.
        for (const char* family : {"Liberation Sans", "DejaVu Sans"})
            if (FontFamilyInstalled(family)) return std::string(family);
        // Never nothing: whatever the system offers as its general font.
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    }();
    return family;
}

std::string GenericSansSerifFamily() {
    static const std::string family = [] {
        QFont f(QStringLiteral("Sans Serif"));
        f.setStyleHint(QFont::SansSerif);
        std::string name = QFontInfo(f).family().toStdString();
        return name.empty() ? DefaultFontFamily() : name;
    }();
    return family;
}

bool FontFamilyInstalled(const std::string& family) {
    if (family.empty()) return false;
    static std::map<std::string, bool> known;
    auto it = known.find(family);
    if (it == known.end()) it = known.emplace(family, QFontDatabase::hasFamily(QString::fromStdString(family))).first;
    return it->second;
}

// Qt keeps each font it opened, with its file mapped and its glyphs cached,
// for as long as the program runs; on a small window's first text that is
// about a megabyte. Qt drops fonts that came from the old cache by itself.
void ReleaseTextCaches() {
    Fonts().clear();
    QFont::cleanup();
}

GSizeF MeasureString(const std::string& text, const TextFont& font) {
    if (text.empty()) return {};
    QSizeF size = FontFor(font).metrics.size(0, ToQText(text));
    return {static_cast<float>(size.width()), static_cast<float>(size.height())};
}

// Paths ----------------------------------------------------------------------

struct GraphicsPath::Impl {
    QPainterPath path;
    bool figureOpen = false;
};

GraphicsPath::GraphicsPath() : d(std::make_unique<Impl>()) { d->path.setFillRule(Qt::OddEvenFill); }
GraphicsPath::~GraphicsPath() = default;
GraphicsPath::GraphicsPath(GraphicsPath&& other) noexcept : d(std::make_unique<Impl>()) { std::swap(d, other.d); }
GraphicsPath& GraphicsPath::operator=(GraphicsPath&& other) noexcept {
    std::swap(d, other.d);
    return *this;
}

void GraphicsPath::AddArc(float x, float y, float w, float h, float startAngle, float sweepAngle) {
    // Our angles turn clockwise on screen, the toolkit's counter-clockwise.
    QRectF box(x, y, w, h);
    if (!d->figureOpen) {
        d->path.arcMoveTo(box, -startAngle);
        d->figureOpen = true;
    }
    d->path.arcTo(box, -startAngle, -sweepAngle);  // joined to the figure by a straight edge
}

void GraphicsPath::CloseFigure() {
    d->path.closeSubpath();
    d->figureOpen = false;
}

// Graphics -------------------------------------------------------------------

struct Graphics::Impl {
    QPainter painter;
};

Graphics::Graphics(Bitmap& target) : d(std::make_unique<Impl>()) {
    if (!target.IsNull()) {
        d->painter.begin(&target.impl()->image);
        d->painter.setRenderHint(QPainter::Antialiasing, false);
        d->painter.setRenderHint(QPainter::TextAntialiasing, true);
    }
}

Graphics::~Graphics() {
    if (d->painter.isActive()) d->painter.end();
}

void Graphics::Clear(uint32_t argb) {
    if (!d->painter.isActive()) return;
    QPainter& p = d->painter;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(QPoint(0, 0), p.device()->width() > 0 ? QSize(p.device()->width(), p.device()->height()) : QSize()),
               ToColor(argb));
    p.restore();
}

void Graphics::DrawImage(const Bitmap& picture, GRect dst, GRect src) {
    if (!d->painter.isActive() || picture.IsNull() || dst.Width <= 0 || dst.Height <= 0) return;
    const bool scaled = dst.Width != src.Width || dst.Height != src.Height;
    d->painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    d->painter.drawImage(QRectF(dst.X, dst.Y, dst.Width, dst.Height), QImageOf(picture),
                         QRectF(src.X, src.Y, src.Width, src.Height));
}

void Graphics::DrawImage(const Bitmap& picture, int x, int y) {
    if (!d->painter.isActive() || picture.IsNull()) return;
    d->painter.drawImage(QPoint(x, y), QImageOf(picture));
}

void Graphics::FillRectangle(uint32_t argb, GRectF r) {
    if (!d->painter.isActive() || r.Width <= 0 || r.Height <= 0) return;
    d->painter.fillRect(QRectF(r.X, r.Y, r.Width, r.Height), ToColor(argb));
}

void Graphics::DrawRectangle(uint32_t argb, GRect r) {
    if (!d->painter.isActive() || r.Width < 0 || r.Height < 0) return;
    QPainter& p = d->painter;
    p.setPen(QPen(ToColor(argb), 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen covers x..x+width and y..y+height.
    p.drawRect(QRect(r.X, r.Y, r.Width, r.Height));
}

void Graphics::FillPath(uint32_t argb, const GraphicsPath& path) {
    if (!d->painter.isActive()) return;
    d->painter.fillPath(path.impl()->path, ToColor(argb));
}

void Graphics::DrawPath(uint32_t argb, const GraphicsPath& path) {
    if (!d->painter.isActive()) return;
    QPainter& p = d->painter;
    p.setPen(QPen(ToColor(argb), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path.impl()->path);
}

GSizeF Graphics::MeasureString(const std::string& text, const TextFont& font) const {
    return platform::MeasureString(text, font);
}

void Graphics::DrawString(const std::string& text, const TextFont& font, uint32_t argb, GRectF box,
                          StringAlignment hAlign, StringAlignment vAlign) {
    if (!d->painter.isActive() || text.empty()) return;
    QPainter& p = d->painter;
    p.setFont(FontFor(font).font);
    p.setPen(ToColor(argb));
    int flags = static_cast<int>(HorizontalFlag(hAlign) | VerticalFlag(vAlign));
    // A box of zero width or height sets no limit in that direction.
    if (box.Width > 0) flags |= Qt::TextWordWrap;
    if (box.Width <= 0 || box.Height <= 0) flags |= Qt::TextDontClip;
    p.drawText(QRectF(box.X, box.Y, std::max(0.0f, box.Width), std::max(0.0f, box.Height)), flags, ToQText(text));
}

}  // namespace platform
