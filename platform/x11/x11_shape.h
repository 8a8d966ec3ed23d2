#pragma once
// X11 window properties and shapes of the popup windows.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace platform::x11 {

// WM_CLASS = (instance, class). Call after the native window exists and before it is mapped.
void X11SetWmClass(uint32_t window, const std::string& instance, const std::string& className);
// Asks taskbars and pagers to leave the window out (before it is mapped).
void X11SetSkipTaskbar(uint32_t window);

enum class ShapeKind {
    Input,             // clicks outside fall through; drawing keeps its soft edges
    BoundingAndInput,  // the window's outline itself (no compositor)
};
// Sets the shape to the union of the rectangles (window coordinates).
void X11SetShape(uint32_t window, const std::vector<GRect>& rects, ShapeKind kind);

}  // namespace platform::x11
