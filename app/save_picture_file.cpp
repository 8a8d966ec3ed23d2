#include "app/save_picture_file.h"

#include <cstring>
#include <filesystem>
#include <span>

#include "app/app_paths.h"
#include "common/file_io.h"
#include "upload/picture_prep.h"

namespace fs = std::filesystem;

namespace app {

std::string ForceSaveExtension(const std::string& FileName, int FilterIndex) {
    const std::string ext = FilterIndex == kSaveFilterPng ? ".png" : ".jpg";
    // The name starts after the last folder separator of the system's paths.
    const std::size_t nameStart = FileName.size() - FileNameOf(FileName).size();
    const std::size_t dot = FileName.rfind('.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return FileName + ext;
    return FileName.substr(0, dot) + ext;
}

bool SaveScreenshotAs(const std::string& Source, const std::string& Target, bool AsPng, std::string& Error) {
    std::error_code ec;
    if (AsPng && fs::equivalent(Source, Target, ec)) return true;  // already there, unchanged
    std::vector<uint8_t> bytes;
    if (AsPng) {
        if (!ReadWholeFile(Source, bytes)) {
            Error = "не удалось прочитать снимок экрана";
            return false;
        }
    } else if (!upload::PngFileToJpeg(Source, kSaveJpegQuality, bytes)) {
        Error = "не удалось преобразовать снимок экрана в JPEG";
        return false;
    }
    // Saving over a link writes the file it points to; the link stays.
    const TFileWrite written = ReplaceFileAtomically(Target, std::span<const uint8_t>(bytes), kPublicFileMode);
    if (!written.Ok()) Error = std::strerror(written.Error);
    return written.Ok();
}

}  // namespace app
