#include "settings/dialog/dialog_scale.h"

#include <algorithm>

TDialogScale TDialogScale::ForDpi(double dpi) { return {UsableScaleFactor(dpi / 96.0)}; }

TDialogMargins TDialogScale::Margins(const TDialogMargins& m) const {
    return {Px(m.Left), Px(m.Top), Px(m.Right), Px(m.Bottom)};
}

TDialogFrame TDialogScale::Frame(int width, int height) const {
    using namespace dialog_design;
    TDialogFrame f;
    f.Client = {0, 0, Px(std::max(0, width)), Px(std::max(0, height))};
    // Each edge is scaled on its own, so the parts meet without a gap.
    const int barTop = Px(std::max(0, height - PanelHeight));
    const int treeRight = std::min(Px(TreeWidth), f.Client.Width);
    f.Bar = {0, barTop, f.Client.Width, f.Client.Height - barTop};
    f.Tree = {0, 0, treeRight, barTop};
    f.Page = {treeRight, 0, f.Client.Width - treeRight, barTop};
    // The buttons at the bar's vertical middle, ButtonGap apart and from the
    // right edge: placed from that edge, so that both gaps stay equal.
    const int top = Px(PanelHeight / 2 - ButtonHeight / 2);
    f.Cancel = {f.Client.Width - Px(ButtonGap) - Px(ButtonWidth), top, Px(ButtonWidth), Px(ButtonHeight)};
    f.OK = {f.Cancel.Left - Px(ButtonGap) - Px(ButtonWidth), top, Px(ButtonWidth), Px(ButtonHeight)};
    return f;
}
