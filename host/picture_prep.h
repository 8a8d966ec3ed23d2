#pragma once
// What the host does to an uploaded picture: optional reduction of the
// longer side, optional conversion to JPEG, and the preview.
#include <string>
#include <string_view>

#include "common/image.h"
#include "host/upload_form.h"

enum class TPicFormat { Unknown, Png, Jpeg, Gif };

// The format by the file's first bytes (the name a client gives is not
// trusted).
TPicFormat SniffPictureFormat(std::string_view bytes);

// Largest picture the host decodes, in pixels, so that a small file cannot
// make it allocate gigabytes.
inline constexpr long long kMaxPixels = 80LL * 1000 * 1000;

// Height of the strip with the picture size under a "size" preview.
inline constexpr int kCaptionStripHeight = 14;

struct TPreparedPicture {
    std::string Data;   // bytes to store and serve
    std::string Ext;    // "png", "jpeg" or "gif"
    int Width = 0, Height = 0;
    std::string PreviewData;  // empty: the picture is its own preview
    std::string PreviewExt;
    int PreviewWidth = 0, PreviewHeight = 0;
};

struct TPrepareResult {
    bool Ok = false;
    int Status = 0;      // HTTP status for a refusal: 415 not a picture, 413 too many pixels
    std::string Error;
};

// GIF pictures are kept unchanged and are their own preview. PNG and JPEG
// pictures are reduced (form.Resize, longer side to form.ResizeTo) and
// converted (form.Optimize, JPEG of form.JpegQuality); a picture that needs
// neither keeps its own bytes. The preview's longer side is form.ThumbSize
// (a smaller picture is not enlarged); with the "size" caption a strip with
// "<width>x<height>" is added under it.
TPrepareResult PreparePicture(std::string_view bytes, const TUploadForm& form, TPreparedPicture& out);

// Draws "<width>x<height>" in a dark strip added under the picture.
Image AddSizeCaption(const Image& picture, int width, int height);
