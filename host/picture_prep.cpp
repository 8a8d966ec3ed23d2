#include "host/picture_prep.h"

#include <cmath>
#include <cstring>
#include <span>

#include "host/gif_check.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/resample.h"

namespace {

constexpr int kPreviewJpegQuality = 85;

std::span<const uint8_t> Bytes(std::string_view data) {
    return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

std::string ToString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

uint32_t BigEndian32(std::string_view data, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[at + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// The size a PNG announces in its header, read before decoding. PNG sides
// are at most 2^31 - 1.
bool PngHeaderSize(std::string_view data, uint64_t& width, uint64_t& height) {
    if (data.size() < 24 || BigEndian32(data, 8) != 13 || data.substr(12, 4) != "IHDR") return false;
    width = BigEndian32(data, 16);
    height = BigEndian32(data, 20);
    return width > 0 && height > 0 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu;
}

// Pictures with transparency are put on white before they are written in a
// format without an alpha channel, so transparent areas do not turn black.
void FlattenOnWhite(Image& picture) {
    for (uint32_t& p : picture.pixels) {
        uint32_t a = p >> 24;
        if (a == 0xFF) continue;
        auto mix = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        uint32_t r = mix((p >> 16) & 0xFF), g = mix((p >> 8) & 0xFF), b = mix(p & 0xFF);
        p = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

std::string Encode(const Image& picture, bool asJpeg, int quality) {
    return asJpeg ? ToString(codecs::EncodeJpeg(picture, quality)) : ToString(codecs::EncodePng(picture));
}

// 3 x 5 pixel glyphs for the size caption: digits, then 'x'. Each row is
// three bits, the highest on the left.
constexpr uint8_t kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 5, 2, 5, 0},
};

}  // namespace

TPicFormat SniffPictureFormat(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return TPicFormat::Png;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3)) return TPicFormat::Jpeg;
    if (bytes.size() >= 10 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a"))
        return TPicFormat::Gif;
    return TPicFormat::Unknown;
}

Image AddSizeCaption(const Image& picture, int width, int height) {
    Image out(picture.width, picture.height + kCaptionStripHeight, 0xFF303030u);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&out.at(0, y), picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                    sizeof(uint32_t) * picture.width);
    std::string text = std::to_string(width) + "x" + std::to_string(height);
    constexpr int scale = 2, advance = 4 * scale;
    int textWidth = static_cast<int>(text.size()) * advance - scale;
    int left = std::max(2, (out.width - textWidth) / 2);
    int top = picture.height + (kCaptionStripHeight - 5 * scale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = kGlyphs[text[i] == 'x' ? 10 : text[i] - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (!(glyph[row] & (4 >> col))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        int x = left + static_cast<int>(i) * advance + col * scale + dx;
                        int y = top + row * scale + dy;
                        if (x < out.width) out.at(x, y) = 0xFFFFFFFFu;
                    }
            }
    }
    return out;
}

std::optional<uint64_t> DeclaredPixels(std::string_view bytes) {
    uint64_t width = 0, height = 0;
    switch (SniffPictureFormat(bytes)) {
        case TPicFormat::Png:
            if (!PngHeaderSize(bytes, width, height)) return std::nullopt;
            break;
        case TPicFormat::Jpeg: {
            auto size = codecs::JpegSize(Bytes(bytes));
            if (!size || size->first <= 0 || size->second <= 0) return std::nullopt;
            width = static_cast<uint64_t>(size->first);
            height = static_cast<uint64_t>(size->second);
            break;
        }
        default: return std::nullopt;
    }
    // Both sides are below 2^32, so the product fits in 64 bits.
    return width * height;
}

TPrepareResult PreparePicture(std::string_view bytes, const TUploadForm& form, TPixelBudget& budget,
                              std::chrono::steady_clock::time_point deadline, TPreparedPicture& out) {
    TPrepareResult result;
    auto refuse = [&](int status, std::string error) {
        result.Status = status;
        result.Error = std::move(error);
        return result;
    };
    TPicFormat format = SniffPictureFormat(bytes);
    TPreparedPicture prepared;

    if (format == TPicFormat::Gif) {
        // Animation and palette would be lost by re-encoding: kept as sent,
        // after a walk over every block.
        TGifInfo gif;
        std::string why;
        if (!CheckGif(bytes, gif, prepared.Data, why)) return refuse(415, why);
        prepared.Ext = "gif";
        prepared.Width = gif.Width;
        prepared.Height = gif.Height;
        out = std::move(prepared);
        result.Ok = true;
        return result;
    }
    if (format == TPicFormat::Unknown) return refuse(415, "not a PNG, JPEG or GIF picture");

    std::optional<uint64_t> pixels = DeclaredPixels(bytes);
    if (!pixels) return refuse(415, format == TPicFormat::Png ? "not a readable PNG" : "not a readable JPEG");
    if (*pixels > budget.Total()) return refuse(413, "the picture has too many pixels");
    TPixelTicket ticket(budget, *pixels, deadline);
    if (!ticket.Held()) return refuse(503, "the host is busy with other pictures, try again later");

    std::optional<Image> decoded =
        format == TPicFormat::Png ? codecs::DecodePng(Bytes(bytes)) : codecs::DecodeJpeg(Bytes(bytes), true);
    if (!decoded || decoded->empty()) return refuse(415, "the picture is damaged or cut short");
    if (static_cast<uint64_t>(decoded->width) * static_cast<uint64_t>(decoded->height) != *pixels)
        return refuse(415, "the picture is not the size its header declares");

    Image picture = std::move(*decoded);
    bool changed = false;
    int newWidth = 0, newHeight = 0;
    // The longer side is limited: the client's fitting rule with a square box.
    if (form.Resize &&
        upload::FitPictureSize(form.ResizeTo, form.ResizeTo, picture.width, picture.height, newWidth, newHeight)) {
        FlattenOnWhite(picture);
        picture = codecs::BoxResample(picture, newWidth, newHeight);
        changed = true;
    }
    bool asJpeg = format == TPicFormat::Jpeg || form.Optimize;
    if (form.Optimize) {
        FlattenOnWhite(picture);
        prepared.Data = Encode(picture, true, form.JpegQuality);
    } else if (changed) {
        prepared.Data = Encode(picture, asJpeg, codecs::kDefaultJpegQuality);
    } else {
        prepared.Data = std::string(bytes);
    }
    if (prepared.Data.empty()) return refuse(415, "the picture cannot be encoded");
    prepared.Ext = asJpeg ? "jpeg" : "png";
    prepared.Width = picture.width;
    prepared.Height = picture.height;

    int thumbWidth = picture.width, thumbHeight = picture.height;
    bool smaller =
        upload::FitPictureSize(form.ThumbSize, form.ThumbSize, picture.width, picture.height, thumbWidth, thumbHeight);
    bool caption = form.Caption == TThumbCaption::Size;
    if (smaller || caption) {
        FlattenOnWhite(picture);
        Image preview = smaller ? codecs::BoxResample(picture, thumbWidth, thumbHeight) : picture;
        if (caption) preview = AddSizeCaption(preview, picture.width, picture.height);
        prepared.PreviewData = Encode(preview, asJpeg, kPreviewJpegQuality);
        prepared.PreviewExt = prepared.Ext;
        prepared.PreviewWidth = preview.width;
        prepared.PreviewHeight = preview.height;
        if (prepared.PreviewData.empty()) return refuse(415, "the preview cannot be encoded");
    }
    out = std::move(prepared);
    result.Ok = true;
    return result;
}
