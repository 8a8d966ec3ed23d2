/*
 * Turns named embedded resources into GDI bitmaps and icons through WIC. Decode runs the resource
 * bytes through a WIC stream, a decoder, its first frame and a conversion to premultiplied 32-bit
 * BGRA, adding a Fant scaler when the picture is not already size by size. ResourceBitmap copies
 * that result into a top-down DIB section, and ResourceIcon pairs the bitmap with an all-zero
 * mask. Any failing step yields an empty result.
 */
#include "platform/win32/win32_picture.h"

#include "platform/win32/win32_com.h"

#include <wincodec.h>

#include <vector>

// windows.h names its own resource lookup so; ours is the embedded pictures.
#ifdef FindResource
#undef FindResource
#endif
#include "resources/resources.h"

namespace platform::win32 {
namespace {

// The picture as a WIC source in premultiplied BGRA, scaled when asked.
ComPtr<IWICBitmapSource> Decode(IWICImagingFactory& wic, const std::string& name, int size) {
    // Empty bytes end decoding at once with an empty result.
    const std::span<const uint8_t> bytes = FindResource(name);
    if (bytes.empty()) return {};
    auto stream = MakeCom<IWICStream>([&](IWICStream** p) { return wic.CreateStream(p); });
    // The const_cast only satisfies InitializeFromMemory's non-const parameter.
    if (!stream || FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
        return {};
    auto decoder = MakeCom<IWICBitmapDecoder>([&](IWICBitmapDecoder** p) {
        return wic.CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, p);
    });
    if (!decoder) return {};
    // Only frame 0 is read, so a file with several frames gives its first picture.
    auto frame = MakeCom<IWICBitmapFrameDecode>([&](IWICBitmapFrameDecode** p) { return decoder->GetFrame(0, p); });
    if (!frame) return {};
    auto converter = MakeCom<IWICFormatConverter>([&](IWICFormatConverter** p) { return wic.CreateFormatConverter(p); });
    if (!converter || FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                                   nullptr, 0, WICBitmapPaletteTypeCustom)))
        return {};
    UINT w = 0, h = 0;
    converter->GetSize(&w, &h);
    // A size of zero or less, or a square picture already at that size, returns the converter
    // unscaled; release hands its reference to the returned pointer. Otherwise the picture is
    // scaled to size by size, so a non-square picture is stretched.
    if (size <= 0 || (static_cast<int>(w) == size && static_cast<int>(h) == size)) return ComPtr<IWICBitmapSource>(converter.release());
    auto scaler = MakeCom<IWICBitmapScaler>([&](IWICBitmapScaler** p) { return wic.CreateBitmapScaler(p); });
    if (!scaler || FAILED(scaler->Initialize(converter.get(), static_cast<UINT>(size), static_cast<UINT>(size),
                                             WICBitmapInterpolationModeFant)))
        return {};
    return ComPtr<IWICBitmapSource>(scaler.release());
}

}  // namespace

BitmapHandle ResourceBitmap(const std::string& name, int size) {
    auto wic = MakeCom<IWICImagingFactory>([](IWICImagingFactory** p) {
        return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(p));
    });
    if (!wic) return {};
    const ComPtr<IWICBitmapSource> source = Decode(*wic, name, size);
    if (!source) return {};
    UINT w = 0, h = 0;
    source->GetSize(&w, &h);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    // A negative height puts row 0 at the top, matching WIC's row order, so CopyPixels can fill
    // the section directly.
    info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return {};
    // Each row is w*4 bytes with no padding, as 32-bit rows are already DWORD-aligned; a 16x16
    // picture copies 16*4*16 = 1024 bytes of premultiplied pixels.
    if (FAILED(source->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) return {};
    return bitmap;
}

UniqueIcon ResourceIcon(const std::string& name, int size) {
    BitmapHandle colour = ResourceBitmap(name, size);
    if (!colour) return {};
    // The alpha of the 32-bit colour bitmap decides; the mask only has to exist.
    const std::vector<BYTE> clear(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
    BitmapHandle mask(CreateBitmap(size, size, 1, 1, clear.data()));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    // CreateIconIndirect copies both bitmaps, so colour and mask can be freed when this returns.
    return UniqueIcon(CreateIconIndirect(&info));
}

}  // namespace platform::win32
