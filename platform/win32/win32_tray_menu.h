#pragma once
// The tray menu's items, drawn by the program (owner-drawn menu items) as the
// Linux tray menu lays them out: the picture at the left with a margin, a
// gap, then the caption. A menu's own bitmap items set the picture right
// against the caption, and Wine draws their transparent pixels black.
#include <string>

#include "platform/win32/win32_gdi.h"
#include "platform/win32/win32_picture.h"

namespace platform::win32 {

using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDelete>;

// An item's lengths in screen pixels. Laid out in design pixels for a
// screen of 96 dpi; on a denser one each goes through the one rounding rule
// of ScaleLength, as the popup windows do.
struct TrayMenuLayout {
    static constexpr int kMargin = 4;        // left of the picture, and above and below it
    static constexpr int kGap = 6;           // between the picture and the caption
    static constexpr int kRightMargin = 16;  // after the caption
    static constexpr int kPicture = 16;      // the picture's side

    double factor = 1.0;
    int margin = kMargin;
    int gap = kGap;
    int rightMargin = kRightMargin;
    int pictureSize = kPicture;

    // The layout at a screen's scale factor (one that is not usable counts as 1).
    static TrayMenuLayout At(double scale);
};

// The size of an item.
SIZE MeasureTrayMenuItem(HDC dc, HFONT font, const std::wstring& caption, const TrayMenuLayout& layout);

// Draws an item into rect: the menu's background (or the selection's), the
// picture blended by its alpha (a 32-bit premultiplied DIB of the layout's
// picture size; none: an empty column), the caption centred vertically.
void DrawTrayMenuItem(HDC dc, const RECT& rect, HFONT font, const std::wstring& caption, HBITMAP picture,
                      const TrayMenuLayout& layout, bool selected);

// The built-in picture of an item at the layout's size: on a denser screen
// its drawing for 1.5 or 2 times (name@150, name@200) where the resources
// hold one, as the popup windows pick theirs, else the design drawing scaled
// smoothly. Null when there is no such picture.
BitmapHandle TrayMenuPicture(const std::string& name, const TrayMenuLayout& layout);

// The font the system gives menus.
FontHandle MenuFont();

}  // namespace platform::win32
