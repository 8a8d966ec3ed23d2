#pragma once
// What the host does to an uploaded picture: optional reduction of the
// longer side, optional conversion to JPEG, and the preview.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/image.h"
#include "host/pixel_budget.h"
#include "host/upload_form.h"

enum class TPicFormat { Unknown, Png, Jpeg, Gif };

// The format by the file's first bytes (the name a client gives is not
// trusted).
TPicFormat SniffPictureFormat(std::string_view bytes);

// Default pixel budget: the largest picture the host decodes, and the most
// pixels all decodes in flight hold together, so that small files cannot
// make it allocate gigabytes.
inline constexpr uint64_t kDefaultMaxPixels = 80ull * 1000 * 1000;

// The pixels a PNG or JPEG declares in its header (width times height,
// computed without overflow), before anything is decoded. Nothing for data
// whose header cannot be read or that declares no pixels.
std::optional<uint64_t> DeclaredPixels(std::string_view bytes);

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
    // HTTP status for a refusal: 415 not a picture (or a truncated or
    // inconsistent one), 413 more pixels than the whole budget, 503 the
    // budget stayed taken by other uploads until the deadline.
    int Status = 0;
    std::string Error;
};

// GIF pictures are kept unchanged and are their own preview. PNG and JPEG
// pictures are reduced (form.Resize, longer side to form.ResizeTo) and
// converted (form.Optimize, JPEG of form.JpegQuality); a picture that needs
// neither keeps its own bytes. The preview's longer side is form.ThumbSize
// (a smaller picture is not enlarged); with the "size" caption a strip with
// "<width>x<height>" is added under it. GIF pictures are checked block by
// block and stored without their comments. PNG and JPEG pictures take their
// declared pixels from the budget (waiting until the deadline) for as long
// as they are worked on.
TPrepareResult PreparePicture(std::string_view bytes, const TUploadForm& form, TPixelBudget& budget,
                              std::chrono::steady_clock::time_point deadline, TPreparedPicture& out);

// Draws "<width>x<height>" in a dark strip added under the picture.
Image AddSizeCaption(const Image& picture, int width, int height);
