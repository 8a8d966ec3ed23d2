#pragma once
// A screen as people have it: a gradient wallpaper, a panel, overlapping
// windows full of text (an editor, terminals, a page of prose), and a
// photograph. Needs a running QGuiApplication (any platform) for the fonts.
#include <cstdint>
#include <vector>

namespace bench {

// 0x00RRGGBB, w x h, the same for the same size every time.
std::vector<uint32_t> DesktopPicture(int w, int h);

}  // namespace bench
