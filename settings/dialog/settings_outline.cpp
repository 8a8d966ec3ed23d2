/*
 * Builds the dialog's flat outline of group headings and pages from the collection's items, and
 * picks the page to open with. SettingsOutline keeps groups in the order they first appear, and
 * InitialPagePosition counts positions over its result, headings included.
 */
#include "settings/dialog/settings_outline.h"

#include <algorithm>

std::vector<TOutlineNode> SettingsOutline(const TSettings& settings) {
    struct TGroup {
        std::string Text;
        std::vector<std::string> Pages;
    };
    std::vector<TGroup> groups;
    // True when text is already used as any heading or as any page under any group. A page named
    // like a heading, or repeated under another group, is therefore dropped.
    const auto named = [&groups](const std::string& text) {
        return std::any_of(groups.begin(), groups.end(), [&text](const TGroup& g) {
            return g.Text == text || std::find(g.Pages.begin(), g.Pages.end(), text) != g.Pages.end();
        });
    };
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsItem& item = *settings.GetItem(i);
        // Items without a page add neither a heading nor a page.
        if (item.PageName.empty()) continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&item](const TGroup& g) { return g.Text == item.TreeGroup; });
        // The heading is added even when its page is then refused, so items ("G1","A") and
        // ("G2","A") give G2 a heading with no pages.
        if (group == groups.end()) group = groups.insert(groups.end(), TGroup{item.TreeGroup, {}});
        if (!named(item.PageName)) group->Pages.push_back(item.PageName);
    }
    std::vector<TOutlineNode> outline;
    for (const TGroup& g : groups) {
        outline.push_back({g.Text, true});
        for (const std::string& page : g.Pages) outline.push_back({page, false});
    }
    return outline;
}

int InitialPagePosition(const std::vector<TOutlineNode>& outline, int lastSelected) {
    // A stored position is kept only if it is inside the outline and names a page, not a heading.
    if (lastSelected >= 0 && lastSelected < static_cast<int>(outline.size()) && !outline[lastSelected].Group)
        return lastSelected;
    for (std::size_t i = 0; i < outline.size(); ++i)
        if (!outline[i].Group) return static_cast<int>(i);
    return -1;
}
