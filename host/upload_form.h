#pragma once
// The fields of an upload post, read from the parts of its multipart form.
#include <string>
#include <vector>

#include "common/upload_protocol.h"

// One part of a multipart/form-data body.
struct TFormPart {
    std::string Name;
    std::string FileName;     // empty for a text part
    std::string ContentType;  // as the part declared it, may be empty
    std::string Data;
};

using upload::TThumbCaption;

struct TUploadForm {
    // The picture: either the bytes of the file part or an address.
    bool HasFile = false;
    std::string FileName;
    std::string FileData;
    std::string Address;      // upload::kFieldFiles
    bool ByAddress = false;   // sent as an address, or no file but an address

    bool Watermark = false;
    std::string WatermarkText;
    bool Resize = false;      // check_orig_resize
    int ResizeTo = upload::kDefaultOrigResize;  // orig_resize: longer side after the reduction
    bool Optimize = false;    // check_optimization: convert to JPEG
    int JpegQuality = upload::kDefaultJpegQuality;
    int ThumbSize = upload::kDefaultThumbSize;  // longer side of the preview
    TThumbCaption Caption = TThumbCaption::None;
    std::string ThumbText;
};

// Limits applied to the numbers a client sends; values outside them are
// brought to the nearest limit, and unreadable numbers take the defaults.
inline constexpr int kMinResize = 16, kMaxResize = 10000;
inline constexpr int kMinThumb = 16, kMaxThumb = 1000;

// Reads the form. False with a reason when the form cannot be an upload: a
// part without a name, or neither a file nor an address to take the picture
// from. The first part of a name wins, as with the client's single parts.
bool ReadUploadForm(const std::vector<TFormPart>& parts, TUploadForm& form, std::string& error);
