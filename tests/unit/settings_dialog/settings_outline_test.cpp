// The tree of groups and pages both dialogs show, and the page they open with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/dialog/settings_outline.h"
#include "settings/settings.h"

namespace {

std::vector<std::string> Texts(const std::vector<TOutlineNode>& outline) {
    std::vector<std::string> out;
    for (const TOutlineNode& node : outline) out.push_back((node.Group ? "+" : "") + node.Text);
    return out;
}

TEST(SettingsOutline, GroupsOnceWithTheirPagesInItemOrder) {
    TSettings settings(testing::TempDir() + "/settings-outline-never-written.ini");
    settings.AddItem(TSettingsType::stCheckBox, "A", "General", "Form", "", "");
    settings.AddItem(TSettingsType::stCheckBox, "B", "General", "Form", "", "");  // the same page again
    settings.AddItem(TSettingsType::stNoneInt, "Hidden", "General", "", "", "");  // on no page
    settings.AddItem(TSettingsType::stCheckBox, "C", "Upload", "Size", "", "");
    settings.AddItem(TSettingsType::stCheckBox, "D", "General", "Screenshot", "", "");  // back to a group
    settings.AddItem(TSettingsType::stCheckBox, "E", "Upload", "Form", "", "");  // a page name taken
    const std::vector<TOutlineNode> outline = SettingsOutline(settings);
    EXPECT_EQ(Texts(outline), (std::vector<std::string>{"+General", "Form", "Screenshot", "+Upload", "Size"}));

    struct Case {
        int lastSelected, opens;
    };
    for (const Case c : {Case{2, 2}, Case{4, 4}, Case{0, 1}, Case{3, 1}, Case{-1, 1}, Case{5, 1}, Case{99, 1}})
        EXPECT_EQ(InitialPagePosition(outline, c.lastSelected), c.opens) << "chosen last: " << c.lastSelected;
    EXPECT_EQ(InitialPagePosition({{"Only a group", true}}, 0), -1);
}

}  // namespace
