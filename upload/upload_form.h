#pragma once
// The upload form: its lines, the multipart body built from them, and the
// boundary.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/upload_protocol.h"

#include "upload/upload_params.h"

class TFileReader;

namespace upload {

// Marks the value of the file field: what follows is a local path (empty for
// the single picture and for a picture address). Only that field
// (kFieldFile) may become a file part.
inline constexpr std::string_view kFileMarker = "%File%";

struct TFormLine {
    std::string Name;
    std::string Value;
    bool operator==(const TFormLine&) const = default;
};

// A list entry is a picture address when it starts with "http://" (letter
// case as written); the single picture never is.
bool IsPictureAddress(const std::string& PicFileName, int32_t UploadIndex);

// The form's lines in the order the service expects; lines for options that
// are off are left out.
std::vector<TFormLine> MakeFormLines(const std::string& PicFileName, int32_t UploadIndex, const TUploadParams& Params);

// "--------" and the local time as mmddyyhhnnsszzz.
std::string MakeBoundary(std::chrono::system_clock::time_point When);

// A multipart/form-data body, produced piece by piece while it is sent, so
// a file is never copied into a second buffer. Bytes in memory are
// referenced, not copied: they must outlive the body. A file on disk is read
// while it is sent, however large it is.
class TMultipartBody {
public:
    explicit TMultipartBody(std::string Boundary);
    ~TMultipartBody();
    TMultipartBody(const TMultipartBody&) = delete;
    TMultipartBody& operator=(const TMultipartBody&) = delete;

    void AddText(const std::string& Name, const std::string& Value);
    void AddFile(const std::string& Name, const std::string& FileName, const std::string& ContentType,
                 std::span<const uint8_t> Bytes);
    // A file part whose bytes are the file at Path as it is now: opened here,
    // its size fixed here. False (and no part) when it cannot be opened.
    bool AddFileFromDisk(const std::string& Name, const std::string& FileName, const std::string& ContentType,
                         const std::string& Path);
    // Writes the closing line; call once, after the last part.
    void Close();

    const std::string& Boundary() const { return FBoundary; }
    std::string ContentType() const { return "multipart/form-data; boundary=" + FBoundary; }
    uint64_t Size() const { return FSize; }

    // Copies up to Size bytes of the body from the read position on and
    // advances it; 0 at the end. kReadFailed when a file part has become
    // shorter or unreadable since it was added: the body would no longer be
    // Size() bytes, so it must not be sent.
    static constexpr std::size_t kReadFailed = static_cast<std::size_t>(-1);
    std::size_t Read(char* Dest, std::size_t Size);

private:
    struct Piece {
        std::string Text;                     // used when neither of the two below is
        std::span<const uint8_t> Bytes;
        std::unique_ptr<TFileReader> File;    // read as the body goes out
        uint64_t FileSize = 0;
        uint64_t Length() const { return File ? FileSize : Bytes.empty() ? Text.size() : Bytes.size(); }
    };
    void Append(std::string Text);
    void AddFileHead(const std::string& Name, const std::string& FileName, const std::string& ContentType);
    std::string FBoundary;
    std::vector<Piece> FPieces;
    uint64_t FSize = 0;
    std::size_t FPiece = 0;   // read position: piece ...
    uint64_t FOffset = 0;     // ... and offset inside it
};

}  // namespace upload
