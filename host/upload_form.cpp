#include "host/upload_form.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "common/text.h"

namespace {

// Decimal number brought into [low, high]; fallback when there is none or
// when it is not positive (the client sends -1 for a setting never saved).
int ReadNumber(const std::string& value, int fallback, int low, int high) {
    std::string v = TrimBlanks(value);
    long long parsed = 0;
    const char* end = v.data() + v.size();
    auto [ptr, ec] = std::from_chars(v.data(), end, parsed);
    if (v.empty() || ec != std::errc() || ptr != end || parsed <= 0) return fallback;
    return static_cast<int>(std::clamp<long long>(parsed, low, high));
}

}  // namespace

bool ReadUploadForm(const std::vector<TFormPart>& parts, TUploadForm& form, std::string& error) {
    std::map<std::string, const TFormPart*, std::less<>> byName;
    for (const TFormPart& part : parts) {
        if (part.Name.empty()) {
            error = "a form part has no name";
            return false;
        }
        byName.emplace(part.Name, &part);
    }
    auto text = [&](std::string_view name) -> std::string {
        auto it = byName.find(name);
        return it == byName.end() ? std::string() : it->second->Data;
    };

    TUploadForm result;
    if (auto it = byName.find(upload::kFieldFile); it != byName.end() && !it->second->Data.empty()) {
        result.HasFile = true;
        result.FileName = it->second->FileName;
        result.FileData = it->second->Data;
    }
    result.Address = TrimBlanks(text(upload::kFieldFiles));
    bool sendAddress = TrimBlanks(text(upload::kFieldSend)) == upload::kSendAddress;
    if (sendAddress || !result.HasFile) {
        if (result.Address.empty()) {
            error = sendAddress ? "send=2 without a picture address" : "no picture in the form";
            return false;
        }
        result.ByAddress = true;
        result.HasFile = false;
        result.FileData.clear();
    }

    using namespace upload;
    result.Watermark = IsCheckedValue(text(kFieldWatermarkChecked));
    if (result.Watermark) result.WatermarkText = text(kFieldWatermarkText);
    result.Resize = IsCheckedValue(text(kFieldCheckOrigResize));
    result.ResizeTo = ReadNumber(text(kFieldOrigResize), kDefaultOrigResize, kMinResize, kMaxResize);
    result.Optimize = IsCheckedValue(text(kFieldCheckOptimization));
    result.JpegQuality = ReadNumber(text(kFieldJpegQuality), kDefaultJpegQuality, 1, 100);
    result.ThumbSize = ReadNumber(text(kFieldThumbSize), kDefaultThumbSize, kMinThumb, kMaxThumb);
    result.Caption = ThumbCaptionFromValue(text(kFieldCheckThumb));
    result.ThumbText = text(kFieldThumbText);
    form = std::move(result);
    return true;
}
