#pragma once
// The tree of groups and pages at the left of both dialogs, from the
// collection's items: each group once, at the place of its first page, and
// under it its pages in the order of the items, each page name once. A node's
// position counts every node in tree order from 0, groups too, as
// TSettings::TreeViewItemLastSelected keeps it.
#include <string>
#include <vector>

#include "settings/settings.h"

struct TOutlineNode {
    std::string Text;
    bool Group = false;  // a heading, never a page
};

// In tree order: each group followed by its pages.
std::vector<TOutlineNode> SettingsOutline(const TSettings& settings);

// The position of the page the dialog opens with: the one chosen last when it
// is a page, otherwise the first page; -1 when there is none.
int InitialPagePosition(const std::vector<TOutlineNode>& outline, int lastSelected);
