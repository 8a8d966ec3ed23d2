#include "platform/codecs/wic_session.h"

#include <limits>

namespace codecs::wic {

TWicSession::TWicSession() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE: the thread is in a single-threaded apartment
    // already (the UI thread); COM works there and is not ours to close.
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) return;
    FUninitialize = SUCCEEDED(hr);
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&FFactory));
}

TWicSession::~TWicSession() {
    FFactory.Reset();
    if (FUninitialize) CoUninitialize();
}

ComPtr<IWICStream> MemoryStream(IWICImagingFactory& factory, std::span<const uint8_t> data) {
    ComPtr<IWICStream> stream;
    if (data.empty() || data.size() > std::numeric_limits<DWORD>::max()) return nullptr;
    if (FAILED(factory.CreateStream(&stream))) return nullptr;
    // WIC only reads through the pointer it is given here.
    if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()))))
        return nullptr;
    return stream;
}

ComPtr<IWICBitmapFrameDecode> DecodeFirstFrame(const TWicSession& session, const GUID& container,
                                              std::span<const uint8_t> data) {
    IWICImagingFactory* factory = session.Factory();
    if (!factory) return nullptr;
    ComPtr<IWICStream> stream = MemoryStream(*factory, data);
    if (!stream) return nullptr;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(container, nullptr, &decoder))) return nullptr;
    if (FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand))) return nullptr;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame))) return nullptr;
    return frame;
}

std::optional<Image> FramePixels(const TWicSession& session, IWICBitmapFrameDecode& frame) {
    UINT width = 0, height = 0;
    if (FAILED(frame.GetSize(&width, &height))) return std::nullopt;
    if (width == 0 || height == 0) return std::nullopt;

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(session.Factory()->CreateFormatConverter(&converter))) return std::nullopt;
    if (FAILED(converter->Initialize(&frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::nullopt;

    // BGRA in memory is 0xAARRGGBB in a little-endian word.
    Image image(static_cast<int>(width), static_cast<int>(height));
    const UINT stride = width * 4;
    const UINT bytes = stride * height;
    if (FAILED(converter->CopyPixels(nullptr, stride, bytes, reinterpret_cast<BYTE*>(image.pixels.data()))))
        return std::nullopt;
    return image;
}

}  // namespace codecs::wic
