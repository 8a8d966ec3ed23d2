// fuzz-links: vornika_hostlib
// Upload posts: the multipart body reader and the upload form on top of it.
// Input: the Content-Type value, a newline, then the body.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/multipart.h"
#include "host/upload_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto newline = text.find('\n');
    if (newline == std::string_view::npos) return 0;
    std::string_view contentType = text.substr(0, newline);
    std::string_view body = text.substr(newline + 1);
    std::vector<TFormPart> parts;
    std::string error;
    if (!ParseMultipartForm(contentType, body, parts, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (parts.size() > kMaxFormParts) std::abort();
    std::size_t total = 0;
    for (const TFormPart& part : parts) {
        if (part.Name.empty() || body.find(part.Data) == std::string_view::npos) std::abort();
        total += part.Data.size();
    }
    if (total > body.size()) std::abort();
    TUploadForm form;
    if (ReadUploadForm(parts, form, error)) {
        if (form.ByAddress == form.HasFile) std::abort();
        if (form.ThumbSize < kMinThumb || form.ThumbSize > kMaxThumb) std::abort();
    }
    return 0;
}
