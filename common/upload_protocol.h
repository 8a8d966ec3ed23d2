#pragma once
// The vocabulary of the upload form that the program posts and the reference
// host reads: field names and values, picture kinds, the usual option values
// and the rule by which a picture is fitted into a size limit. The client
// builds its form from these names and the host parses it from the same, so
// the two cannot drift apart.
#include <array>
#include <cstdint>
#include <string_view>

namespace upload {

// Form fields, in the order the client writes them.
inline constexpr std::string_view kFieldFile = "file1";                 // the picture file
inline constexpr std::string_view kFieldFiles = "files";                // a picture address
inline constexpr std::string_view kFieldStatus = "status";
inline constexpr std::string_view kFieldWatermarkChecked = "watermark_checked";
inline constexpr std::string_view kFieldWatermarkText = "watermark_text";
inline constexpr std::string_view kFieldCheckOrigResize = "check_orig_resize";
inline constexpr std::string_view kFieldOrigResize = "orig_resize";     // longer side after the reduction
inline constexpr std::string_view kFieldOrigRotate = "orig_rotate";
inline constexpr std::string_view kFieldCheckOptimization = "check_optimization";  // convert to JPEG
inline constexpr std::string_view kFieldJpegQuality = "jpeg_quality";
inline constexpr std::string_view kFieldThumbSize = "thumb_size";       // longer side of the preview
inline constexpr std::string_view kFieldThumbText = "thumb_text";
inline constexpr std::string_view kFieldCheckThumb = "check_thumb";     // the preview's caption
inline constexpr std::string_view kFieldSend = "send";
inline constexpr std::string_view kFieldSubmit = "submit";

// Values the client writes.
inline constexpr std::string_view kStatusValue = "2";
inline constexpr std::string_view kCheckedOn = "on";        // watermark_checked, check_optimization
inline constexpr std::string_view kOrigResizeOn = "1";      // check_orig_resize
inline constexpr std::string_view kOrigRotateValue = "0";   // the picture is never turned
inline constexpr std::string_view kSendFile = "1";          // the form carries the picture
inline constexpr std::string_view kSendAddress = "2";       // the host fetches the picture from "files"
inline constexpr std::string_view kSubmitValue = "Загрузить";

// A check box value as the host reads it: "1", "on", "true" or "yes" (any
// letter case, blanks around ignored) is on, anything else off.
bool IsCheckedValue(std::string_view Value);

// The preview's caption: the picture's size, a text, or none.
enum class TThumbCaption { Size, Text, None };

// "size", "text", "no".
std::string_view ThumbCaptionValue(TThumbCaption Caption);
// The value read back, in any letter case with blanks around; anything else
// is no caption.
TThumbCaption ThumbCaptionFromValue(std::string_view Value);
// The stored setting: 0 the picture size, 1 a text, any other value none.
TThumbCaption ThumbCaptionFromSetting(int32_t CheckThumb);

// Option values that apply when a stored setting is 0 and when the host
// receives none it can read.
inline constexpr int32_t kDefaultOrigResize = 640;
inline constexpr int32_t kDefaultJpegQuality = 75;
inline constexpr int32_t kDefaultThumbSize = 180;

// The kinds of picture files the client uploads, known by the file's name.
enum class TPicKind { pkUnknown = 0, pkJpeg = 1, pkPng = 2, pkGif = 3 };

// Picture kind -> extension in the upload's content type and file name.
inline constexpr std::array<std::string_view, 4> PicExtNames = {"", "jpeg", "png", "gif"};
inline std::string_view PicExtName(TPicKind Kind) { return PicExtNames[static_cast<std::size_t>(Kind)]; }

// JPEG ("jpeg"/"jpg"), PNG, GIF or unknown from the end of the name,
// ignoring letter case; no dot is needed in front of the ending.
TPicKind PicKindByName(std::string_view FileName);

// Whether a Width x Height picture must be reduced to fit MaxWidth x
// MaxHeight (a limit of 0 or less leaves that side free), and the new size:
// the picture touches the box on its limiting side, the aspect kept, sides
// rounded to the nearest pixel with halves to even. Never enlarges; the new
// size is at least 1 x 1. When nothing is to be done (the picture fits, or
// a side is not positive) the result is false and the new size is the old.
// The client reduces list JPEGs with it, the host its pictures and previews
// with a square box.
bool FitPictureSize(int32_t MaxWidth, int32_t MaxHeight, int32_t Width, int32_t Height, int32_t& NewWidth,
                    int32_t& NewHeight);

}  // namespace upload
