#pragma once
// Preparing pictures before they leave the machine: the single picture as
// PNG or JPEG, the kind of a list file from its name, and the reduction of
// list JPEGs that exceed the user's size limits.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace upload {

// Quality of the single picture sent as JPEG.
inline constexpr int kOnePicJpegQuality = 75;
// Quality of a list JPEG after its reduction.
inline constexpr int kShrinkJpegQuality = 90;

// 1 JPEG ("jpeg"/"jpg"), 2 PNG, 3 GIF, 0 other: from the end of the name,
// ignoring letter case; no dot is needed in front of the ending.
int PicKindByName(std::string_view FileName);

// Whether a Width x Height picture must be reduced to fit MaxWidth x
// MaxHeight (a limit of 0 or less leaves that side free), and the new size,
// the aspect kept and rounded half to even. Never enlarges; the new size is
// at least 1 x 1.
bool FitPictureSize(int32_t MaxWidth, int32_t MaxHeight, int32_t Width, int32_t Height, int32_t& NewWidth,
                    int32_t& NewHeight);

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

// Fills OnePicStream and OnePicIsPng from the screenshot file: its bytes
// unchanged when AsPng, else a quality-75 JPEG made from it. False (and an
// empty OnePicStream) when the file is missing, unreadable or corrupt: no
// upload must start then. Runs on the UI thread before the worker starts.
bool PrepareOnePicture(const std::string& FileName, bool AsPng);

// Reads a whole regular file; false when it cannot be read.
bool ReadWholeFile(const std::string& FileName, std::vector<uint8_t>& Bytes);

}  // namespace upload
