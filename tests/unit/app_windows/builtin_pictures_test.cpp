// The built-in pictures the windows, the tray and the overlay load by name.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "popup/popup_scale.h"
#include "resources/resources.h"

namespace {

struct Picture {
    const char* name;
    int width, height;
};

// The pictures of the popup windows, at their design sizes.
const Picture kWindowPictures[] = {
        {"wnd_norm", 300, 120}, {"btn_norm", 112, 32}, {"btn_down", 112, 32}, {"logo", 81, 64},
        {"bck_norm", 20, 16},   {"bck_down", 20, 16},  {"set_norm", 15, 15},  {"set_down", 15, 15},
        {"cl_norm", 15, 15},    {"cl_down", 15, 15},   {"erase_n", 14, 14},   {"erase_d", 14, 14},
        {"brw_norm", 12, 12},   {"brw_down", 12, 12},  {"clp_norm", 12, 12},  {"clp_down", 12, 12},
        {"s_b_norm", 12, 12},   {"s_b_down", 12, 12},  {"s_t_norm", 12, 12},  {"s_t_down", 12, 12},
        {"s_o_norm", 12, 12},   {"s_o_down", 12, 12},  {"s_f_norm", 12, 12},  {"s_f_down", 12, 12},
        {"del_norm", 8, 8},
};

TEST(BuiltinPictures, EveryPictureDecodesAtItsSizeWithAlpha) {
    std::vector<Picture> pictures(std::begin(kWindowPictures), std::end(kWindowPictures));
    pictures.insert(pictures.end(), {{"exit", 16, 16}, {"fscreen", 16, 16}, {"fscreen2", 16, 16}, {"select", 16, 16},
                                     {"select2", 16, 16}, {"setting", 16, 16}, {"images", 16, 16},
                                     {"information", 16, 16}, {"cursor", 32, 32}});
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const auto bytes = FindResource(p.name);
        ASSERT_FALSE(bytes.empty());
        const auto bmp = platform::Bitmap::Decode(bytes);
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->Width(), p.width);
        EXPECT_EQ(bmp->Height(), p.height);
        EXPECT_TRUE(bmp->HasAlpha());
    }
    const auto tray = platform::Bitmap::Decode(FindResource("tray_icon"));
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->Width(), tray->Height());
    EXPECT_GE(tray->Width(), 32);
}

// The windows' pictures are drawn again for dense screens: each density's
// drawing has exactly the size the windows scale the design size to, so it
// is shown 1:1, not blurred by scaling.
TEST(BuiltinPictures, WindowPicturesAreDrawnForEachDensityAtTheScaledSize) {
    for (const auto& [suffix, factor] : {std::pair{"@150", 1.5}, std::pair{"@200", 2.0}})
        for (const Picture& p : kWindowPictures) {
            const std::string name = std::string(p.name) + suffix;
            SCOPED_TRACE(name);
            const auto bmp = platform::Bitmap::Decode(FindResource(name));
            ASSERT_TRUE(bmp);
            const TScale scale{factor};
            EXPECT_EQ(bmp->Width(), scale.Px(p.width));
            EXPECT_EQ(bmp->Height(), scale.Px(p.height));
            EXPECT_TRUE(bmp->HasAlpha());
        }
}

// The tray icon is drawn at each size trays ask for.
TEST(BuiltinPictures, TrayIconAtEachTraySize) {
    for (int size : {16, 22, 24, 32, 48}) {
        const auto bmp = platform::Bitmap::Decode(FindResource("tray_icon_" + std::to_string(size)));
        ASSERT_TRUE(bmp) << size;
        EXPECT_EQ(bmp->Width(), size);
        EXPECT_EQ(bmp->Height(), size);
        // The mark fills the middle.
        EXPECT_EQ(bmp->GetPixel(size / 2, size / 2) >> 24, 255u) << size;
    }
}

// The rounded window skin shows the desktop at its corners and is solid
// where texts are drawn.
TEST(BuiltinPictures, WindowSkinHasTransparentCornersAndOpaqueFace) {
    const auto wnd = platform::Bitmap::Decode(FindResource("WND_NORM"));  // names match without case
    ASSERT_TRUE(wnd);
    for (auto [x, y] : {std::pair{0, 0}, {299, 0}, {0, 119}, {299, 119}})
        EXPECT_EQ(wnd->GetPixel(x, y) >> 24, 0u) << x << "," << y;
    for (auto [x, y] : {std::pair{150, 40}, {10, 60}, {290, 60}, {150, 100}})
        EXPECT_EQ(wnd->GetPixel(x, y) >> 24, 255u) << x << "," << y;
}

// The large buttons' faces are dark enough for their white captions, and
// their hit region (alpha above 50) covers the face.
TEST(BuiltinPictures, LargeButtonsContrastWithWhiteCaption) {
    for (const char* name : {"btn_norm", "btn_down"}) {
        SCOPED_TRACE(name);
        const auto btn = platform::Bitmap::Decode(FindResource(name));
        ASSERT_TRUE(btn);
        const uint32_t c = btn->GetPixel(56, 16);
        EXPECT_GT(c >> 24, 50u);
        const double luminance =
            0.2126 * ((c >> 16) & 0xFF) + 0.7152 * ((c >> 8) & 0xFF) + 0.0722 * (c & 0xFF);
        EXPECT_LT(luminance, 140.0);
    }
}

// Crosshair: black arms of five pixels, a clear 3 x 3 gap at the hotspot
// (15, 15), and a white outline.
TEST(BuiltinPictures, CursorCrosshairAroundHotspot) {
    const auto cur = platform::Bitmap::Decode(FindResource("cursor"));
    ASSERT_TRUE(cur);
    const uint32_t black = 0xFF000000, white = 0xFFFFFFFF;
    for (int d = 2; d <= 6; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(cur->GetPixel(15 - d, 15), black);
        EXPECT_EQ(cur->GetPixel(15 + d, 15), black);
        EXPECT_EQ(cur->GetPixel(15, 15 - d), black);
        EXPECT_EQ(cur->GetPixel(15, 15 + d), black);
        EXPECT_EQ(cur->GetPixel(15 - d, 14), white);
        EXPECT_EQ(cur->GetPixel(16, 15 + d), white);
    }
    for (int y = 14; y <= 16; ++y)
        for (int x = 14; x <= 16; ++x)
            EXPECT_NE(cur->GetPixel(x, y), black) << x << "," << y;
    EXPECT_EQ(cur->GetPixel(15, 15) >> 24, 0u);
    EXPECT_EQ(cur->GetPixel(15, 8), white);   // end cap of the upper arm
    EXPECT_EQ(cur->GetPixel(15, 7) >> 24, 0u);
    EXPECT_EQ(cur->GetPixel(0, 0) >> 24, 0u);
}

}  // namespace
