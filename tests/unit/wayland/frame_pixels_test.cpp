// A compositor's frame into the screen picture: pixel orders, upside-down
// frames, row padding, outputs placed anywhere relative to the grabbed area.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/frame_pixels.h"

using platform::wayland::CopyFrameInto;
using platform::wayland::FrameLayout;
using platform::wayland::FramePixelOrder;
using platform::wayland::PixelOrderOfShmFormat;

namespace {

// The colour a test frame has at (x, y), as the screen picture holds it.
uint32_t Colour(int x, int y) { return static_cast<uint32_t>(x * 40 + 7) << 16 | static_cast<uint32_t>(y * 30 + 5) << 8 | 0x99; }

// A frame of w x h in the given order, rows stride bytes apart, stored
// bottom to top when yInvert; padding bytes are 0xEE.
std::vector<uint8_t> Frame(const FrameLayout& f) {
    std::vector<uint8_t> data(f.stride * f.height, 0xEE);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint32_t c = Colour(x, y);
            const uint8_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
            uint8_t* p = &data[f.stride * (f.yInvert ? f.height - 1 - y : y) + x * 4];
            // Little-endian XRGB8888 is B, G, R, X in memory; XBGR8888 is R, G, B, X.
            p[0] = f.order == FramePixelOrder::Xrgb ? b : r;
            p[1] = g;
            p[2] = f.order == FramePixelOrder::Xrgb ? r : b;
            p[3] = 0x55;  // whatever the alpha or padding byte holds, the picture is opaque
        }
    return data;
}

TEST(ScreencopyFrame, ShmFormatsMapToTheirPixelOrder) {
    struct Case {
        uint32_t format;
        FramePixelOrder order;
    };
    const Case cases[] = {
        {0, FramePixelOrder::Xrgb},           // ARGB8888
        {1, FramePixelOrder::Xrgb},           // XRGB8888
        {0x34324258, FramePixelOrder::Xbgr},  // XB24
        {0x34324241, FramePixelOrder::Xbgr},  // AB24
        {0x30335258, FramePixelOrder::Unknown},  // XR30: ten bits a channel
        {0x36314752, FramePixelOrder::Unknown},  // RG16
    };
    for (const Case& c : cases) EXPECT_EQ(PixelOrderOfShmFormat(c.format), c.order) << std::hex << c.format;
}

TEST(ScreencopyFrame, FrameLandsAtItsOffsetInThePicture) {
    struct Case {
        const char* name;
        FramePixelOrder order;
        bool yInvert;
        std::size_t padding;  // bytes after each row
        int originX, originY;  // the frame's top-left in the picture
    };
    const Case cases[] = {
        {"XRGB at the origin", FramePixelOrder::Xrgb, false, 0, 0, 0},
        {"XBGR", FramePixelOrder::Xbgr, false, 0, 0, 0},
        {"upside down", FramePixelOrder::Xrgb, true, 0, 0, 0},
        {"padded rows", FramePixelOrder::Xrgb, false, 12, 0, 0},
        {"odd padding, upside down XBGR", FramePixelOrder::Xbgr, true, 3, 0, 0},
        {"output right of and below the area", FramePixelOrder::Xrgb, false, 0, 2, 1},
        {"output left of and above the area", FramePixelOrder::Xrgb, false, 4, -2, -1},
    };
    constexpr int kW = 5, kH = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLayout f{kW, kH, kW * 4 + c.padding, c.order, c.yInvert};
        const std::vector<uint8_t> data = Frame(f);
        Image out(kW, kH, 0x123456);
        ASSERT_TRUE(CopyFrameInto(data.data(), data.size(), f, c.originX, c.originY, out));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int fx = x - c.originX, fy = y - c.originY;
                const bool covered = fx >= 0 && fy >= 0 && fx < kW && fy < kH;
                EXPECT_EQ(out.at(x, y), covered ? Colour(fx, fy) : 0x123456u) << x << "," << y;
            }
    }
}

TEST(ScreencopyFrame, UnreadableFramesLeaveThePictureAlone) {
    struct Case {
        const char* name;
        FrameLayout frame;
        std::size_t size;
    };
    const Case cases[] = {
        {"unknown order", {2, 2, 8, FramePixelOrder::Unknown, false}, 16},
        {"stride shorter than a row", {2, 2, 4, FramePixelOrder::Xrgb, false}, 16},
        {"buffer shorter than the frame", {2, 2, 8, FramePixelOrder::Xrgb, false}, 15},
        {"empty frame", {0, 2, 8, FramePixelOrder::Xrgb, false}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data(c.size, 0xAB);
        Image out(2, 2, 0x123456);
        EXPECT_FALSE(CopyFrameInto(data.data(), data.size(), c.frame, 0, 0, out));
        EXPECT_EQ(out.pixels, std::vector<uint32_t>(4, 0x123456));
    }
}

// A scale-2 output's frame holds each layout pixel as a 2x2 block; a 1.5
// output's as blocks of 1 or 2. Shrunk, each becomes the mean of its block.
TEST(ScreencopyFrame, ScaledFrameShrinksToTheLayoutSize) {
    struct Case {
        const char* name;
        Image frame;
        int width, height;
        std::vector<uint32_t> expected;
    };
    Image blocks(4, 2, 0);  // two 2x2 blocks: red and one of mixed greys
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) blocks.at(x, y) = 0xFF0000;
    blocks.at(2, 0) = 0x101010, blocks.at(3, 0) = 0x202020, blocks.at(2, 1) = 0x303030, blocks.at(3, 1) = 0x404040;
    Image row(3, 1, 0);  // 1.5 device pixels per layout pixel
    row.at(0, 0) = 0x000000, row.at(1, 0) = 0x0000FF, row.at(2, 0) = 0x00FF00;
    Image same(2, 1, 0);
    same.at(0, 0) = 0x123456, same.at(1, 0) = 0xABCDEF;
    const Case cases[] = {
        {"scale 2", blocks, 2, 1, {0xFF0000, 0x282828}},
        {"scale 1.5", row, 2, 1, {0x000000, 0x008080}},
        {"same size is a copy", same, 2, 1, {0x123456, 0xABCDEF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image out = platform::wayland::ResizeFrame(c.frame, c.width, c.height);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        EXPECT_EQ(out.pixels, c.expected);
    }
}

}  // namespace
