#pragma once
// A compositor's outputs as wl_output and xdg-output describe them, turned
// into screens of the compositor's layout (logical) coordinates.
#include <optional>
#include <string>
#include <vector>

#include "platform/screens.h"

namespace platform::wayland {

struct OutputDescription {
    std::string name;                    // xdg-output's or wl_output's name; empty when neither says
    int x = 0, y = 0;                    // wl_output geometry: position in the layout
    int modeWidth = 0, modeHeight = 0;   // the current mode, in device pixels
    int transform = 0;                   // wl_output transform (1, 3, 5, 7 turn it a quarter)
    int scale = 1;                       // wl_output's whole-number scale
    std::optional<ScreenRect> logical;   // xdg-output's logical position and size, when offered
};

// The output's layout rectangle and its scale (device pixels per layout
// pixel). With xdg-output the rectangle is the logical one and the scale the
// mode's width over the logical width, which is also right for a fractional
// scale; without it the mode, turned and divided by the whole-number scale.
// An output without a mode yet comes back empty.
Screen ScreenOf(const OutputDescription& output);

// Every output as a screen, in the compositor's order. A Wayland desktop has
// no primary output: the one named focusedName is (the output focused when
// the program started), else the one at (0,0), else the first.
ScreenList ScreensOf(const std::vector<OutputDescription>& outputs, const std::string& focusedName);

}  // namespace platform::wayland
