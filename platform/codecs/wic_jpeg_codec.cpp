// JPEG reading and writing through WIC (the Windows build; Linux uses
// libjpeg-turbo). WIC reports no repairs it makes while decoding, so strict
// reading here refuses what is visibly cut short: a file that does not end
// with its end-of-image marker.
#include <algorithm>
#include <cstring>

#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/wic_session.h"

namespace codecs {
namespace {

bool EndsWithEndOfImage(std::span<const uint8_t> data) {
    return data.size() >= 2 && data[data.size() - 2] == 0xFF && data[data.size() - 1] == 0xD9;
}

// The whole content of a stream made by CreateStreamOnHGlobal.
std::vector<uint8_t> StreamBytes(IStream& stream) {
    ULARGE_INTEGER end{};
    if (FAILED(stream.Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end))) return {};
    HGLOBAL memory = nullptr;
    if (FAILED(GetHGlobalFromStream(&stream, &memory))) return {};
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
    if (!bytes) return {};
    std::vector<uint8_t> out(bytes, bytes + end.QuadPart);
    GlobalUnlock(memory);
    return out;
}

// Asks the frame for the quality and for 4:2:0 chroma, the libjpeg defaults
// the Linux build writes. Older WIC knows no subsampling option: ignored then.
bool SetFrameOptions(IWICBitmapFrameEncode& frame, IPropertyBag2& options, int quality) {
    PROPBAG2 name{};
    VARIANT value;
    VariantInit(&value);
    name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    value.vt = VT_R4;
    value.fltVal = static_cast<float>(std::clamp(quality, 1, 100)) / 100.0f;
    if (FAILED(options.Write(1, &name, &value))) return false;
    name.pstrName = const_cast<LPOLESTR>(L"JpegYCrCbSubsampling");
    value.vt = VT_UI1;
    value.bVal = WICJpegYCrCbSubsampling420;
    options.Write(1, &name, &value);
    return SUCCEEDED(frame.Initialize(&options));
}

bool WritePixels(IWICBitmapFrameEncode& frame, const Image& image) {
    const UINT width = static_cast<UINT>(image.width), height = static_cast<UINT>(image.height);
    if (FAILED(frame.SetSize(width, height))) return false;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame.SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR) return false;
    // 24-bit BGR rows, each padded to four bytes as DIBs are.
    const UINT stride = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> rows(static_cast<std::size_t>(stride) * height);
    for (UINT y = 0; y < height; ++y) {
        uint8_t* out = rows.data() + static_cast<std::size_t>(y) * stride;
        const uint32_t* in = image.pixels.data() + static_cast<std::size_t>(y) * width;
        for (UINT x = 0; x < width; ++x) {
            out[3 * x] = static_cast<uint8_t>(in[x]);
            out[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
        }
    }
    return SUCCEEDED(frame.WritePixels(height, stride, static_cast<UINT>(rows.size()), rows.data()));
}

}  // namespace

std::optional<Image> DecodeJpeg(std::span<const uint8_t> data, bool strict) {
    if (strict && !EndsWithEndOfImage(data)) return std::nullopt;
    wic::TWicSession session;
    const wic::ComPtr<IWICBitmapFrameDecode> frame = wic::DecodeFirstFrame(session, GUID_ContainerFormatJpeg, data);
    if (!frame) return std::nullopt;
    std::optional<Image> image = wic::FramePixels(session, *frame.Get());
    // A JPEG has no alpha: every pixel is opaque whatever the converter did.
    if (image)
        for (uint32_t& p : image->pixels) p |= 0xFF000000u;
    return image;
}

std::optional<std::pair<int, int>> JpegSize(std::span<const uint8_t> data) {
    wic::TWicSession session;
    const wic::ComPtr<IWICBitmapFrameDecode> frame = wic::DecodeFirstFrame(session, GUID_ContainerFormatJpeg, data);
    UINT width = 0, height = 0;
    if (!frame || FAILED(frame->GetSize(&width, &height))) return std::nullopt;
    return std::make_pair(static_cast<int>(width), static_cast<int>(height));
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) return {};
    wic::TWicSession session;
    IWICImagingFactory* factory = session.Factory();
    if (!factory) return {};
    wic::ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
    wic::ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
        return {};
    wic::ComPtr<IWICBitmapFrameEncode> frame;
    wic::ComPtr<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(&frame, &options)) || !SetFrameOptions(*frame.Get(), *options.Get(), quality) ||
        !WritePixels(*frame.Get(), image) || FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return {};
    return StreamBytes(*stream.Get());
}

}  // namespace codecs
