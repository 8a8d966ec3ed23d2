#include "platform/graphics.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <iterator>

#include "common/file_io.h"
#include "common/image.h"
#include "platform/codecs/png_codec.h"
#include "platform/qt/graphics_qt.h"

namespace platform {

namespace {

QImage::Format kArgb = QImage::Format_ARGB32_Premultiplied;

QImage Normalised(QImage img) {
    if (img.isNull()) return img;
    if (img.format() == kArgb) return img;
    if (!img.hasAlphaChannel()) return img.convertToFormat(QImage::Format_RGB32).convertToFormat(kArgb);
    return img.convertToFormat(kArgb);
}

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof kPngSignature &&
           std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
}

bool IsPngFile(const std::string& path) {
    uint8_t head[sizeof kPngSignature] = {};
    TFileReader in;
    return in.Open(path) && in.Read(head, sizeof head) == static_cast<int64_t>(sizeof head) && IsPng(head);
}

// PNG (the built-in pictures, screenshots) goes through our own codec: Qt's
// image reader, guessing the format, would load each of its format plugins
// (and their libraries) into the tray process for good.
std::unique_ptr<Bitmap> FromDecoded(const std::optional<::Image>& image) {
    return image ? std::make_unique<Bitmap>(Bitmap::FromImage(*image, /*opaque=*/false)) : nullptr;
}

}  // namespace

Bitmap::Bitmap() : d(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int width, int height) : Bitmap() {
    if (width > 0 && height > 0) {
        d->image = QImage(width, height, kArgb);
        d->image.fill(Qt::transparent);
    }
}

Bitmap::~Bitmap() = default;
Bitmap::Bitmap(Bitmap&& other) noexcept : d(std::make_unique<Impl>()) { std::swap(d, other.d); }
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    std::swap(d, other.d);
    return *this;
}

Bitmap Bitmap::CreateRgb(int width, int height, uint32_t fill) {
    Bitmap b;
    if (width > 0 && height > 0) {
        b.d->image = QImage(width, height, QImage::Format_RGB32);
        b.d->image.fill(QColor::fromRgb(fill | 0xFF000000u));
    }
    return b;
}

std::unique_ptr<Bitmap> Bitmap::Decode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    if (IsPng(bytes)) return FromDecoded(codecs::DecodePng(bytes));
    QImage img = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    if (img.isNull()) return nullptr;
    auto b = std::make_unique<Bitmap>();
    b->d->image = Normalised(std::move(img));
    return b;
}

std::unique_ptr<Bitmap> Bitmap::DecodeFile(const std::string& path) {
    if (path.empty()) return nullptr;
    QString qpath = QString::fromStdString(path);
    if (!QFileInfo(qpath).isFile()) return nullptr;
    if (IsPngFile(path)) return FromDecoded(codecs::DecodePngFile(path));
    QImage img(qpath);
    if (img.isNull()) return nullptr;
    auto b = std::make_unique<Bitmap>();
    b->d->image = Normalised(std::move(img));
    return b;
}

Bitmap Bitmap::FromImage(const ::Image& image, bool opaque) {
    Bitmap b;
    if (image.empty()) return b;
    QImage src(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
               opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    b.d->image = src.convertToFormat(kArgb);  // deep copy
    return b;
}

bool Bitmap::IsNull() const { return d->image.isNull(); }
int Bitmap::Width() const { return d->image.width(); }
int Bitmap::Height() const { return d->image.height(); }
bool Bitmap::HasAlpha() const { return d->image.hasAlphaChannel(); }

std::unique_ptr<Bitmap> Bitmap::Clone() const {
    auto b = std::make_unique<Bitmap>();
    b->d->image = d->image.copy();
    return b;
}

std::unique_ptr<Bitmap> Bitmap::OpaqueCopy(int x, int y, int w, int h) const {
    auto b = std::make_unique<Bitmap>(w, h);
    if (b->IsNull() || IsNull()) return b;
    QImage& out = b->d->image;
    const QImage& in = d->image;
    for (int row = 0; row < h; ++row) {
        int sy = y + row;
        if (sy < 0 || sy >= in.height()) continue;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(row));
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(sy));
        for (int col = 0; col < w; ++col) {
            int sx = x + col;
            if (sx < 0 || sx >= in.width()) continue;
            // The stored (premultiplied) channels read as an opaque colour.
            dst[col] = 0xFF000000u | (src[sx] & 0x00FFFFFFu);
        }
    }
    return b;
}

uint32_t Bitmap::GetPixel(int x, int y) const {
    if (IsNull() || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    const QRgb raw = d->image.pixel(x, y);  // stored value: premultiplied for our ARGB pictures
    return d->image.format() == kArgb ? qUnpremultiply(raw) : raw;
}

void Bitmap::SetPixel(int x, int y, uint32_t argb) {
    if (IsNull() || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    d->image.setPixelColor(x, y, QColor::fromRgba(argb));
}

void Bitmap::Clear(uint32_t argb) {
    if (!IsNull()) d->image.fill(QColor::fromRgba(argb));
}

::Image Bitmap::ToImage() const {
    ::Image out;
    if (IsNull()) return out;
    QImage img = d->image.convertToFormat(QImage::Format_ARGB32);
    out = ::Image(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::copy(src, src + img.width(), out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * img.width());
    }
    return out;
}

bool Bitmap::SavePng(const std::string& path) const {
    if (IsNull()) return false;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImage img = d->image.convertToFormat(d->image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!img.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void ReplaceColor(const Bitmap& source, Bitmap& destination, uint32_t newColor, uint32_t oldColor) {
    if (source.IsNull() || destination.IsNull() || source.Width() != destination.Width() ||
        source.Height() != destination.Height())
        return;
    QImage src = QImageOf(source).convertToFormat(QImage::Format_ARGB32);
    QImage& dst = destination.impl()->image;
    if (dst.format() != QImage::Format_ARGB32_Premultiplied) dst = dst.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb replacement = qPremultiply(newColor);
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < src.width(); ++x) o[x] = s[x] == oldColor ? replacement : qPremultiply(s[x]);
    }
}

std::vector<GRect> AlphaRuns(const Bitmap& picture, int dx, int dy) {
    std::vector<GRect> runs;
    if (picture.IsNull()) return runs;
    const QImage& img = QImageOf(picture);
    const int w = img.width();
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < w) {
            if (qAlpha(line[x]) <= 50) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && qAlpha(line[x]) >= 50) ++x;
            runs.push_back({x0 + dx, y + dy, x - x0, 1});
        }
    }
    return runs;
}

}  // namespace platform
