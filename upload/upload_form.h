#pragma once
// The upload form: its lines, the multipart body built from them, and the
// boundary.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/upload_protocol.h"

#include "upload/upload_params.h"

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
// a file is never copied into a second buffer. File bytes are referenced,
// not copied: they must outlive the body.
class TMultipartBody {
public:
    explicit TMultipartBody(std::string Boundary);

    void AddText(const std::string& Name, const std::string& Value);
    void AddFile(const std::string& Name, const std::string& FileName, const std::string& ContentType,
                 std::span<const uint8_t> Bytes);
    // Writes the closing line; call once, after the last part.
    void Close();

    const std::string& Boundary() const { return FBoundary; }
    std::string ContentType() const { return "multipart/form-data; boundary=" + FBoundary; }
    uint64_t Size() const { return FSize; }

    // Copies up to Size bytes of the body from the read position on and
    // advances it; 0 at the end.
    std::size_t Read(char* Dest, std::size_t Size);

private:
    struct Piece {
        std::string Text;                // used when Bytes is empty
        std::span<const uint8_t> Bytes;
    };
    void Append(std::string Text);
    std::string FBoundary;
    std::vector<Piece> FPieces;
    uint64_t FSize = 0;
    std::size_t FPiece = 0;   // read position: piece ...
    std::size_t FOffset = 0;  // ... and offset inside it
};

}  // namespace upload
