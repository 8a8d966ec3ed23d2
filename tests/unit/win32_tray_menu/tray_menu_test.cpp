// A tray menu item drawn into a bitmap as the menu draws it, with the built-in
// pictures: the picture's transparent parts show the menu, a gap separates it
// from the caption (as in the Linux tray menu), and the item is as wide as
// what it shows.
#include <gtest/gtest.h>

#include "platform/win32/win32_picture.h"
#include "platform/win32/win32_tray_menu.h"

#include <string>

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

struct ItemCase {
    const char* name;
    const char* picture;
    bool selected;
};

class TrayMenuItemLook : public testing::TestWithParam<ItemCase> {
protected:
    // The pictures are decoded with WIC, a COM service, as in the program.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_P(TrayMenuItemLook, PictureClearOfTheCaptionAndDrawnOnTheMenu) {
    const ItemCase& c = GetParam();
    const int pictureSize = GetSystemMetrics(SM_CXSMICON);
    const BitmapHandle picture = ResourceBitmap(c.picture, pictureSize);
    ASSERT_TRUE(picture) << c.picture;
    const FontHandle font = MenuFont();
    ASSERT_TRUE(font);
    const std::wstring caption = L"Загруженные изображения";

    const ScreenDc screen = GetScreenDc();
    const SIZE size = MeasureTrayMenuItem(screen.get(), font.get(), caption, pictureSize);
    ASSERT_GE(size.cy, pictureSize);
    // Room to the right shows whether the caption stays inside the measured width.
    DibSurface surface(size.cx + 60, size.cy);
    ASSERT_TRUE(surface.valid());
    const RECT all{0, 0, surface.width(), surface.height()};
    FillRect(surface.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT item{0, 0, size.cx, size.cy};
    DrawTrayMenuItem(surface.dc(), item, font.get(), caption, picture.get(), pictureSize, c.selected);
    GdiFlush();

    const DWORD background = Rgb(GetSysColor(c.selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    // The picture's transparent corner shows the menu, not black.
    const int pictureTop = (size.cy - pictureSize) / 2;
    EXPECT_EQ(surface.bits()[pictureTop * surface.width() + TrayMenuLayout::kMargin] & 0xffffff, background);
    const auto pictureInk = InkColumns(surface, 0, TrayMenuLayout::kMargin + pictureSize, background);
    const auto captionInk = InkColumns(surface, TrayMenuLayout::kMargin + pictureSize, size.cx, background);
    ASSERT_LE(pictureInk.first, pictureInk.second) << "no picture drawn";
    ASSERT_LE(captionInk.first, captionInk.second) << "no caption drawn";
    EXPECT_GE(pictureInk.first, 2) << "the picture touches the menu's edge";
    EXPECT_GE(captionInk.first - pictureInk.second - 1, 4) << "the picture sits against the caption";
    EXPECT_LT(captionInk.second, size.cx - 4) << "the caption runs to the item's edge";
    // Nothing is drawn outside the item.
    const auto outside = InkColumns(surface, size.cx, surface.width(), 0);
    EXPECT_GT(outside.first, outside.second) << "drawn past the item from column " << outside.first;
}

INSTANTIATE_TEST_SUITE_P(Items, TrayMenuItemLook,
                         testing::Values(ItemCase{"Settings", "setting", false},
                                         ItemCase{"SettingsSelected", "setting", true},
                                         ItemCase{"About", "information", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
