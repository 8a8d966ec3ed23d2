// vornika.exe on a dense Windows desktop, under Wine: the system DPI scales
// the popup windows and the settings dialog as Xft.dpi does on Linux, by the
// same rounding rule, and the screen keeps its real pixels (the program is
// DPI aware, so the overlay and the grab are not handed scaled coordinates). At 96 nothing changes.
// Wine stretches no window of a program that is not DPI aware, so whether
// vornika.exe declares itself aware is checked on its manifest
// (tests/unit/win32_shell); here what the user sees.
#include "tests/e2e/win32_shell/win32_e2e_fixture.h"

#include <cstdlib>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using win32e2e::Win32ShellE2E;
namespace fs = std::filesystem;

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

// The settings dialog on dense desktops: its own layout tests (tests/unit/
// win32_settings_dialog) run in this prefix at each density and hold it to
// its size times the factor (twice at 192, one and a half with its rounding
// at 144), each control inside its page, each name and caption whole.
TEST_F(Win32ShellE2E, SettingsDialogIsLaidOutForTheSystemDpi) {
    const std::string program = VORNIKA_WINDOWS_DIALOG_TESTS;
    ASSERT_TRUE(fs::exists(program)) << program << " is missing: run scripts/build-windows.sh";
    const std::vector<std::string> tests = {"WindowFrameButtonsAndTree", "EveryPageShowsItsItemsInOrder",
                                            "NamesAndCaptionsAreWholeAndClearOfFrames"};
    std::string filter = "--gtest_filter=";
    for (const std::string& t : tests) filter.append("Win32SettingsDialog.").append(t).append(":");
    const char* buildDir = std::getenv("VORNIKA_BUILD_DIR");
    for (const int dpi : {192, 144}) {
        SCOPED_TRACE("LogPixels " + std::to_string(dpi));
        SetSystemDpi(dpi);
        testsupport::Process::Options o;
        o.argv = wineLauncher;
        for (const std::string& a : {std::string("wine"), program, filter}) o.argv.push_back(a);
        o.env = Env();
        o.env["VORNIKA_TEST_DPI"] = std::to_string(dpi);
        // Its pictures of the pages go beside those of the other tests.
        o.env["VORNIKA_BUILD_DIR"] = WindowsPath(buildDir ? buildDir : dir.Path().string());
        o.workDir = dir.Path().string();
        o.stdoutFile = dir.File("dialog-tests-" + std::to_string(dpi) + ".txt");
        const std::optional<int> status = testsupport::Process(o).Wait(180s);
        const std::string output = testsupport::ReadFile(o.stdoutFile);
        EXPECT_EQ(status, 0) << output;
        for (const std::string& t : tests)
            EXPECT_NE(output.find("[       OK ] Win32SettingsDialog." + t), std::string::npos) << t << " did not pass";
    }
}

}  // namespace
