// What the user is told when the desktop lacks a shortcut service or a
// tray, and the portal picture cut to the grabbed area.
#include <gtest/gtest.h>

#include "platform/wayland/portal_screenshot.h"
#include "platform/wayland/portal_shortcuts.h"
#include "platform/wayland/wayland_notices.h"

using platform::HotkeyModifier;
using platform::ScreenRect;
using platform::wayland::CropPicture;
using platform::wayland::LacksText;
using platform::wayland::ShortcutNameOf;

namespace {

TEST(WaylandNotices, TextNamesWhatIsMissingAndTheCommandsToBind) {
    struct Case {
        const char* name;
        bool noShortcuts, noTray;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"nothing missing", false, false, {}, {"vornika", "StatusNotifierItem"}},
        {"no shortcuts",
         true,
         false,
         {"Print — /opt/My Apps/vornika capture screen\n", "Alt+Print — /opt/My Apps/vornika capture window\n",
          "Ctrl+Print — /opt/My Apps/vornika capture region\n"},
         {"StatusNotifierItem"}},
        {"no tray", false, true, {"StatusNotifierItem"}, {"capture"}},
        {"neither", true, true, {"capture region", "StatusNotifierItem"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = LacksText(c.noShortcuts, c.noTray, "/opt/My Apps/vornika");
        EXPECT_EQ(text.empty(), !c.noShortcuts && !c.noTray);
        for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    }
}

TEST(WaylandNotices, EachKeyHasItsOwnShortcutAndSuggestedTrigger) {
    struct Case {
        HotkeyModifier modifier;
        std::string id, trigger;
    };
    const Case cases[] = {{HotkeyModifier::None, "screen", "Print"},
                          {HotkeyModifier::Alt, "window", "ALT+Print"},
                          {HotkeyModifier::Ctrl, "region", "CTRL+Print"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShortcutNameOf(c.modifier).id, c.id);
        EXPECT_EQ(ShortcutNameOf(c.modifier).trigger, c.trigger);
    }
}

TEST(PortalPicture, CropTakesTheAreaAndBlackOutsideThePicture) {
    Image picture(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) picture.at(x, y) = 0xFF000000u | static_cast<uint32_t>(y * 4 + x + 1);
    struct Case {
        const char* name;
        ScreenRect area;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"inside", {1, 1, 2, 2}, {6, 7, 10, 11}},
        {"over the right edge", {3, 0, 2, 1}, {4, 0}},
        {"above and left of the picture", {-1, -1, 2, 2}, {0, 0, 0, 1}},
        {"entirely outside", {10, 10, 1, 1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image out = CropPicture(picture, c.area);
        EXPECT_EQ(out.width, c.area.width);
        EXPECT_EQ(out.height, c.area.height);
        EXPECT_EQ(out.pixels, c.expected);  // the alpha of the portal's PNG is dropped
    }
}

}  // namespace
