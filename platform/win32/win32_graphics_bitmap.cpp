// Pictures of the graphics API on Windows: pixels in our own memory, GDI+
// for decoding and PNG encoding.
#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "common/file_io.h"
#include "common/image.h"
#include "platform/win32/win32_gdiplus.h"

namespace platform {

namespace win32 {
namespace {

// Holds one GDI+ startup for its lifetime; shutdown runs only when startup succeeded, with the
// token startup returned.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        ok_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (ok_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

// No null check is needed: unique_ptr never calls its deleter for a null pointer, so a failed
// SHCreateMemStream releases nothing.
struct ComRelease {
    void operator()(IUnknown* p) const { p->Release(); }
};
using StreamPtr = std::unique_ptr<IStream, ComRelease>;

// The picture's pixels in a new bitmap (premultiplied or not) that GDI+ owns.
std::unique_ptr<Bitmap> FromGdiplus(Gdiplus::Bitmap& source) {
    const int w = static_cast<int>(source.GetWidth()), h = static_cast<int>(source.GetHeight());
    // A stream GDI+ could not decode shows up as a failed status or a zero size.
    if (source.GetLastStatus() != Gdiplus::Ok || w <= 0 || h <= 0) return nullptr;
    auto out = std::make_unique<Bitmap>(w, h);
    // ImageLockModeUserInputBuf makes LockBits convert the source straight into the new bitmap's
    // pixels as non-premultiplied ARGB, w * 4 bytes a row, so no second copy is needed.
    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(w);
    data.Height = static_cast<UINT>(h);
    data.Stride = w * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = out->impl()->pixels.data();
    Gdiplus::Rect all(0, 0, w, h);
    if (source.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                        &data) != Gdiplus::Ok)
        return nullptr;
    source.UnlockBits(&data);
    // The pixels are then premultiplied in place to match Bitmap::Impl's layout.
    for (uint32_t& p : out->impl()->pixels) p = Premultiply(p);
    return out;
}

// Sizes a buffer from GDI+'s encoder list, fills it and returns the CLSID of the first encoder
// whose MIME type matches, such as "image/png"; false when none does.
bool EncoderFor(const wchar_t* mime, CLSID& clsid) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::vector<uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, mime) == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

}  // namespace

// A function-local static: constructed once on the first call, even from several threads, and
// destroyed as the process exits.
void EnsureGdiplus() { static GdiplusSession session; }

// Each colour channel becomes round(c * a / 255): a = 128, c = 255 gives (32640 + 127) / 255 =
// 128. Opaque pixels pass unchanged and fully transparent ones become 0.
uint32_t Premultiply(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto ch = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | ch(argb >> 16 & 0xFF) << 16 | ch(argb >> 8 & 0xFF) << 8 | ch(argb & 0xFF);
}

// The inverse, round(c * 255 / a), capped at 255: a = 128, c = 128 gives (32640 + 64) / 128 = 255.
uint32_t Unpremultiply(uint32_t pargb) {
    const uint32_t a = pargb >> 24;
    if (a == 255) return pargb;
    if (a == 0) return 0;
    auto ch = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | ch(pargb >> 16 & 0xFF) << 16 | ch(pargb >> 8 & 0xFF) << 8 | ch(pargb & 0xFF);
}

std::unique_ptr<Gdiplus::Bitmap> WrapPixels(const Bitmap& picture) {
    EnsureGdiplus();
    if (picture.IsNull()) return nullptr;
    Bitmap::Impl& p = *picture.impl();
    // The stride w * 4 and the PARGB format match Bitmap::Impl exactly, which is what lets GDI+
    // work on the pixels in place.
    auto b = std::make_unique<Gdiplus::Bitmap>(p.width, p.height, p.width * 4, PixelFormat32bppPARGB,
                                               reinterpret_cast<BYTE*>(p.pixels.data()));
    if (b->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return b;
}

}  // namespace win32

using win32::Premultiply;
using win32::Unpremultiply;

