// The tray icon's picture at the size the tray gives: which drawing is
// used, how it is scaled with its transparency, and how it is laid over
// the tray (opaque visuals) or handed over premultiplied (alpha visuals).
#include <gtest/gtest.h>

#include "platform/x11/tray_picture.h"

namespace {

using platform::x11::BlendOnto;
using platform::x11::PremultipliedCanvas;
using platform::x11::ResizeWithAlpha;
using platform::x11::TrayPictureForSide;
using platform::x11::TrayPictures;

// A square drawing whose colour tells its size apart.
Image Drawing(int side) { return Image(side, side, 0xFF000000u | uint32_t(side)); }

struct SideCase {
    int side;
    int from;  // the drawing it must come from
};

class PictureForSide : public testing::TestWithParam<SideCase> {};

TEST_P(PictureForSide, UsesItsOwnSizeOrReducesTheNextLarger) {
    const std::vector<Image> drawings = {Drawing(16), Drawing(22), Drawing(24), Drawing(32), Drawing(48)};
    const Image picture = TrayPictureForSide(drawings, GetParam().side);
    ASSERT_EQ(picture.width, GetParam().side);
    ASSERT_EQ(picture.height, GetParam().side);
    EXPECT_EQ(picture.at(picture.width / 2, picture.height / 2), 0xFF000000u | uint32_t(GetParam().from));
}

INSTANTIATE_TEST_SUITE_P(Sides, PictureForSide,
                         testing::Values(SideCase{16, 16}, SideCase{22, 22}, SideCase{24, 24}, SideCase{20, 22},
                                         SideCase{26, 32}, SideCase{40, 48}, SideCase{12, 16},
                                         SideCase{64, 48}));  // only enlarged when nothing is larger

TEST(TrayPicture, TheBuiltInDrawingsAreThereSmallestFirst) {
    const std::vector<Image> drawings = TrayPictures();
    ASSERT_GE(drawings.size(), 5u);
    for (std::size_t i = 1; i < drawings.size(); ++i) EXPECT_LT(drawings[i - 1].width, drawings[i].width);
    EXPECT_EQ(drawings.front().width, 16);
    // The mark has transparent corners and an opaque middle.
    const Image& d = drawings.front();
    EXPECT_EQ(d.at(0, 0) >> 24, 0u);
    EXPECT_EQ(d.at(8, 8) >> 24, 0xFFu);
    EXPECT_TRUE(TrayPictureForSide({}, 24).empty());
}

TEST(TrayPicture, TransparentPixelsLendNoColourWhenReduced) {
    // Left half opaque red, right half transparent green: the mean of a pair
    // is half-transparent red, not a red-green mix.
    Image source(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) source.at(x, y) = x % 2 == 0 ? 0xFFFF0000u : 0x0000FF00u;
    const Image reduced = ResizeWithAlpha(source, 2, 1);
    ASSERT_EQ(reduced.width, 2);
    for (int x = 0; x < 2; ++x) EXPECT_EQ(reduced.at(x, 0), 0x80FF0000u) << x;
    // All transparent stays transparent.
    EXPECT_EQ(ResizeWithAlpha(Image(4, 4, 0x00123456u), 2, 2).at(1, 1), 0u);
    EXPECT_TRUE(ResizeWithAlpha(source, 0, 3).empty());
}

TEST(TrayPicture, ThePictureIsBlendedOverTheTraysBackground) {
    Image picture(2, 1);
    picture.at(0, 0) = 0xFFFFFFFFu;  // opaque white
    picture.at(1, 0) = 0x80FFFFFFu;  // half-transparent white
    std::vector<uint32_t> background(4 * 2, 0xFF000000u);
    BlendOnto(picture, 1, 1, background, 4, 2);
    EXPECT_EQ(background[1 * 4 + 1], 0xFFFFFFFFu);
    EXPECT_EQ(background[1 * 4 + 2], 0xFF808080u);
    EXPECT_EQ(background[1 * 4 + 3], 0xFF000000u);  // outside the picture
    EXPECT_EQ(background[0], 0xFF000000u);
    // Off the edge: clipped, nothing written outside.
    BlendOnto(picture, 3, 1, background, 4, 2);
    EXPECT_EQ(background[1 * 4 + 3], 0xFFFFFFFFu);
}

TEST(TrayPicture, AnAlphaVisualGetsPremultipliedPixelsAndTransparencyAround) {
    Image picture(1, 1, 0x80FF4000u);
    const std::vector<uint32_t> canvas = PremultipliedCanvas(picture, 1, 0, 3, 1);
    ASSERT_EQ(canvas.size(), 3u);
    EXPECT_EQ(canvas[0], 0u);
    EXPECT_EQ(canvas[1], 0x80802000u);
    EXPECT_EQ(canvas[2], 0u);
}

}  // namespace
