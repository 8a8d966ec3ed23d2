/*
 * Checks PreparePicture, which identifies an upload's format by its bytes and decodes it under a
 * shared TPixelBudget. It may then reduce or re-encode the picture as the TUploadForm asks, and it
 * returns the stored bytes plus an optional preview. Helpers build PNG, JPEG and GIF inputs in
 * memory. Table tests then cover format sniffing, the accepted preparations with their sizes, and
 * refused inputs with their status numbers: 415 for what cannot be read and 413 for too many
 * pixels. Further tests check that GIF comment blocks are dropped, that the budget makes a decode
 * wait or fail with 503, and the size-caption strip.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/picture_prep.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"

namespace {

Image Gradient(int w, int h) {
    // Bits 16–23 rise from 0 to 255 across x and bits 8–15 rise down y, with the top byte full and
    // the low byte fixed. For example, with w = 120 the pixel at x = 119 gets 119 × 255 / 119 =
    // 255. max(1, w - 1) avoids a division by zero when a side is 1.
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.at(x, y) = 0xFF000000u | uint32_t((x * 255 / std::max(1, w - 1)) << 16) |
                             uint32_t((y * 255 / std::max(1, h - 1)) << 8) | 0x40u;
    return image;
}

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::span<const uint8_t> AsBytes(const std::string& s) {
    // The returned span points into s, so it is valid only while s lives and is unchanged.
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string PngOf(int w, int h) { return AsString(codecs::EncodePng(Gradient(w, h))); }

// Preparation with a budget of its own that nothing else uses.
TPrepareResult Prepare(const std::string& bytes, const TUploadForm& form, TPreparedPicture& out,
                       uint64_t budgetPixels = kDefaultMaxPixels) {
    // A fresh budget for each call means no other test's tickets can make this one wait, and a
    // deadline of now leaves no time to wait anyway.
    TPixelBudget budget(budgetPixels);
    return PreparePicture(bytes, form, budget, std::chrono::steady_clock::now(), out);
}
std::string JpegOf(int w, int h) { return AsString(codecs::EncodeJpeg(Gradient(w, h), 90)); }
// A JPEG as cameras and editors write it, with a comment segment after the
// start marker: a copy that was re-encoded never carries it (whatever the
// encoder's quality; Wine's WIC writes every JPEG at 75).
std::string WithComment(std::string jpeg) {
    const std::string text = "camera";
    // The segment is inserted at offset 2, right after the two-byte start marker. Its two-byte
    // length, 0x00 then 8, counts the length bytes themselves plus the six text bytes.
    jpeg.insert(2, std::string("\xFF\xFE\x00", 3) + static_cast<char>(text.size() + 2) + text);
    return jpeg;
}

// A GIF whose screen is w x h (one 1x1 image inside it).
std::string GifOf(int w, int h) {
    std::string gif = "GIF89a";
    // Each screen side is written low byte first in two bytes, so w and h must fit in 0..65535.
    gif += char(w & 0xFF);
    gif += char(w >> 8);
    gif += char(h & 0xFF);
    gif += char(h >> 8);
    // Two-colour table, one 1x1 image block, trailer.
    static const char tail[] =
        "\x80\x00\x00\xff\xff\xff\x00\x00\x00"
        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
    // sizeof tail - 1 drops the literal's closing NUL. The zero bytes inside the literal are kept
    // because append is given an explicit length.
    gif.append(tail, sizeof tail - 1);
    return gif;
}

struct SniffCase {
    std::string bytes;
    TPicFormat format;
};

class HostSniff : public ::testing::TestWithParam<SniffCase> {};

TEST_P(HostSniff, ByContentNotName) { EXPECT_EQ(SniffPictureFormat(GetParam().bytes), GetParam().format); }

// The decision rests on the leading bytes alone. A bare "GIF89a" with no screen size, a PNG
// signature cut to four bytes, a BMP header, HTML and empty input are all Unknown.
INSTANTIATE_TEST_SUITE_P(Table, HostSniff,
                         ::testing::Values(SniffCase{PngOf(2, 2), TPicFormat::Png},
                                           SniffCase{JpegOf(2, 2), TPicFormat::Jpeg},
                                           SniffCase{GifOf(2, 2), TPicFormat::Gif},
                                           SniffCase{std::string("GIF87a\x01\x00\x01\x00\x00\x00", 12), TPicFormat::Gif},
                                           SniffCase{"GIF89a", TPicFormat::Unknown},
                                           SniffCase{"\x89PNG", TPicFormat::Unknown},
                                           SniffCase{std::string("BM\x36\x00\x00\x00\x00\x00\x00\x00", 10), TPicFormat::Unknown},
                                           SniffCase{"<html>", TPicFormat::Unknown},
                                           SniffCase{"", TPicFormat::Unknown}));

struct PrepCase {
    const char* what;
    std::string input;
    bool resize;
    int resizeTo;
    bool optimize;
    int thumb;
    TThumbCaption caption;
    const char* ext;
    int w, h;
    // Whether the stored Data must equal the input byte for byte.
    bool keepsBytes;
    bool hasPreview;
    int pw, ph;  // preview size, caption strip included
};

void PrintTo(const PrepCase& c, std::ostream* os) { *os << c.what; }

class HostPreparePicture : public ::testing::TestWithParam<PrepCase> {};

TEST_P(HostPreparePicture, StoredPictureDecodesWithTheExpectedSize) {
    const PrepCase& c = GetParam();
    TUploadForm form;
    form.Resize = c.resize;
    form.ResizeTo = c.resizeTo;
    form.Optimize = c.optimize;
    form.JpegQuality = 50;
    form.ThumbSize = c.thumb;
    form.Caption = c.caption;
    TPreparedPicture out;
    TPrepareResult r = Prepare(c.input, form, out);
    ASSERT_TRUE(r.Ok) << c.what << ": " << r.Error;
    EXPECT_EQ(out.Ext, c.ext) << c.what;
    EXPECT_EQ(out.Width, c.w) << c.what;
    EXPECT_EQ(out.Height, c.h) << c.what;
    // When nothing has to change, the upload is stored exactly as it was sent.
    EXPECT_EQ(out.Data == c.input, c.keepsBytes) << c.what;
    std::optional<Image> stored;
    if (out.Ext == "png") stored = codecs::DecodePng(AsBytes(out.Data));
    if (out.Ext == "jpeg") stored = codecs::DecodeJpeg(AsBytes(out.Data));
    // Only the PNG and JPEG decoders are used here, so a GIF's size is checked only through
    // out.Width and out.Height.
    if (out.Ext != "gif") {
        ASSERT_TRUE(stored) << c.what;
        EXPECT_EQ(stored->width, c.w) << c.what;
        EXPECT_EQ(stored->height, c.h) << c.what;
    }
    EXPECT_EQ(!out.PreviewData.empty(), c.hasPreview) << c.what;
    if (c.hasPreview) {
        EXPECT_EQ(out.PreviewExt, out.Ext);
        auto preview = out.PreviewExt == "png" ? codecs::DecodePng(AsBytes(out.PreviewData))
                                               : codecs::DecodeJpeg(AsBytes(out.PreviewData));
        ASSERT_TRUE(preview) << c.what;
        EXPECT_EQ(preview->width, c.pw) << c.what;
        EXPECT_EQ(preview->height, c.ph) << c.what;
        EXPECT_EQ(out.PreviewWidth, c.pw);
        EXPECT_EQ(out.PreviewHeight, c.ph);
    }
}

constexpr int S = kCaptionStripHeight;

// A reduction keeps the aspect ratio by bringing the longer side down to ResizeTo. For example,
// 400x300 reduced to 200 gives 200x150 and then a 180 preview of 180x135, and 300x600 reduced to
// 100 gives 50x100. A picture already within ResizeTo keeps its bytes. In these cases a preview
// appears when the stored picture exceeds ThumbSize, or when the size caption is asked for: 60x40
// with a 100 thumb still gets a 60 x (40 + S) preview. Optimize turns a PNG into JPEG and
// re-encodes a JPEG carrying a comment, and a GIF ignores every option.
INSTANTIATE_TEST_SUITE_P(
    Table, HostPreparePicture,
    ::testing::Values(
        PrepCase{"png as is", PngOf(120, 80), false, 0, false, 180, TThumbCaption::None, "png", 120, 80, true, false, 0, 0},
        PrepCase{"png reduced", PngOf(400, 300), true, 200, false, 180, TThumbCaption::None, "png", 200, 150, false, true, 180, 135},
        PrepCase{"png fits the reduction", PngOf(150, 100), true, 200, false, 180, TThumbCaption::None, "png", 150, 100, true, false, 0, 0},
        PrepCase{"png to jpeg", PngOf(100, 60), false, 0, true, 50, TThumbCaption::None, "jpeg", 100, 60, false, true, 50, 30},
        PrepCase{"png reduced and converted", PngOf(300, 600), true, 100, true, 180, TThumbCaption::None, "jpeg", 50, 100, false, false, 0, 0},
        PrepCase{"jpeg as is", JpegOf(64, 48), false, 0, false, 180, TThumbCaption::None, "jpeg", 64, 48, true, false, 0, 0},
        PrepCase{"jpeg reduced", JpegOf(500, 250), true, 100, false, 40, TThumbCaption::None, "jpeg", 100, 50, false, true, 40, 20},
        PrepCase{"jpeg re-encoded", WithComment(JpegOf(64, 48)), false, 0, true, 180, TThumbCaption::None, "jpeg", 64, 48, false, false, 0, 0},
        PrepCase{"size caption", PngOf(200, 100), false, 0, false, 100, TThumbCaption::Size, "png", 200, 100, true, true, 100, 50 + S},
        PrepCase{"size caption on a small picture", PngOf(60, 40), false, 0, false, 100, TThumbCaption::Size, "png", 60, 40, true, true, 60, 40 + S},
        PrepCase{"text caption gives a plain preview", PngOf(200, 100), false, 0, false, 100, TThumbCaption::Text, "png", 200, 100, true, true, 100, 50},
        PrepCase{"gif kept whatever is asked", GifOf(300, 200), true, 50, true, 20, TThumbCaption::Size, "gif", 300, 200, true, false, 0, 0}));

struct RefusedInput {
    const char* what;
    std::string bytes;
    int status;
};

void PrintTo(const RefusedInput& c, std::ostream* os) { *os << c.what; }

class HostPrepareRefused : public ::testing::TestWithParam<RefusedInput> {};

TEST_P(HostPrepareRefused, WithAStatus) {
    TUploadForm form;
    TPreparedPicture out;
    // Ext is set beforehand so the last check shows that a refusal leaves out unwritten.
    out.Ext = "untouched";
    TPrepareResult r = Prepare(GetParam().bytes, form, out);
    EXPECT_FALSE(r.Ok) << GetParam().what;
    EXPECT_EQ(r.Status, GetParam().status) << GetParam().what;
    EXPECT_EQ(out.Ext, "untouched");
}

// A valid signature and IHDR announcing other sides than the picture has.
std::string PngDeclaring(uint32_t w, uint32_t h) {
    std::string png = PngOf(1, 1);
    for (int i = 0; i < 4; ++i) {
        // Width goes into bytes 16–19 and height into bytes 20–23, most significant byte first, on
        // top of a real 1x1 picture.
        png[16 + i] = char(w >> (24 - 8 * i));
        png[20 + i] = char(h >> (24 - 8 * i));
    }
    return png;
}

std::string WithoutTail(std::string bytes, std::size_t n) { return bytes.substr(0, bytes.size() - n); }

// The picture's bytes with one byte changed.
std::string Flipped(std::string bytes, std::size_t at) {
    // XOR with a nonzero constant always changes the byte.
    bytes[at] = char(bytes[at] ^ 0x5A);
    return bytes;
}

// 100000 x 100000 is 10^10 pixels, past the default budget, so the result is 413, and 0x7FFFFFFF
// sides are also 413. Sides with the top bit set give 415 instead. A declared 64x64 over 1x1 data,
// cut data, a changed byte, a GIF frame outside its screen, a GIF with no frame and bytes after a
// GIF's end are all 415.
INSTANTIATE_TEST_SUITE_P(Table, HostPrepareRefused,
                         ::testing::Values(RefusedInput{"text", "hello, world", 415},
                                           RefusedInput{"bmp", std::string("BM\x36\x00\x00\x00\x00\x00", 8), 415},
                                           RefusedInput{"truncated png", PngOf(50, 50).substr(0, 40), 415},
                                           RefusedInput{"jpeg marker only", std::string("\xFF\xD8\xFF\xE0", 4), 415},
                                           RefusedInput{"gif without size", GifOf(0, 0), 415},
                                           RefusedInput{"too many pixels", PngDeclaring(100000, 100000), 413},
                                           RefusedInput{"largest png sides", PngDeclaring(0x7FFFFFFF, 0x7FFFFFFF), 413},
                                           RefusedInput{"sides beyond png", PngDeclaring(0xFFFFFFFF, 0xFFFFFFFF), 415},
                                           RefusedInput{"png larger than its data", PngDeclaring(64, 64), 415},
                                           RefusedInput{"png cut in its data", WithoutTail(PngOf(64, 64), 20), 415},
                                           RefusedInput{"png with a damaged chunk", Flipped(PngOf(64, 64), 45), 415},
                                           RefusedInput{"jpeg cut short", WithoutTail(JpegOf(64, 48), 200), 415},
                                           RefusedInput{"gif with bytes after it", GifOf(4, 4) + "<html>", 415},
                                           RefusedInput{"gif cut short", WithoutTail(GifOf(4, 4), 3), 415},
                                           RefusedInput{"gif frame outside the screen", GifOf(1, 1).replace(20, 2, std::string("\x01\x00", 2)), 415},
                                           RefusedInput{"gif without a frame", GifOf(4, 4).substr(0, 19) + ";", 415}));

TEST(HostPrepareGif, CommentsAreLeftOutAndTheRestKept) {
    std::string plain = GifOf(4, 4);
    // This is a GIF comment extension: introducer 0x21, label 0xFE, one sub-block of 14 bytes (the
    // 6 + 1 + 7 characters of the HTML text), then a zero terminator.
    const std::string comment = std::string("\x21\xFE\x0E", 3) + "<html>x</html>" + std::string(1, '\0');
    // Offset 19 is the 6 signature bytes, the 4 size bytes and the first 9 bytes of the tail,
    // which is just before the image block, as the frameless case above also uses.
    std::string withComment = plain.substr(0, 19) + comment + plain.substr(19);
    TUploadForm form;
    TPreparedPicture out;
    ASSERT_TRUE(Prepare(withComment, form, out).Ok);
    // Only the comment block is removed, and every other byte comes back unchanged.
    EXPECT_EQ(out.Data, plain);
    EXPECT_EQ(out.Width, 4);
    EXPECT_EQ(out.Height, 4);
}

TEST(HostPixelBudget, DecodesWaitForPixelsOthersHold) {
    const std::string png = PngOf(100, 100);  // 10000 pixels
    // 15000 allows one 10000-pixel decode, but not while a 6000-pixel ticket is held (6000 + 10000
    // = 16000).
    TPixelBudget budget(15000);
    TUploadForm form;
    TPreparedPicture out;
    auto now = std::chrono::steady_clock::now;
    {
        std::optional<TPixelTicket> held;
        held.emplace(budget, 6000, now());
        ASSERT_TRUE(held->Held());
        // No pixels are released within 50 ms, so this decode gives up with 503. It is not 413,
        // because the picture would fit an empty budget.
        TPrepareResult busy = PreparePicture(png, form, budget, now() + std::chrono::milliseconds(50), out);
        EXPECT_FALSE(busy.Ok);
        EXPECT_EQ(busy.Status, 503);
        // Released while a decode waits: the decode goes ahead.
        std::thread waiter([&] {
            TPreparedPicture waited;
            TPrepareResult r = PreparePicture(png, form, budget, now() + std::chrono::seconds(30), waited);
            EXPECT_TRUE(r.Ok) << r.Error;
        });
        // The pause gives the thread time to start waiting before the ticket is released. The
        // decode fits whether or not it started before the release.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.reset();
        waiter.join();
    }
    // Everything is given back.
    TPixelTicket all(budget, 15000, now());
    EXPECT_TRUE(all.Held());
    TPixelTicket more(budget, 1, now());
    EXPECT_FALSE(more.Held());
    // The picture's 10000 pixels can never fit a 9999 budget, so the result is 413 rather than a
    // wait ending in 503.
    EXPECT_EQ(Prepare(png, form, out, 9999).Status, 413) << "more pixels than the whole budget";
}

TEST(HostSizeCaption, AddsAStripWithLightTextBelowThePicture) {
    Image picture = Gradient(90, 30);
    // The numbers drawn are the ones passed in, not the picture's own 90x30.
    Image out = AddSizeCaption(picture, 1920, 1080);
    ASSERT_EQ(out.width, 90);
    ASSERT_EQ(out.height, 30 + kCaptionStripHeight);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x) ASSERT_EQ(out.at(x, y), picture.at(x, y));
    int light = 0, dark = 0;
    for (int y = 30; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) (out.at(x, y) == 0xFFFFFFFFu ? light : dark)++;
    EXPECT_GT(light, 40);   // "1920x1080": nine glyphs of several pixels each
    EXPECT_GT(dark, light);
    // Different numbers draw differently.
    EXPECT_NE(AddSizeCaption(picture, 1920, 1080).pixels, AddSizeCaption(picture, 1080, 1920).pixels);
}

}  // namespace
