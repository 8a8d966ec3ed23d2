/*
 * Computes docked rectangles in three steps, and the height such a stack needs. Top entries first
 * take rows off the top of the area. Left and right entries then, in their order, narrow the
 * remaining span from the sides. The first client entry gets what is left. DockContentHeight adds
 * the top rows to the tallest other entry.
 */
#include "settings/dialog/win32/dock_rects.h"

#include <algorithm>

namespace win32dialog {

std::vector<TBox> DockBoxes(const TBox& area, const std::vector<TDockEntry>& entries) {
    std::vector<TBox> out(entries.size());
    int left = area.Left, top = area.Top, right = area.Right(), bottom = area.Bottom();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TDockEntry& e = entries[i];
        // The top pass runs before any other, so a Top entry listed after a Left one still sits
        // above it.
        if (e.Side != TDockSide::Top) continue;
        out[i] = {left + e.Margins.Left, top + e.Margins.Top,
                  std::max(0, right - left - e.Margins.Left - e.Margins.Right), e.Height};
        top += e.Margins.Top + e.Height + e.Margins.Bottom;
    }
    const TDockEntry* client = nullptr;
    std::size_t clientIndex = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TDockEntry& e = entries[i];
        if (e.Side == TDockSide::Top) continue;
        if (e.Side == TDockSide::Client) {
            // Later client entries keep an empty box.
            if (!client) {
                client = &e;
                clientIndex = i;
            }
            continue;
        }
        // Example: 100 pixels left below the top rows, margins 5 and 5, give a band of 90; a
        // wanted height of 20 is kept and y is top + 5 + 35.
        const int band = std::max(0, bottom - top - e.Margins.Top - e.Margins.Bottom);
        const int height = std::min(e.Height, band);
        const int y = top + e.Margins.Top + (band - height) / 2;
        if (e.Side == TDockSide::Left) {
            out[i] = {left + e.Margins.Left, y, e.Width, height};
            left += e.Margins.Left + e.Width + e.Margins.Right;
        } else {
            out[i] = {right - e.Margins.Right - e.Width, y, e.Width, height};
            // Right entries stack inwards, each placed left of the one before it.
            right -= e.Margins.Right + e.Width + e.Margins.Left;
        }
    }
    if (client) {
        const TDockMargins& m = client->Margins;
        out[clientIndex] = {left + m.Left, top + m.Top, std::max(0, right - left - m.Left - m.Right),
                            std::max(0, bottom - top - m.Top - m.Bottom)};
    }
    return out;
}

int DockContentHeight(const std::vector<TDockEntry>& entries) {
    int height = 0;
    int band = 0;
    for (const TDockEntry& e : entries) {
        const int h = e.Height + e.Margins.Top + e.Margins.Bottom;
        if (e.Side == TDockSide::Top) {
            height += h;
        } else {
            // Side and client entries share one band, so only the tallest counts.
            band = std::max(band, h);
        }
    }
    return height + band;
}

}  // namespace win32dialog
