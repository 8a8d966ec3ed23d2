#pragma once
// Built-in pictures as GDI objects for the shell: the tray icon and the
// menu's pictures, decoded from the embedded PNGs with WIC.
#include <memory>
#include <string>

#include "platform/win32/win32_gdi.h"

namespace platform::win32 {

struct IconDeleter {
    void operator()(HICON i) const { DestroyIcon(i); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A 32-bit top-down DIB section with premultiplied alpha (what menus and
// icons draw with alpha), scaled to size×size when size > 0; null when the
// resource is missing or undecodable.
BitmapHandle ResourceBitmap(const std::string& name, int size = 0);
// An icon of size×size from the resource; null when it cannot be made.
UniqueIcon ResourceIcon(const std::string& name, int size);

}  // namespace platform::win32
