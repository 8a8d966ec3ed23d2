#pragma once
// Preparing pictures before they leave the machine: the single picture as
// PNG or JPEG, and the reduction of list JPEGs that exceed the user's size
// limits (by the fitting rule of the upload protocol).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/upload_protocol.h"
#include "upload/upload_module.h"

namespace upload {

// Quality of the single picture sent as JPEG.
inline constexpr int kOnePicJpegQuality = 75;
// Quality of a list JPEG after its reduction.
inline constexpr int kShrinkJpegQuality = 90;

enum class TShrinkResult { Unchanged, Reduced, Failed };

// Reduces the JPEG held in Stream in place when it exceeds the limits:
// OnResizing is called first, then the picture is box-filtered to the new
// size and encoded again with quality 90. Failed (Stream untouched) when the
// bytes are not a readable JPEG.
TShrinkResult ShrinkJpeg(std::vector<uint8_t>& Stream, int32_t MaxWidth, int32_t MaxHeight,
                         const std::function<void()>& OnResizing);

// Loads a PNG file and encodes it as JPEG. False when the file is missing,
// unreadable or not a PNG.
bool PngFileToJpeg(const std::string& FileName, int Quality, std::vector<uint8_t>& Jpeg);

// The single picture made from the screenshot file: its bytes unchanged when
// AsPng, else a quality-75 JPEG made from it. Null when the file is missing,
// unreadable or corrupt: no upload must start then.
TOnePicturePtr PrepareOnePicture(const std::string& FileName, bool AsPng);

}  // namespace upload
