// A tray menu item drawn into a bitmap as the menu draws it, with the built-in
// pictures: the picture's transparent parts show the menu, a gap separates it
// from the caption (as in the Linux tray menu), and the item is as wide as
// what it shows. On a screen of 192 dpi every length doubles, and the
// picture is drawn for that density.
#include <gtest/gtest.h>

#include "common/screen_scale.h"
#include "platform/win32/win32_picture.h"
#include "platform/win32/win32_tray_menu.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform::win32;

constexpr DWORD Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The columns [first, last] inside [left, right) holding a pixel that is not
// the background; {0, -1} when there is none.
std::pair<int, int> InkColumns(const DibSurface& s, int left, int right, DWORD background) {
    std::pair<int, int> ink{0, -1};
    for (int x = left; x < right; ++x)
        for (int y = 0; y < s.height(); ++y)
            if ((s.bits()[y * s.width() + x] & 0xffffff) != background) {
                if (ink.second < ink.first) ink.first = x;
                ink.second = x;
                break;
            }
    return ink;
}

// The menu's font as the system gives it at factor times the density of this
// test's desktop (96 dpi).
FontHandle MenuFontAt(double factor) {
    const FontHandle font = MenuFont();
    LOGFONTW description{};
    GetObjectW(font.get(), sizeof description, &description);
    description.lfHeight = ScaleLength(description.lfHeight, factor);
    return FontHandle(CreateFontIndirectW(&description));
}

struct ItemCase {
    const char* name;
    const char* picture;
    bool selected;
    double factor;
    int pictureSize, margin, gap;  // what the layout must give
};

class WithCom : public testing::Test {
protected:
    // The pictures are decoded with WIC, a COM service, as in the program.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

class TrayMenuItemLook : public WithCom, public testing::WithParamInterface<ItemCase> {};

TEST_P(TrayMenuItemLook, PictureClearOfTheCaptionAndDrawnOnTheMenu) {
    const ItemCase& c = GetParam();
    const TrayMenuLayout layout = TrayMenuLayout::At(c.factor);
    ASSERT_EQ(layout.pictureSize, c.pictureSize);
    ASSERT_EQ(layout.margin, c.margin);
    ASSERT_EQ(layout.gap, c.gap);
    const int pictureSize = layout.pictureSize;
    const BitmapHandle picture = TrayMenuPicture(c.picture, layout);
    ASSERT_TRUE(picture) << c.picture;
    const FontHandle font = MenuFontAt(c.factor);
    ASSERT_TRUE(font);
    const std::wstring caption = L"Загруженные изображения";

    const ScreenDc screen = GetScreenDc();
    const SIZE size = MeasureTrayMenuItem(screen.get(), font.get(), caption, layout);
    ASSERT_GE(size.cy, pictureSize + 2 * c.margin);
    // Room to the right shows whether the caption stays inside the measured width.
    DibSurface surface(size.cx + 60, size.cy);
    ASSERT_TRUE(surface.valid());
    const RECT all{0, 0, surface.width(), surface.height()};
    FillRect(surface.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT item{0, 0, size.cx, size.cy};
    DrawTrayMenuItem(surface.dc(), item, font.get(), caption, picture.get(), layout, c.selected);
    GdiFlush();

    const DWORD background = Rgb(GetSysColor(c.selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    // The picture's transparent corner shows the menu, not black.
    const int pictureTop = (size.cy - pictureSize) / 2;
    EXPECT_EQ(surface.bits()[pictureTop * surface.width() + c.margin] & 0xffffff, background);
    const auto pictureInk = InkColumns(surface, 0, c.margin + pictureSize, background);
    const auto captionInk = InkColumns(surface, c.margin + pictureSize, size.cx, background);
    ASSERT_LE(pictureInk.first, pictureInk.second) << "no picture drawn";
    ASSERT_LE(captionInk.first, captionInk.second) << "no caption drawn";
    EXPECT_GE(pictureInk.first, c.margin / 2) << "the picture touches the menu's edge";
    EXPECT_GT(pictureInk.second - pictureInk.first + 1, pictureSize / 2 + 1) << "the picture is drawn too small";
    EXPECT_GE(captionInk.first - pictureInk.second - 1, c.gap - 2) << "the picture sits against the caption";
    EXPECT_LT(captionInk.second, size.cx - c.margin) << "the caption runs to the item's edge";
    // Nothing is drawn outside the item.
    const auto outside = InkColumns(surface, size.cx, surface.width(), 0);
    EXPECT_GT(outside.first, outside.second) << "drawn past the item from column " << outside.first;
}

INSTANTIATE_TEST_SUITE_P(Items, TrayMenuItemLook,
                         testing::Values(ItemCase{"Settings", "setting", false, 1.0, 16, 4, 6},
                                         ItemCase{"SettingsSelected", "setting", true, 1.0, 16, 4, 6},
                                         ItemCase{"About", "information", false, 1.0, 16, 4, 6},
                                         ItemCase{"SettingsAt192Dpi", "setting", false, 2.0, 32, 8, 12},
                                         ItemCase{"AboutSelectedAt192Dpi", "information", true, 2.0, 32, 8, 12},
                                         ItemCase{"At144Dpi", "images", false, 1.5, 24, 6, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pixels of a 32-bit DIB section.
std::vector<uint32_t> Pixels(const BitmapHandle& bitmap) {
    DIBSECTION dib{};
    if (!bitmap || GetObjectW(bitmap.get(), sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits) return {};
    const auto* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
    return {bits, bits + static_cast<std::size_t>(dib.dsBm.bmWidth) * std::abs(dib.dsBm.bmHeight)};
}

struct PictureCase {
    const char* name;
    double factor;
    const char* drawing;  // the resource the picture must come from
};

class TrayMenuPictureSource : public WithCom, public testing::WithParamInterface<PictureCase> {};

// The drawing for the density where the resources hold one (set_norm has
// drawings for 1.5 and 2 times), the design one scaled otherwise.
TEST_P(TrayMenuPictureSource, DrawingOfTheDensity) {
    const PictureCase& c = GetParam();
    const TrayMenuLayout layout = TrayMenuLayout::At(c.factor);
    const std::vector<uint32_t> picked = Pixels(TrayMenuPicture(c.name, layout));
    ASSERT_EQ(picked.size(), static_cast<std::size_t>(layout.pictureSize * layout.pictureSize));
    EXPECT_EQ(picked, Pixels(ResourceBitmap(c.drawing, layout.pictureSize)));
    if (std::string(c.drawing) != c.name) {
        EXPECT_NE(picked, Pixels(ResourceBitmap(c.name, layout.pictureSize))) << "the design drawing, scaled";
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, TrayMenuPictureSource,
                         testing::Values(PictureCase{"set_norm", 1.0, "set_norm"},
                                         PictureCase{"set_norm", 1.5, "set_norm@150"},
                                         PictureCase{"set_norm", 2.0, "set_norm@200"},
                                         PictureCase{"set_norm", 3.0, "set_norm@200"},
                                         PictureCase{"setting", 2.0, "setting"}),
                         [](const auto& info) {
                             return std::string(info.param.name) + "At" +
                                    std::to_string(static_cast<int>(info.param.factor * 96)) + "Dpi";
                         });

}  // namespace