Bitmap::Bitmap() : d(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int width, int height) : Bitmap() {
    // A non-positive size leaves the picture null; otherwise every pixel starts as 0, transparent
    // black.
    if (width > 0 && height > 0) {
        d->width = width;
        d->height = height;
        d->pixels.assign(static_cast<std::size_t>(width) * height, 0u);
    }
}

Bitmap::~Bitmap() = default;
// The source is left holding a fresh, null Impl, so a moved-from bitmap still answers IsNull with
// true. Assignment swaps, handing the old contents to the source.
Bitmap::Bitmap(Bitmap&& other) noexcept : d(std::make_unique<Impl>()) { std::swap(d, other.d); }
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    std::swap(d, other.d);
    return *this;
}

// With alpha off, Clear and SetPixel force every pixel opaque, and SavePng writes no alpha
// channel.
Bitmap Bitmap::CreateRgb(int width, int height, uint32_t fill) {
    Bitmap b(width, height);
    b.d->alpha = false;
    b.Clear(fill);
    return b;
}

std::unique_ptr<Bitmap> Bitmap::Decode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    win32::EnsureGdiplus();
    win32::StreamPtr stream(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    if (!stream) return nullptr;
    Gdiplus::Bitmap decoded(stream.get(), FALSE);
    return win32::FromGdiplus(decoded);
}

std::unique_ptr<Bitmap> Bitmap::DecodeFile(const std::string& path) {
    if (path.empty()) return nullptr;
    const std::wstring wide = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
    win32::EnsureGdiplus();
    // Through a stream: a bitmap made from a file name keeps the file locked.
    IStream* raw = nullptr;
    // STGM_SHARE_DENY_NONE lets other programs keep the file open for reading or writing while it
    // is decoded.
    if (FAILED(SHCreateStreamOnFileEx(wide.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                      nullptr, &raw)))
        return nullptr;
    win32::StreamPtr stream(raw);
    Gdiplus::Bitmap decoded(stream.get(), FALSE);
    return win32::FromGdiplus(decoded);
}

// With opaque set the alpha byte becomes 255 and the colour channels stay as given; otherwise each
// pixel is premultiplied. The picture's alpha flag stays on either way.
Bitmap Bitmap::FromImage(const ::Image& image, bool opaque) {
    Bitmap b(image.width, image.height);
    if (b.IsNull()) return b;
    std::transform(image.pixels.begin(), image.pixels.end(), b.d->pixels.begin(),
                   [opaque](uint32_t p) { return opaque ? p | 0xFF000000u : Premultiply(p); });
    return b;
}

bool Bitmap::IsNull() const { return d->pixels.empty(); }
int Bitmap::Width() const { return d->width; }
int Bitmap::Height() const { return d->height; }
bool Bitmap::HasAlpha() const { return !IsNull() && d->alpha; }

// Copies the whole Impl, pixels and alpha flag alike.
std::unique_ptr<Bitmap> Bitmap::Clone() const {
    auto b = std::make_unique<Bitmap>();
    *b->d = *d;
    return b;
}

// Rows and columns that fall outside this picture stay 0 in the copy: with x = -2 the first two
// columns of every row are transparent.
std::unique_ptr<Bitmap> Bitmap::OpaqueCopy(int x, int y, int w, int h) const {
    auto b = std::make_unique<Bitmap>(w, h);
    if (b->IsNull() || IsNull()) return b;
    for (int row = 0; row < h; ++row) {
        const int sy = y + row;
        if (sy < 0 || sy >= d->height) continue;
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            if (sx < 0 || sx >= d->width) continue;
            // The stored (premultiplied) channels read as an opaque colour.
            b->d->pixels[static_cast<std::size_t>(row) * w + col] =
                0xFF000000u | (d->pixels[static_cast<std::size_t>(sy) * d->width + sx] & 0x00FFFFFFu);
        }
    }
    return b;
}

uint32_t Bitmap::GetPixel(int x, int y) const {
    // Returns straight ARGB; positions outside the picture give 0.
    if (IsNull() || x < 0 || y < 0 || x >= d->width || y >= d->height) return 0;
    return Unpremultiply(d->pixels[static_cast<std::size_t>(y) * d->width + x]);
}

