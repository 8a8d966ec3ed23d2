#include "upload/picture_prep.h"

#include "common/file_io.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/resample.h"

namespace upload {

TShrinkResult ShrinkJpeg(std::vector<uint8_t>& Stream, int32_t MaxWidth, int32_t MaxHeight,
                         const std::function<void()>& OnResizing) {
    if (MaxWidth <= 0 && MaxHeight <= 0) return TShrinkResult::Unchanged;
    const auto size = codecs::JpegSize(Stream);
    if (!size) return TShrinkResult::Failed;
    int32_t w = 0, h = 0;
    if (!FitPictureSize(MaxWidth, MaxHeight, size->first, size->second, w, h)) return TShrinkResult::Unchanged;
    if (OnResizing) OnResizing();
    const auto picture = codecs::DecodeJpeg(Stream);
    if (!picture) return TShrinkResult::Failed;
    const Image reduced = codecs::BoxResample(*picture, w, h);
    std::vector<uint8_t> jpeg = codecs::EncodeJpeg(reduced, kShrinkJpegQuality);
    if (jpeg.empty()) return TShrinkResult::Failed;
    Stream = std::move(jpeg);
    return TShrinkResult::Reduced;
}

bool PngFileToJpeg(const std::string& FileName, int Quality, std::vector<uint8_t>& Jpeg) {
    Jpeg.clear();
    const auto picture = codecs::DecodePngFile(FileName);
    if (!picture || picture->empty()) return false;
    Jpeg = codecs::EncodeJpeg(*picture, Quality);
    return !Jpeg.empty();
}

TOnePicturePtr PrepareOnePicture(const std::string& FileName, bool AsPng) {
    auto picture = std::make_shared<TOnePicture>();
    picture->OnePicIsPng = AsPng;
    const bool ok = AsPng ? ReadWholeFile(FileName, picture->OnePicStream) && !picture->OnePicStream.empty()
                          : PngFileToJpeg(FileName, kOnePicJpegQuality, picture->OnePicStream);
    if (!ok) return nullptr;
    return picture;
}

}  // namespace upload
