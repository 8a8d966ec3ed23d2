// vornika.exe among the rest of a Windows session, under Wine: the shell
// losing and finding its icon again, another program holding Print Screen,
// the end of the session, and a program folder nobody may write into. What
// the shell or another program does is done by a small Windows program of
// the tests (tests/unit/win32_shell/probe/shell_probe.cpp).
#include "tests/e2e/win32_shell/win32_e2e_fixture.h"

#include <unistd.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;
using testsupport::Process;
using testsupport::ReadFile;
using testsupport::WaitUntil;
using testsupport::XSession;
using win32e2e::DockedIcons;
using win32e2e::Win32ShellE2E;
namespace fs = std::filesystem;

// Drags the window by (dx, dy), holding it 30 x 20 pixels into it (away from
// its buttons).
void Drag(XSession& x, const testsupport::Rect& from, int dx, int dy) {
    const int px = from.x + 30, py = from.y + 20;
    x.MovePointer(px, py);
    x.Button(1, true);
    x.MovePointer(px + dx / 2, py + dy / 2);
    x.MovePointer(px + dx, py + dy);
    x.Button(1, false);
    x.Sync();
}

// A shell that restarts (explorer.exe on Windows) has lost every icon and
// says so with the "TaskbarCreated" broadcast once it runs again: the icon
// comes back. (Wine 8 docks its icons again by itself when the X tray host
// restarts, so that restart would not show it: the probe takes the icon
// away as a restarted shell has lost it.)
TEST_F(Win32ShellE2E, AnIconTheShellLostComesBackOnTaskbarCreated) {
    StartFirst();
    ASSERT_NE(Probe("forget-tray-icon").find("removed=1"), std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return DockedIcons(x).empty(); }, 10s)) << "the icon stayed in the tray";
    Probe("taskbar-created");
    EXPECT_TRUE(WaitUntil([&] { return DockedIcons(x).size() == 1; }, 10s)) << "the icon did not come back";
    EXPECT_TRUE(first.running());
}

// Print Screen held by another program: the program says which command to
// give a shortcut instead, on stderr and in a balloon at its icon. Wine's
// shell draws the balloon's text into a window of its own, which X cannot
// read: here the balloon appears by the icon, and its words are checked
// where they are made (tests/unit/hotkey_notice).
TEST_F(Win32ShellE2E, PrintScreenHeldByAnotherProgramIsToldOnStderrAndInABalloon) {
    Process::Options o;
    o.argv = {"wine", VORNIKA_WINDOWS_PROBE, "hold-print"};
    o.env = Env();
    o.stdoutFile = dir.File("holder.txt");
    Process holder(o);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(o.stdoutFile).find("held") != std::string::npos; }, 30s))
        << ReadFile(o.stdoutFile);
    ASSERT_TRUE(x.PopupWindows().empty());

    StartFirst();
    EXPECT_TRUE(WaitUntil([&] { return x.PopupWindows().size() == 1; }, 10s)) << "no balloon";
    // Its C runtime writes line ends as CR LF.
    std::string err = ReadFile(dir.File("stderr.txt"));
    std::erase(err, '\r');
    EXPECT_NE(err.find("(\"Shortcut key\"): Print: " + WindowsPath(dir.File("vornika.exe")) + " capture screen\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("capture window"), std::string::npos) << "Alt+Print was free\n" << err;
    EXPECT_TRUE(first.running());
}

// At the end of the session Windows may end the process as soon as its
// windows have answered WM_ENDSESSION; the probe does just that. The main
// window, dragged to a new place, has stored it by then.
TEST_F(Win32ShellE2E, TheEndOfTheSessionKeepsTheWindowsPlaceThoughTheProcessIsEndedAtOnce) {
    std::ofstream(dir.File("vornika.ini"), std::ios::binary) << "[Form]\r\nAlign=0\r\nWndPosX=200\r\nWndPosY=150\r\n";
    StartFirst(/*hidden=*/false);
    ASSERT_TRUE(MainWindowViewable(true));
    const xcb_window_t main = *x.FindWindow("WndMain");
    ASSERT_EQ(x.Geometry(main), (testsupport::Rect{200, 150, 300, 120}));
    Drag(x, x.Geometry(main), 100, 100);
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(main) == testsupport::Rect{300, 250, 300, 120}; }, 5s));

    EXPECT_NE(Probe("end-session").find("agreed=1 ended=1"), std::string::npos) << "the program held up the end";
    EXPECT_TRUE(first.Wait(10s).has_value());
    const std::string ini = ReadFile(dir.File("vornika.ini"));
    EXPECT_NE(ini.find("WndPosX=300\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WndPosY=250\r\n"), std::string::npos) << ini;
    const std::string err = ReadFile(dir.File("stderr.txt"));
    EXPECT_EQ(err.find("nhandled"), std::string::npos) << "it crashed on the way\n" << err;
}

