#include "upload/picture_prep.h"

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/text.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/resample.h"
#include "upload/upload_module.h"

namespace upload {
namespace {

// Rounds to the nearest integer, halves to the even neighbour.
int32_t Nearest(double x) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(saved);
    return static_cast<int32_t>(r);
}

}  // namespace

int PicKindByName(std::string_view FileName) {
    const std::string name = LowerAscii(FileName);
    if (EndsWith(name, "jpeg") || EndsWith(name, "jpg")) return 1;
    if (EndsWith(name, "png")) return 2;
    if (EndsWith(name, "gif")) return 3;
    return 0;
}

bool FitPictureSize(int32_t MaxWidth, int32_t MaxHeight, int32_t Width, int32_t Height, int32_t& NewWidth,
                    int32_t& NewHeight) {
    const int32_t H = MaxWidth > 0 ? MaxWidth : 0;
    const int32_t V = MaxHeight > 0 ? MaxHeight : 0;
    const int32_t W = Width, Hp = Height;
    NewWidth = W;
    NewHeight = Hp;
    if (W <= 0 || Hp <= 0) return false;
    if (H == 0 && V == 0) return false;
    if (H == 0 && V >= Hp) return false;
    if (V == 0 && H >= W) return false;
    if (H >= W && V >= Hp) return false;
    NewWidth = H;
    NewHeight = V;
    if (H == 0) {
        NewWidth = Nearest(double(V) / double(Hp) * double(W));
    } else if (V == 0) {
        NewHeight = Nearest(double(H) / double(W) * double(Hp));
    } else {
        const int32_t A = Nearest(double(V) / double(Hp) * double(W));
        const int32_t B = Nearest(double(H) / double(W) * double(Hp));
        if (H < A) {
            NewWidth = H;
            NewHeight = B;
        } else {
            NewWidth = A;
            NewHeight = V;
        }
    }
    // A very thin picture would otherwise round to nothing.
    if (NewWidth < 1) NewWidth = 1;
    if (NewHeight < 1) NewHeight = 1;
    return true;
}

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

bool ReadWholeFile(const std::string& FileName, std::vector<uint8_t>& Bytes) {
    Bytes.clear();
    // Only regular files: a folder or a device has no size to read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(FileName), ec)) return false;
    try {
        std::ifstream in(FileName, std::ios::binary);
        if (!in) return false;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < 0) return false;
        in.seekg(0, std::ios::beg);
        Bytes.resize(static_cast<std::size_t>(size));
        if (size > 0 && !in.read(reinterpret_cast<char*>(Bytes.data()), size)) {
            Bytes.clear();
            return false;
        }
    } catch (const std::exception&) {
        Bytes.clear();
        return false;
    }
    return true;
}

bool PngFileToJpeg(const std::string& FileName, int Quality, std::vector<uint8_t>& Jpeg) {
    Jpeg.clear();
    const auto picture = codecs::DecodePngFile(FileName);
    if (!picture || picture->empty()) return false;
    Jpeg = codecs::EncodeJpeg(*picture, Quality);
    return !Jpeg.empty();
}

bool PrepareOnePicture(const std::string& FileName, bool AsPng) {
    OnePicStream.clear();
    if (AsPng) {
        OnePicIsPng = true;
        if (!ReadWholeFile(FileName, OnePicStream) || OnePicStream.empty()) {
            OnePicStream.clear();
            return false;
        }
        return true;
    }
    OnePicIsPng = false;
    return PngFileToJpeg(FileName, kOnePicJpegQuality, OnePicStream);
}

}  // namespace upload
