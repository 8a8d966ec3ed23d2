#pragma once
// The tray menu's items, drawn by the program (owner-drawn menu items) as the
// Linux tray menu lays them out: the picture at the left with a margin, a
// gap, then the caption. A menu's own bitmap items set the picture right
// against the caption, and Wine draws their transparent pixels black.
#include <string>

#include "platform/win32/win32_gdi.h"

namespace platform::win32 {

using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDelete>;

struct TrayMenuLayout {
    static constexpr int kMargin = 4;        // left of the picture, and above and below it
    static constexpr int kGap = 6;           // between the picture and the caption
    static constexpr int kRightMargin = 16;  // after the caption
};

// The size of an item whose picture is pictureSize pixels square.
SIZE MeasureTrayMenuItem(HDC dc, HFONT font, const std::wstring& caption, int pictureSize);

// Draws an item into rect: the menu's background (or the selection's), the
// picture blended by its alpha (a 32-bit premultiplied DIB; none: an empty
// column), the caption centred vertically.
void DrawTrayMenuItem(HDC dc, const RECT& rect, HFONT font, const std::wstring& caption, HBITMAP picture,
                      int pictureSize, bool selected);

// The font the system gives menus.
FontHandle MenuFont();

}  // namespace platform::win32
