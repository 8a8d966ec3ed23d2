// The focused window in sway's layout tree: tiled or floating, nested, and
// the cases where nothing is a window.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/wayland/sway_ipc.h"

using platform::ScreenRect;
using platform::wayland::FocusedWindowRect;

namespace {

// A container node; children go into nodes or floating_nodes.
std::string Node(const std::string& type, bool focused, ScreenRect r, const std::string& nodes = "",
                 const std::string& floating = "") {
    return "{\"type\":\"" + type + "\",\"focused\":" + (focused ? "true" : "false") + ",\"rect\":{\"x\":" +
           std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) + ",\"width\":" + std::to_string(r.width) +
           ",\"height\":" + std::to_string(r.height) + "},\"nodes\":[" + nodes + "],\"floating_nodes\":[" + floating +
           "]}";
}

std::string Tree(const std::string& workspaceNodes, const std::string& floating = "", bool workspaceFocused = false) {
    const std::string workspace = Node("workspace", workspaceFocused, {0, 0, 1920, 1080}, workspaceNodes, floating);
    return Node("root", false, {0, 0, 1920, 1080}, Node("output", false, {0, 0, 1920, 1080}, workspace));
}

TEST(SwayTree, FocusedWindowRectangle) {
    struct Case {
        const char* name;
        std::string json;
        std::optional<ScreenRect> expected;
    };
    const Case cases[] = {
        {"tiled window", Tree(Node("con", false, {0, 0, 960, 1080}) + "," + Node("con", true, {960, 0, 960, 1080})),
         ScreenRect{960, 0, 960, 1080}},
        {"floating window",
         Tree(Node("con", false, {0, 0, 1920, 1080}), Node("floating_con", true, {140, 90, 283, 97})),
         ScreenRect{140, 90, 283, 97}},
        {"window in a nested split",
         Tree(Node("con", false, {0, 0, 1920, 1080},
                   Node("con", false, {0, 0, 960, 1080}) + "," + Node("con", true, {960, 540, 960, 540}))),
         ScreenRect{960, 540, 960, 540}},
        {"empty workspace focused", Tree("", "", true), std::nullopt},
        {"nothing focused", Tree(Node("con", false, {0, 0, 1920, 1080})), std::nullopt},
        {"focused window without a size", Tree(Node("con", true, {0, 0, 0, 0})), std::nullopt},
        {"not JSON", "i3-ipc garbage", std::nullopt},
        {"JSON but not an object", "[1,2,3]", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ScreenRect> got = FocusedWindowRect(c.json);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
}

}  // namespace
