#pragma once
// Windows Imaging Component for the codecs of the Windows build: COM on the
// calling thread for as long as the session lives, and the imaging factory.
// Works on any thread: the UI thread's apartment is used as it is, a worker
// thread joins the multithreaded one.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace codecs::wic {

using Microsoft::WRL::ComPtr;

class TWicSession {
public:
    TWicSession();
    ~TWicSession();
    TWicSession(const TWicSession&) = delete;
    TWicSession& operator=(const TWicSession&) = delete;

    // Null when COM or WIC is not available.
    IWICImagingFactory* Factory() const { return FFactory.Get(); }

private:
    bool FUninitialize = false;
    ComPtr<IWICImagingFactory> FFactory;
};

// A read-only WIC stream over the bytes (which must outlive it).
ComPtr<IWICStream> MemoryStream(IWICImagingFactory& factory, std::span<const uint8_t> data);

// The first frame of data read by the decoder of the container format
// (GUID_ContainerFormatPng, GUID_ContainerFormatJpeg), or null when the
// data is not such a picture.
ComPtr<IWICBitmapFrameDecode> DecodeFirstFrame(const TWicSession& session, const GUID& container,
                                              std::span<const uint8_t> data);

// The frame's pixels as 0xAARRGGBB (non-premultiplied BGRA in memory).
// Nothing when the conversion or the copy fails.
std::optional<Image> FramePixels(const TWicSession& session, IWICBitmapFrameDecode& frame);

}  // namespace codecs::wic