// vornika.exe in a folder nobody may write into keeps its INI file in
// %APPDATA%\Vornika and its screenshots in Pictures\Vornika, leaving the
// folder as it was.
TEST_F(Win32ShellE2E, AProgramFolderNobodyMayWriteIntoSendsTheFilesToTheUsersFolders) {
    // Root may write anywhere: Wine runs without the right that lets it,
    // as an ordinary user. Its server is started afresh to be one of them.
    Run({"wineserver", "-k"}, Env());
    if (geteuid() == 0)
        wineLauncher = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
    const fs::path profile = UserProfile();
    ASSERT_FALSE(profile.empty()) << "no user in the Wine prefix";
    // Wine makes Pictures a link to the Linux home folder: a folder of the
    // prefix instead, so that the test writes nothing outside it.
    const fs::path pictures = profile / "Pictures";
    if (fs::is_symlink(pictures)) fs::remove(pictures);
    fs::create_directories(pictures);
    const fs::path settings = profile / "AppData" / "Roaming" / "Vornika";
    const auto clean = [&] {
        fs::remove_all(settings);
        fs::remove_all(pictures / "Vornika");
    };
    clean();

    const fs::path folder = dir.Path() / "Program";
    fs::create_directory(folder);
    fs::copy_file(VORNIKA_WINDOWS_EXE, folder / "vornika.exe");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Writable {
        fs::path folder;
        ~Writable() { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add); }
    } writableAgain{folder};
    Run({"wine", "cmd", "/c", "echo x>" + WindowsPath((folder / "probe.txt").string())}, Env());
    ASSERT_FALSE(fs::exists(folder / "probe.txt")) << "Wine could write into the folder";

    // Its settings are read from there: the main window at the top.
    fs::create_directories(settings);
    std::ofstream(settings / "vornika.ini", std::ios::binary) << "[Form]\r\nVerticalAlign=0\r\nVerticalDelta=10\r\n";
    first = Wine({}, (folder / "vornika.exe").string());
    ASSERT_TRUE(MainWindowViewable(true)) << ReadFile(dir.File("stderr.txt"));
    const xcb_window_t main = *x.FindWindow("WndMain");
    ASSERT_EQ(x.Geometry(main), (testsupport::Rect{810, 10, 300, 120}));
    // ... and written there: a dragged window stores its place when it hides
    // for the capture, and the capture goes to Pictures\Vornika.
    Drag(x, x.Geometry(main), 100, 100);
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(main) == testsupport::Rect{910, 110, 300, 120}; }, 5s));
    Run({"xdotool", "search", "--name", "^WndMain$", "windowfocus", "--sync"}, {{"DISPLAY", x.display()}});
    x.Tap("Print");
    EXPECT_TRUE(WaitUntil(
        [&] { return codecs::DecodePngFile((pictures / "Vornika" / "!screenshot.png").string()).has_value(); }, 20s))
        << "no screenshot in Pictures\\Vornika";
    const std::string ini = ReadFile((settings / "vornika.ini").string());
    EXPECT_NE(ini.find("WndPosX=910\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WndPosY=110\r\n"), std::string::npos) << ini;

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"vornika.exe"});
    first = Process();
    Run({"wineserver", "-k"}, Env());
    clean();
}

}  // namespace
