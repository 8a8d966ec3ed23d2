#pragma once
// Docking of rectangles, as the Qt dialog's dock layout docks widgets:
// top-docked entries stack downwards at the full width in the order given,
// left- and right-docked ones sit at those edges of what is left (in the
// vertical middle of that band at their own height), and the first
// client-docked entry fills the rest. Each entry keeps its margins free.
#include <vector>

namespace win32dialog {

enum class TDockSide { Top, Left, Right, Client };

struct TBox {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool operator==(const TBox&) const = default;
};

struct TDockMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TDockEntry {
    TDockSide Side = TDockSide::Top;
    TDockMargins Margins;
    int Width = 0;   // wanted width (side-docked entries keep it)
    int Height = 0;  // wanted height (top-docked entries keep it)
};

// The place of each entry inside area, in the order of entries.
std::vector<TBox> DockBoxes(const TBox& area, const std::vector<TDockEntry>& entries);

// The height the entries take from top to bottom, margins included: the top
// band plus the tallest of the side and client entries.
int DockContentHeight(const std::vector<TDockEntry>& entries);

}  // namespace win32dialog