void Bitmap::SetPixel(int x, int y, uint32_t argb) {
    if (IsNull() || x < 0 || y < 0 || x >= d->width || y >= d->height) return;
    // Pictures with alpha store the colour premultiplied; pictures without it ignore the given
    // alpha and store 255.
    d->pixels[static_cast<std::size_t>(y) * d->width + x] = d->alpha ? Premultiply(argb) : argb | 0xFF000000u;
}

void Bitmap::Clear(uint32_t argb) {
    std::fill(d->pixels.begin(), d->pixels.end(), d->alpha ? Premultiply(argb) : argb | 0xFF000000u);
}

::Image Bitmap::ToImage() const {
    ::Image out;
    // A null picture gives a default Image; otherwise each pixel is converted back to straight
    // ARGB.
    if (IsNull()) return out;
    out = ::Image(d->width, d->height);
    std::transform(d->pixels.begin(), d->pixels.end(), out.pixels.begin(), Unpremultiply);
    return out;
}

bool Bitmap::SavePng(const std::string& path) const {
    if (IsNull() || path.empty()) return false;
    win32::EnsureGdiplus();
    CLSID png{};
    if (!win32::EncoderFor(L"image/png", png)) return false;
    ::Image straight = ToImage();
    // GDI+ reads the straight copy in place, so it must live until Save returns;
    // PixelFormat32bppRGB leaves out the alpha byte for pictures without alpha.
    Gdiplus::Bitmap picture(d->width, d->height, d->width * 4, d->alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB,
                            reinterpret_cast<BYTE*>(straight.pixels.data()));
    IStream* raw = nullptr;
    // The PNG is encoded into a growable memory stream first, so the file is written only once
    // encoding has succeeded.
    if (picture.GetLastStatus() != Gdiplus::Ok || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &raw))) return false;
    win32::StreamPtr stream(raw);
    if (picture.Save(stream.get(), &png, nullptr) != Gdiplus::Ok) return false;
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    // Save leaves the stream's position at its end; it is moved back to the start before the
    // bytes, sized by Stat, are read out whole.
    LARGE_INTEGER start{};
    ULONG read = 0;
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
        return false;
    return ReplaceFileAtomically(path, bytes, kPublicFileMode).Ok();
}

// Does nothing unless both pictures are non-null and of equal size.
void ReplaceColor(const Bitmap& source, Bitmap& destination, uint32_t newColor, uint32_t oldColor) {
    if (source.IsNull() || destination.IsNull() || source.Width() != destination.Width() ||
        source.Height() != destination.Height())
        return;
    const std::vector<uint32_t>& src = source.impl()->pixels;
    Bitmap::Impl& dst = *destination.impl();
    // The destination is marked as having alpha so the replacement keeps its own alpha; each pixel
    // equal to oldColor once unpremultiplied becomes newColor, premultiplied, and all others are
    // copied as stored.
    dst.alpha = true;
    const uint32_t replacement = Premultiply(newColor);
    std::transform(src.begin(), src.end(), dst.pixels.begin(),
                   [&](uint32_t p) { return Unpremultiply(p) == oldColor ? replacement : p; });
}

// One rectangle, one pixel tall and shifted by dx and dy, per horizontal run of visible pixels: a
// run starts at alpha above 50 and goes on while alpha is at least 50. Row alphas {0, 200, 200, 0}
// at y = 0 with dx = 10 give {11, dy, 2, 1}.
std::vector<GRect> AlphaRuns(const Bitmap& picture, int dx, int dy) {
    std::vector<GRect> runs;
    if (picture.IsNull()) return runs;
    const Bitmap::Impl& p = *picture.impl();
    for (int y = 0; y < p.height; ++y) {
        const uint32_t* line = p.pixels.data() + static_cast<std::size_t>(y) * p.width;
        int x = 0;
        while (x < p.width) {
            if ((line[x] >> 24) <= 50) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < p.width && (line[x] >> 24) >= 50) ++x;
            runs.push_back({x0 + dx, y + dy, x - x0, 1});
        }
    }
    return runs;
}

}  // namespace platform
