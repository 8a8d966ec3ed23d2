#pragma once
// The settings dialog's lengths, shared by the Qt and the Win32 dialog. They
// are laid out in design pixels for a screen of 96 dpi; on a denser screen
// every position, size, margin and width of the catalogue is multiplied by
// the system's factor through the one rounding rule of ScaleLength, as the
// popup windows are. The factor is fixed when the dialog is built. Fonts are
// not scaled here: both toolkits already give a point size at the system's
// density.
#include "common/screen_scale.h"

struct TDialogBox {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TDialogBox&) const = default;
};

struct TDialogMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TDialogMargins&) const = default;
};

// The design lengths both dialogs lay their pages out with.
namespace dialog_design {
inline constexpr int PanelHeight = 40;   // the bar of the buttons at the bottom
inline constexpr int ButtonWidth = 75;
inline constexpr int ButtonHeight = 25;
inline constexpr int ButtonGap = 20;     // between the buttons, and to the right edge
inline constexpr int TreeWidth = 130;
inline constexpr int TreeIndent = 16;
inline constexpr TDialogMargins ControlMargins{5, 2, 5, 2};
inline constexpr TDialogMargins GroupBoxMargins{2, 2, 2, 2};
// A row is this much taller than its margins and the font's character height.
inline constexpr int RowPadding = 10;
}  // namespace dialog_design

// Where the dialog's fixed parts stand, in screen pixels.
struct TDialogFrame {
    TDialogBox Client;     // the client area, from (0, 0)
    TDialogBox Tree;       // at the left, above the bar
    TDialogBox Page;       // right of the tree, above the bar
    TDialogBox Bar;        // across the bottom
    TDialogBox OK, Cancel;  // in the bar's coordinates
};

struct TDialogScale {
    double Factor = 1.0;

    // The factor of a screen of dpi dots per inch (96 is 1); one that is not
    // usable (none, below 96, above 4 times it) counts as 1.
    static TDialogScale ForDpi(double dpi);

    int Px(int v) const { return ScaleLength(v, Factor); }
    TDialogMargins Margins(const TDialogMargins& m) const;
    // The frame of a dialog whose client area is width x height design pixels.
    TDialogFrame Frame(int width, int height) const;
};
