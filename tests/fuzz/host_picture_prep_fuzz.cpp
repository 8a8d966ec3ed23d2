// fuzz-links: vornika_hostlib
// Uploaded bytes through the host's whole picture preparation: sniffing,
// header sizes, the pixel budget, strict decoding, GIF walking, reduction,
// previews with a size caption and re-encoding.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/picture_prep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the options, the rest is the picture.
    uint8_t options = data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TUploadForm form;
    form.Resize = options & 1;
    form.ResizeTo = 16 + (options >> 4) * 8;
    form.Optimize = options & 2;
    form.ThumbSize = 16 + ((options >> 2) & 3) * 16;
    form.Caption = (options & 0x40) ? TThumbCaption::Size : TThumbCaption::None;
    // A small budget keeps every decode within a few megabytes.
    TPixelBudget budget(1u << 20);
    TPreparedPicture out;
    TPrepareResult result = PreparePicture(bytes, form, budget, std::chrono::steady_clock::now(), out);
    if (result.Ok) {
        if (out.Data.empty() || out.Width <= 0 || out.Height <= 0) std::abort();
        if (out.Ext != "png" && out.Ext != "jpeg" && out.Ext != "gif") std::abort();
        if (out.Ext != "gif" && static_cast<uint64_t>(out.Width) * out.Height > budget.Total()) std::abort();
    } else if (result.Status != 413 && result.Status != 415 && result.Status != 503) {
        std::abort();
    }
    return 0;
}
