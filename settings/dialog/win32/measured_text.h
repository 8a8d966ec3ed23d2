#pragma once
// The width a text takes on screen. Some fonts (the substitutes Wine picks for
// Tahoma among them) draw a line a few pixels wider than GetTextExtentPoint32W
// measures it; room made by that measure cut last letters and ran captions
// into frames.
#include <windows.h>

#include <string>

namespace win32dialog {

// The width of text drawn with TextOutW at x = 0 in the font selected into dc:
// the larger of its measured width and the right edge of its ink.
int DrawnTextWidth(HDC dc, const std::wstring& text);

}  // namespace win32dialog
