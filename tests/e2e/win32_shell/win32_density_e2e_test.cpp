// vornika.exe on a dense Windows desktop, under Wine: the system DPI scales
// the popup windows as Xft.dpi does on Linux, by the same rounding rule, and
// the screen keeps its real pixels (the program is DPI aware, so the overlay
// and the grab are not handed scaled coordinates). At 96 nothing changes.
// Wine stretches no window of a program that is not DPI aware, so whether
// vornika.exe declares itself aware is checked on its manifest
// (tests/unit/win32_shell); here what the user sees.
#include "tests/e2e/win32_shell/win32_e2e_fixture.h"

#include <fstream>

namespace {

using win32e2e::Win32ShellE2E;

// The main window in the bottom right corner of the work area (1920 x 1040)
// with deltas of -10, at the densities of the Linux tests; at 192 its
// "Сделать скриншот" button (164, 87, 112 x 32) answers at its centre in
// screen pixels and the overlay covers the screen one to one.
TEST_F(Win32ShellE2E, MainWindowGrowsWithTheSystemDpiAndItsButtonsAnswerInScreenPixels) {
    struct Case {
        int dpi;
        double factor;
        testsupport::Rect main;
    };
    const Case cases[] = {
        {96, 1.0, {1920 - 300 - 10, 1040 - 120 - 10, 300, 120}},
        {144, 1.5, {1920 - 450 - 15, 1040 - 180 - 15, 450, 180}},
        {192, 2.0, {1920 - 600 - 20, 1040 - 240 - 20, 600, 240}},
    };
    std::ofstream(dir.File("vornika.ini"), std::ios::binary)
        << "[Form]\r\nVerticalAlign=2\r\nHorizontalAlign=2\r\nVerticalDelta=-10\r\nHorizontalDelta=-10\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE("LogPixels " + std::to_string(c.dpi));
        SetSystemDpi(c.dpi);
        first = Wine({});
        ASSERT_TRUE(MainWindowViewable(true));
        const testsupport::Rect main = x.Geometry(*x.FindWindow("WndMain"));
        EXPECT_EQ(main, c.main);
        if (c.dpi != 192) continue;
        x.Click(main.x + int(c.factor * (164 + 56)), main.y + int(c.factor * (87 + 16)));
        ASSERT_TRUE(x.WaitForWindow("Quarnel", true, 10000)) << "the button did not start a capture";
        EXPECT_EQ(x.Geometry(*x.FindWindow("Quarnel")), (testsupport::Rect{0, 0, 1920, 1080}));
    }
}

}  // namespace
