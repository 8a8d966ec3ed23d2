#include "upload/upload_form.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/file_io.h"
#include "common/text.h"
#include "common/url_text.h"
#include "common/events.h"
#include "common/local_time.h"

namespace upload {

bool IsPictureAddress(const std::string& PicFileName, int32_t UploadIndex) {
    return UploadIndex != SinglePicIndex && StartsWith(PicFileName, "http://");
}

std::vector<TFormLine> MakeFormLines(const std::string& PicFileName, int32_t UploadIndex, const TUploadParams& P) {
    const bool address = IsPictureAddress(PicFileName, UploadIndex);
    const bool single = UploadIndex == SinglePicIndex;
    std::vector<TFormLine> lines;
    auto line = [&lines](std::string_view Name, std::string Value) { lines.push_back({std::string(Name), std::move(Value)}); };
    line(kFieldFile, std::string(kFileMarker) + (address || single ? std::string() : PicFileName));
    line(kFieldFiles, address ? PicFileName : std::string());
    line(kFieldStatus, std::string(kStatusValue));
    if (P.watermark_checked) {
        line(kFieldWatermarkChecked, std::string(kCheckedOn));
        line(kFieldWatermarkText, Utf8Bytes(P.watermark_text));
    }
    if (P.check_orig_resize) {
        line(kFieldCheckOrigResize, std::string(kOrigResizeOn));
        line(kFieldOrigResize, std::to_string(P.orig_resize));
    }
    line(kFieldOrigRotate, std::string(kOrigRotateValue));
    if (P.check_optimization) {
        line(kFieldCheckOptimization, std::string(kCheckedOn));
        line(kFieldJpegQuality, std::to_string(P.jpeg_quality));
    }
    line(kFieldThumbSize, std::to_string(P.thumb_size));
    line(kFieldThumbText, Utf8Bytes(P.thumb_text));
    line(kFieldCheckThumb, std::string(ThumbCaptionValue(ThumbCaptionFromSetting(P.check_thumb))));
    line(kFieldSend, std::string(address ? kSendAddress : kSendFile));
    line(kFieldSubmit, std::string(kSubmitValue));
    return lines;
}

std::string MakeBoundary(std::chrono::system_clock::time_point When) {
    using namespace std::chrono;
    // Whole seconds rounded down, so that the milliseconds are never negative.
    const auto whole = floor<seconds>(When);
    const std::time_t t = static_cast<std::time_t>(whole.time_since_epoch().count());
    const auto ms = duration_cast<milliseconds>(When - whole).count();
    const std::tm tm = LocalTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d%03d", tm.tm_mon + 1, tm.tm_mday, (tm.tm_year % 100 + 100) % 100,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return std::string("--------") + buf;
}

TMultipartBody::TMultipartBody(std::string Boundary) : FBoundary(std::move(Boundary)) {}

TMultipartBody::~TMultipartBody() = default;

void TMultipartBody::Append(std::string Text) {
    if (Text.empty()) return;
    FSize += Text.size();
    FPieces.push_back({std::move(Text), {}, nullptr, 0});
}

void TMultipartBody::AddText(const std::string& Name, const std::string& Value) {
    Append("--" + FBoundary + "\r\nContent-Disposition: form-data; name=\"" + Name + "\"\r\n\r\n" + Value + "\r\n");
}

void TMultipartBody::AddFileHead(const std::string& Name, const std::string& FileName,
                                 const std::string& ContentType) {
    Append("--" + FBoundary + "\r\nContent-Disposition: form-data; name=\"" + Name + "\"; filename=\"" + FileName +
           "\"\r\nContent-Type: " + ContentType + "\r\n\r\n");
}

void TMultipartBody::AddFile(const std::string& Name, const std::string& FileName, const std::string& ContentType,
                             std::span<const uint8_t> Bytes) {
    AddFileHead(Name, FileName, ContentType);
    if (!Bytes.empty()) {
        FSize += Bytes.size();
        FPieces.push_back({std::string(), Bytes, nullptr, 0});
    }
    Append("\r\n");
}

bool TMultipartBody::AddFileFromDisk(const std::string& Name, const std::string& FileName,
                                     const std::string& ContentType, const std::string& Path) {
    auto file = std::make_unique<TFileReader>();
    if (!file->Open(Path)) return false;  // also a folder, a device or a pipe
    const uint64_t size = file->Size();
    AddFileHead(Name, FileName, ContentType);
    if (size > 0) {
        FSize += size;
        FPieces.push_back({std::string(), {}, std::move(file), size});
    }
    Append("\r\n");
    return true;
}

void TMultipartBody::Close() { Append("--" + FBoundary + "--\r\n"); }

std::size_t TMultipartBody::Read(char* Dest, std::size_t Size) {
    std::size_t done = 0;
    while (done < Size && FPiece < FPieces.size()) {
        Piece& p = FPieces[FPiece];
        const uint64_t len = p.Length();
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(Size - done, len - FOffset));
        if (p.File) {
            if (p.File->Read(Dest + done, n) != static_cast<int64_t>(n)) return kReadFailed;
        } else {
            const char* data = p.Bytes.empty() ? p.Text.data() : reinterpret_cast<const char*>(p.Bytes.data());
            std::memcpy(Dest + done, data + FOffset, n);
        }
        done += n;
        FOffset += n;
        if (FOffset == len) {
            p.File.reset();  // closed as soon as it has been sent
            ++FPiece;
            FOffset = 0;
        }
    }
    return done;
}

}  // namespace upload
