// vornika.exe as a Windows user meets it, under Wine on a private X server
// with a tray host: its icon docks, a click on it shows and hides the main
// window, a second copy ends at once, bringing back the first copy's window,
// Print and Ctrl+Print with a drag save the screen and its exact crop, the
// one-picture window uploads to the reference host over loopback, and the
// autostart setting keeps the Run value. Wine hands global hotkeys only to a
// focused Wine window, so the hotkeys are sent with the program's main window
// focused. The desktop is a picture whose every pixel tells where it is, so a
// shifted or scaled capture shows.
#include "tests/e2e/win32_shell/win32_e2e_fixture.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using testsupport::FirstDifference;
using testsupport::Process;
using testsupport::WaitUntil;
namespace fs = std::filesystem;
using win32e2e::DockedIcons;
using win32e2e::Win32ShellE2E;

TEST_F(Win32ShellE2E, IconDocksAndAClickTogglesTheMainWindow) {
    StartFirst();
    EXPECT_FALSE(x.FindWindow("WndMain")) << "/hide shows no window";
    ClickTrayIcon();
    EXPECT_TRUE(MainWindowViewable(true));
    ClickTrayIcon();
    EXPECT_TRUE(MainWindowViewable(false));
}

TEST_F(Win32ShellE2E, SecondCopyEndsAtOnceAndBringsBackTheFirstCopysWindow) {
    StartFirst();
    ClickTrayIcon();
    ASSERT_TRUE(MainWindowViewable(true));
    ClickTrayIcon();
    ASSERT_TRUE(MainWindowViewable(false));

    ASSERT_EQ(DockedIcons(x).size(), 1u);
    Process second = Wine({});
    EXPECT_EQ(second.Wait(30s), 0);
    EXPECT_TRUE(MainWindowViewable(true)) << "the running copy shows its last window again";
    EXPECT_TRUE(first.running());
    EXPECT_EQ(DockedIcons(x).size(), 1u) << "the second copy adds no icon";
}

TEST_F(Win32ShellE2E, PrintWithAWineWindowFocusedWritesTheScreenshot) {
    const std::optional<Image> expected = ScreenBeforeAHotkey();
    ASSERT_TRUE(expected) << "the main window is not shown";
    x.Tap("Print");
    const std::optional<Image> shot = Screenshot();
    ASSERT_TRUE(shot) << "no readable ScreenShots\\!screenshot.png";
    EXPECT_EQ(FirstDifference(*shot, *expected), "") << "the screenshot is the screen, pixel for pixel";
    ASSERT_TRUE(x.WaitForWindow("WndOnePic", true, 10000));
    // Centred at the bottom of the work area, as on Linux.
    const testsupport::Rect onePic = x.Geometry(*x.FindWindow("WndOnePic"));
    EXPECT_EQ(onePic.x, 810);
    EXPECT_EQ(onePic.y, 910);
}

TEST_F(Win32ShellE2E, CtrlPrintAndADragOnTheOverlaySaveTheExactCrop) {
    const std::optional<Image> screen = ScreenBeforeAHotkey();
    ASSERT_TRUE(screen) << "the main window is not shown";
    x.Tap("Print", {"Control_L"});
    ASSERT_TRUE(x.WaitForWindow("Quarnel", true, 10000)) << "no overlay after Ctrl+Print";
    EXPECT_EQ(x.Geometry(*x.FindWindow("Quarnel")), (testsupport::Rect{0, 0, 1920, 1080}));
    // Corners are inclusive: from (100, 80) to (300, 200) is 201 x 121.
    Run({"xdotool", "mousemove", "--sync", "100", "80", "mousedown", "1", "mousemove", "--sync", "200", "140",
         "mousemove", "--sync", "300", "200", "mouseup", "1"},
        {{"DISPLAY", x.display()}});
    const std::optional<Image> shot = Screenshot();
    ASSERT_TRUE(shot) << "no readable ScreenShots\\!screenshot.png";
    Image crop(201, 121);
    for (int y = 0; y < crop.height; ++y)
        for (int x0 = 0; x0 < crop.width; ++x0) crop.at(x0, y) = screen->at(100 + x0, 80 + y);
    EXPECT_EQ(FirstDifference(*shot, crop), "");
}

// The upload button of the one-picture window ("Загрузить на фотохостинг")
// sends the picture to the reference host over loopback, and the link the
// host answers lands on the clipboard.
TEST_F(Win32ShellE2E, UploadFromTheOnePictureWindowReachesTheHostAndTheLinkComesBack) {
    const std::string store = dir.File("host");
    fs::create_directory(store);
    testsupport::HostProcess host(store);
    ASSERT_NE(host.Port(), 0) << host.Problem();
    std::ofstream(dir.File("vornika.ini"), std::ios::binary)
        << "[Service]\r\nDomain=" << host.Domain() << "\r\n[Auto]\r\nAutoLinkToClipboard=1\r\n";
    ASSERT_TRUE(ScreenBeforeAHotkey()) << "the main window is not shown";
    x.Tap("Print");
    ASSERT_TRUE(x.WaitForWindow("WndOnePic", true, 20000));
    const testsupport::Rect onePic = x.Geometry(*x.FindWindow("WndOnePic"));
    x.Click(onePic.x + 220, onePic.y + 103);

    // The host keeps an index file named by the picture's identifier.
    std::string id;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(store + "/index", ec))
                if (e.path().extension() == ".txt") id = e.path().stem().string();
            return !id.empty();
        },
        20s))
        << "the host stored no picture";
    std::string link;
    EXPECT_TRUE(WaitUntil(
        [&] {
            link = Run({"timeout", "5", "xclip", "-o", "-selection", "clipboard"}, {{"DISPLAY", x.display()}});
            return !link.empty();
        },
        10s))
        << "no link on the clipboard";
    EXPECT_EQ(link.rfind("http://" + host.Domain() + "/", 0), 0u) << link;
    EXPECT_NE(link.find(id), std::string::npos) << link << " does not name " << id;
}

// The autostart setting keeps the value named by the program's title in
// HKCU's Run key: written at a start with the setting on (its default),
// deleted at a start with it off.
TEST_F(Win32ShellE2E, TheAutostartSettingWritesAndDeletesTheRunValue) {
    const std::string key = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)";
    auto runKey = [&] { return Run({"wine", "reg", "query", key}, Env()); };
    // The prefix is shared by the tests, and a value already there is kept
    // as it is: start without one. Another program's value must outlive ours.
    Run({"wine", "reg", "delete", key, "/v", "Vornika", "/f"}, Env());
    Run({"wine", "reg", "add", key, "/v", "Other", "/d", "other.exe", "/f"}, Env());
    // The path is quoted, as one with blanks would otherwise start another
    // program.
    const std::string value = "Vornika    REG_SZ    \"" + WindowsPath(dir.File("vornika.exe")) + "\" /hide";

    StartFirst();
    EXPECT_TRUE(WaitUntil([&] { return runKey().find(value) != std::string::npos; }, 20s)) << runKey();

    first = Process();
    std::ofstream(dir.File("vornika.ini"), std::ios::binary) << "[Auto]\r\nAutoStart=0\r\n";
    first = Wine({"/hide"});
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string values = runKey();
            return values.find("Other") != std::string::npos && values.find("Vornika") == std::string::npos;
        },
        30s))
        << runKey();
    EXPECT_TRUE(first.running());
}

}  // namespace
