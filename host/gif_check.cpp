#include "host/gif_check.h"

#include <cstdint>

namespace {

class TReader {
public:
    explicit TReader(std::string_view bytes) : Bytes_(bytes) {}
    bool Has(std::size_t n) const { return Bytes_.size() - Pos_ >= n; }
    uint8_t Byte(std::size_t at) const { return static_cast<uint8_t>(Bytes_[Pos_ + at]); }
    int Little16(std::size_t at) const { return Byte(at) | (Byte(at + 1) << 8); }
    std::size_t Pos() const { return Pos_; }
    void Skip(std::size_t n) { Pos_ += n; }
    bool AtEnd() const { return Pos_ == Bytes_.size(); }
    // Skips a chain of data sub-blocks up to and including its terminator.
    bool SkipSubBlocks() {
        while (true) {
            if (!Has(1)) return false;
            std::size_t length = Byte(0);
            Skip(1);
            if (length == 0) return true;
            if (!Has(length)) return false;
            Skip(length);
        }
    }

private:
    std::string_view Bytes_;
    std::size_t Pos_ = 0;
};

std::size_t ColourTableBytes(uint8_t flags) { return (flags & 0x80) ? 3u * (2u << (flags & 0x07)) : 0; }

}  // namespace

bool CheckGif(std::string_view bytes, TGifInfo& info, std::string& cleaned, std::string& reason) {
    auto fail = [&](const char* why) {
        reason = why;
        return false;
    };
    TReader in(bytes);
    if (!in.Has(13) || (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a"))
        return fail("not a GIF");
    TGifInfo result;
    result.Width = in.Little16(6);
    result.Height = in.Little16(8);
    if (result.Width == 0 || result.Height == 0) return fail("the GIF has no size");
    std::size_t screen = 13 + ColourTableBytes(in.Byte(10));
    if (!in.Has(screen)) return fail("the GIF ends in its colour table");
    in.Skip(screen);
    std::string out(bytes.substr(0, screen));

    while (true) {
        if (!in.Has(1)) return fail("the GIF ends before its trailer");
        std::size_t start = in.Pos();
        uint8_t kind = in.Byte(0);
        if (kind == 0x3B) {
            in.Skip(1);
            if (!in.AtEnd()) return fail("bytes after the GIF trailer");
            out += ';';
            break;
        }
        if (kind == 0x21) {
            if (!in.Has(2)) return fail("the GIF ends in an extension");
            bool comment = in.Byte(1) == 0xFE;
            in.Skip(2);
            if (!in.SkipSubBlocks()) return fail("the GIF ends in an extension");
            if (!comment) out += bytes.substr(start, in.Pos() - start);
            continue;
        }
        if (kind != 0x2C) return fail("unknown GIF block");
        if (!in.Has(10)) return fail("the GIF ends in a frame header");
        long left = in.Little16(1), top = in.Little16(3), width = in.Little16(5), height = in.Little16(7);
        if (width == 0 || height == 0 || left + width > result.Width || top + height > result.Height)
            return fail("a GIF frame lies outside the picture");
        std::size_t header = 10 + ColourTableBytes(in.Byte(9));
        if (!in.Has(header + 1)) return fail("the GIF ends in a frame header");
        uint8_t codeSize = in.Byte(header);
        if (codeSize < 2 || codeSize > 8) return fail("bad GIF code size");
        in.Skip(header + 1);
        if (!in.SkipSubBlocks()) return fail("the GIF ends in a frame");
        out += bytes.substr(start, in.Pos() - start);
        ++result.Frames;
    }
    if (result.Frames == 0) return fail("the GIF has no frame");
    info = result;
    cleaned = std::move(out);
    return true;
}
