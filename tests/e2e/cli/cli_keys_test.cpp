// Print Screen held by another program: the tray program says once which
// command to bind instead, on stderr and in a balloon at its tray icon.
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

#include "cli_fixture.h"

using testsupport::WaitUntil;

namespace clitest {
namespace {

// Grabs plain Print (no modifiers) as another program would.
bool GrabPrint(xcb_connection_t* c, xcb_window_t root) {
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 0xff61);
    bool ok = codes != nullptr;
    for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k) {
        xcb_generic_error_t* e = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, 0, *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (e) ok = false;
        std::free(e);
    }
    std::free(codes);
    xcb_key_symbols_free(syms);
    return ok;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(CliKeys, AHeldPrintKeyIsNamedWithTheCommandToBindOnce) {
    testsupport::XSession x(testsupport::XSession::Options{kW, kH, /*trayHost=*/true, /*compositor=*/false});
    ASSERT_TRUE(x.ok());
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "Print held by another program" : "all keys free");
        if (held) {
            ASSERT_TRUE(GrabPrint(x.connection(), x.root()));
        }
        testsupport::AppUnderTest app(x);
        app.Start({"/hide"});
        ASSERT_TRUE(WaitUntil([&] { return !x.TrayIcons().empty(); }, 10s)) << app.StderrText();
        if (held) {
            ASSERT_TRUE(WaitUntil([&] { return !x.PopupWindows().empty(); }, 5s)) << "no balloon at the icon";
        } else {
            // The notice comes in the same step as the icon: with the icon docked, it would be there.
            EXPECT_TRUE(x.PopupWindows().empty());
        }
        EXPECT_EQ(app.Stop(), 0);
        const std::string err = app.StderrText();
        EXPECT_EQ(Count(err, "Print to \"" + app.exePath() + " capture screen\""), held ? 1 : 0) << err;
        EXPECT_EQ(Count(err, "capture window"), 0) << "Alt+Print was free\n" << err;
        EXPECT_EQ(Count(err, "capture region"), 0) << "Ctrl+Print was free\n" << err;
    }
}

}  // namespace
}  // namespace clitest
