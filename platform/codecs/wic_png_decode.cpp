// PNG reading through WIC (the Windows build; Linux reads with libpng).
#include "platform/codecs/png_codec.h"
#include "platform/codecs/png_limits.h"
#include "platform/codecs/wic_session.h"

namespace codecs {

std::optional<Image> DecodePng(std::span<const uint8_t> data) {
    wic::TWicSession session;
    const wic::ComPtr<IWICBitmapFrameDecode> frame = wic::DecodeFirstFrame(session, GUID_ContainerFormatPng, data);
    if (!frame) return std::nullopt;
    UINT width = 0, height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || !PngSizeAllowed(width, height)) return std::nullopt;
    return wic::FramePixels(session, *frame.Get());
}

}  // namespace codecs
