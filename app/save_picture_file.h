#pragma once
// Writing a copy of the screenshot where the user asked: the extension
// follows the chosen file type, and the target is replaced only by a
// complete file, never left truncated.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The save dialog's file types, in the dialog's order (1-based indices).
inline constexpr int kSaveFilterPng = 1;
inline constexpr int kSaveFilterJpeg = 2;
inline constexpr int kSaveJpegQuality = 75;

// Name with the extension of the chosen file type: filter 1 ".png", any
// other ".jpg". The extension of the file name (from its last dot; dots in
// folder names and a hidden file's leading dot do not count) is replaced, a
// name without one gets it appended.
std::string ForceSaveExtension(const std::string& FileName, int FilterIndex);

// Writes the screenshot file Source to Target: unchanged as PNG, or
// converted to a quality-75 JPEG. Target is replaced only by a complete
// file (an existing one keeps its permissions); on failure it is left as it
// was and Error receives a reason for the user. Source itself is never
// changed.
bool SaveScreenshotAs(const std::string& Source, const std::string& Target, bool AsPng, std::string& Error);

}  // namespace app
