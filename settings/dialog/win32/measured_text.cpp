/*
 * Measures a text by drawing it: its measured extent sizes a 32-bit bitmap, the text is drawn
 * black on white there in the dc's font, and the rightmost non-white column marks the ink's edge.
 */
#include "settings/dialog/win32/measured_text.h"

#include <algorithm>

namespace win32dialog {

int DrawnTextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    const int count = static_cast<int>(text.size());
    if (count == 0 || !GetTextExtentPoint32W(dc, text.c_str(), count, &size)) return 0;
    // Draw it black on white with room to spare, and find the last inked column.
    const int width = size.cx + size.cy * 2, height = std::max<int>(1, size.cy);
    BITMAPINFO info{};
    // A negative height makes the rows top-down, so row y starts at pixels[y * width].
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int right = 0;
    if (memory && bitmap && bits) {
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        HGDIOBJ oldFont = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
        RECT all{0, 0, width, height};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(memory, RGB(0, 0, 0));
        SetBkMode(memory, TRANSPARENT);
        TextOutW(memory, 0, 0, text.c_str(), count);
        // Drawing must finish before the bits are read.
        GdiFlush();
        const auto* pixels = static_cast<const DWORD*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = width - 1; x >= right; --x)
                if ((pixels[y * width + x] & 0xffffff) != 0xffffff) {
                    right = x + 1;
                    break;
                }
        SelectObject(memory, oldFont);
        SelectObject(memory, oldBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    return std::max<int>(size.cx, right);
}

}  // namespace win32dialog
