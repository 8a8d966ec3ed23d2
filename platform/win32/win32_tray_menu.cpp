/*
 * Lays out and paints the tray menu's owner-drawn items. At turns a scale factor into pixel
 * lengths. MeasureTrayMenuItem adds those lengths to the caption's measured size to answer
 * WM_MEASUREITEM, and DrawTrayMenuItem paints into the same columns for WM_DRAWITEM. Both need the
 * same layout and font, or the drawn caption would not fit the measured width. TrayMenuPicture and
 * MenuFont supply the bitmap and the font that are kept beside the items.
 */
#include "platform/win32/win32_tray_menu.h"

#include <algorithm>

#include "common/screen_scale.h"

namespace platform::win32 {
namespace {

// Measuring and drawing share this format, so the size found with DT_CALCRECT is the size drawn.
constexpr UINT kCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT;

// The caption's width and height in font, '&' read as the menus read it.
SIZE CaptionSize(HDC dc, HFONT font, const std::wstring& caption) {
    HGDIOBJ old = SelectObject(dc, font);
    RECT bounds{0, 0, 0, 0};
    // With DT_CALCRECT nothing is drawn; bounds only grows from its empty start to the text's
    // extent.
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &bounds, kCaptionFormat | DT_CALCRECT);
    SelectObject(dc, old);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

}  // namespace

TrayMenuLayout TrayMenuLayout::At(double scale) {
    TrayMenuLayout layout;
    layout.factor = UsableScaleFactor(scale);
    layout.margin = ScaleLength(kMargin, layout.factor);
    layout.gap = ScaleLength(kGap, layout.factor);
    layout.rightMargin = ScaleLength(kRightMargin, layout.factor);
    layout.pictureSize = ScaleLength(kPicture, layout.factor);
    return layout;
}

SIZE MeasureTrayMenuItem(HDC dc, HFONT font, const std::wstring& caption, const TrayMenuLayout& layout) {
    const SIZE text = CaptionSize(dc, font, caption);
    // At factor 1, a caption 60 pixels wide gives 4 + 16 + 6 + 60 + 16 = 102.
    const int width = layout.margin + layout.pictureSize + layout.gap + text.cx + layout.rightMargin;
    // With 16-pixel text at factor 1 this is max(16, 16) + 8 = 24.
    const int height = std::max<int>(layout.pictureSize, text.cy) + 2 * layout.margin;
    return {width, height};
}

void DrawTrayMenuItem(HDC dc, const RECT& rect, HFONT font, const std::wstring& caption, HBITMAP picture,
                      const TrayMenuLayout& layout, bool selected) {
    FillRect(dc, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const int pictureSize = layout.pictureSize;
    const int pictureLeft = rect.left + layout.margin;
    if (picture) {
        MemoryDc source(CreateCompatibleDC(dc));
        if (source) {
            HGDIOBJ old = SelectObject(source.get(), picture);
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            const int top = rect.top + (rect.bottom - rect.top - pictureSize) / 2;
            // The source square is read at pictureSize, the size TrayMenuPicture asked
            // ResourceBitmap for.
            GdiAlphaBlend(dc, pictureLeft, top, pictureSize, pictureSize, source.get(), 0, 0, pictureSize, pictureSize,
                          blend);
            SelectObject(source.get(), old);
        }
    }
    RECT text = rect;
    // The caption starts after the picture column even without a picture, so captions line up.
    text.left = pictureLeft + pictureSize + layout.gap;
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, kCaptionFormat);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

BitmapHandle TrayMenuPicture(const std::string& name, const TrayMenuLayout& layout) {
    // The drawing for this density or the next denser one, so that smoothing only ever shrinks.
    if (layout.factor > 1.0) {
        // At factor 1.25, @150 is tried, then @200, then the plain name. At 1.75 the @150 drawing
        // is skipped.
        if (layout.factor <= 1.5)
            if (BitmapHandle picture = ResourceBitmap(name + "@150", layout.pictureSize)) return picture;
        if (BitmapHandle picture = ResourceBitmap(name + "@200", layout.pictureSize)) return picture;
    }
    return ResourceBitmap(name, layout.pictureSize);
}

FontHandle MenuFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // Without the system's answer the zeroed description gives the default font.
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return FontHandle(CreateFontIndirectW(&metrics.lfMenuFont));
}

}  // namespace platform::win32
