#include "host/upload_form.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "common/text.h"

namespace {

bool IsOn(const std::string& value) {
    std::string v = LowerAscii(TrimBlanks(value));
    return v == "1" || v == "on" || v == "true" || v == "yes";
}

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
    std::map<std::string, const TFormPart*> byName;
    for (const TFormPart& part : parts) {
        if (part.Name.empty()) {
            error = "a form part has no name";
            return false;
        }
        byName.emplace(part.Name, &part);
    }
    auto text = [&](const char* name) -> std::string {
        auto it = byName.find(name);
        return it == byName.end() ? std::string() : it->second->Data;
    };

    TUploadForm result;
    if (auto it = byName.find("file1"); it != byName.end() && !it->second->Data.empty()) {
        result.HasFile = true;
        result.FileName = it->second->FileName;
        result.FileData = it->second->Data;
    }
    result.Address = TrimBlanks(text("files"));
    bool sendAddress = TrimBlanks(text("send")) == "2";
    if (sendAddress || !result.HasFile) {
        if (result.Address.empty()) {
            error = sendAddress ? "send=2 without a picture address" : "no picture in the form";
            return false;
        }
        result.ByAddress = true;
        result.HasFile = false;
        result.FileData.clear();
    }

    result.Watermark = IsOn(text("watermark_checked"));
    if (result.Watermark) result.WatermarkText = text("watermark_text");
    result.Resize = IsOn(text("check_orig_resize"));
    result.ResizeTo = ReadNumber(text("orig_resize"), 640, kMinResize, kMaxResize);
    result.Optimize = IsOn(text("check_optimization"));
    result.JpegQuality = ReadNumber(text("jpeg_quality"), 75, 1, 100);
    result.ThumbSize = ReadNumber(text("thumb_size"), 180, kMinThumb, kMaxThumb);
    {
        std::string v = TrimBlanks(text("orig_rotate"));
        int rotate = 0;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), rotate);
        result.Rotate = (ec == std::errc() && ptr == v.data() + v.size()) ? rotate : 0;
    }
    std::string caption = LowerAscii(TrimBlanks(text("check_thumb")));
    result.Caption = caption == "size"   ? TThumbCaption::Size
                     : caption == "text" ? TThumbCaption::Text
                                         : TThumbCaption::None;
    result.ThumbText = text("thumb_text");
    form = std::move(result);
    return true;
}
