#pragma once
// What the end-to-end tests of vornika.exe under Wine share: a private X
// server of 1920 x 1080 with a tray host and a desktop picture whose every
// pixel tells where it is, a portable copy of vornika.exe in a scratch
// folder, and the Wine prefix of these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codecs/png_codec.h"
#include "tests/support/host_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"
#include "tests/support/x_session.h"

namespace win32e2e {

using namespace std::chrono_literals;
using testsupport::Process;
using testsupport::WaitUntil;
using testsupport::XSession;
namespace fs = std::filesystem;

// Wine's tray icons are windows of its explorer.exe.
inline constexpr const char* kWineTrayClass = "explorer.exe";

// Windows of Wine's tray icons embedded in the tray host's panel (trayer's
// window named "panel"), at any depth below it.
inline std::vector<xcb_window_t> DockedIcons(const XSession& x) {
    std::vector<xcb_window_t> icons;
    std::function<void(xcb_window_t)> walk = [&](xcb_window_t w) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.connection(), xcb_query_tree(x.connection(), w), nullptr);
        if (!tree) return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
        free(tree);
        for (xcb_window_t child : list) {
            if (x.Property(child, "WM_CLASS").find(kWineTrayClass) != std::string::npos && x.IsViewable(child))
                icons.push_back(child);
            walk(child);
        }
    };
    for (xcb_window_t panel : x.FindWindows("panel")) walk(panel);
    return icons;
}

class Win32ShellE2E : public testing::Test {
protected:
    // The screen and work area of the Linux window placement tests, so that
    // both builds are held to the same places.
    Win32ShellE2E() : x(XSession::Options{1920, 1080, /*trayHost=*/true, /*compositor=*/false}) {}

    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_NO_FATAL_FAILURE(PreparePrefix());
        x.SetRootPicture(testsupport::DesktopPicture(x.width(), x.height()).pixels);
        x.SetWorkArea({0, 0, 1920, 1040});
        ASSERT_TRUE(fs::exists(VORNIKA_WINDOWS_EXE)) << VORNIKA_WINDOWS_EXE << " is missing: run scripts/build-windows.sh";
        // A portable copy: the INI file and ScreenShots\ go beside it.
        fs::copy_file(VORNIKA_WINDOWS_EXE, dir.File("vornika.exe"));
    }

    void TearDown() override {
        first = Process();
        // The prefix is shared by the tests: it goes back to Wine's default.
        if (dpiSet) Run({"wine", "reg", "delete", kDesktopKey, "/v", "LogPixels", "/f"}, Env());
        // The prefix's server and explorer.exe end with this session's tests.
        Run({"wineserver", "-k"}, Env());
    }

    // Sets the system DPI (the LogPixels value of the user's desktop
    // settings, which Wine reads as Windows does) for the programs started
    // from now on; ends those running, which keep the one they started with.
    void SetSystemDpi(int dpi) {
        first = Process();
        Run({"wineserver", "-k"}, Env());
        dpiSet = true;
        Run({"wine", "reg", "add", kDesktopKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"},
            Env());
    }

    std::map<std::string, std::string> Env() const {
        return {{"DISPLAY", x.display()},
                {"WINEPREFIX", VORNIKA_WINE_PREFIX},
                {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    }

    // Runs a tool of the build machine to its end; gives what it printed.
    // One that has not ended in a minute is a failure of the test, not a
    // step silently left half done.
    std::string Run(std::vector<std::string> argv, std::map<std::string, std::string> env) const {
        Process::Options o;
        o.argv = WineLauncher(std::move(argv));
        o.env = std::move(env);
        o.stdoutFile = dir.File("tool-output.txt");
        fs::remove(o.stdoutFile);  // written by appending
        const std::string command = o.argv.back();
        EXPECT_TRUE(Process(o).Wait(60s).has_value()) << command << " did not end within a minute";
        return testsupport::ReadFile(o.stdoutFile);
    }

    // Makes the tests' prefix once, before the first test of a run uses it:
    // made by the first wine command instead, it took 8 s on a quiet machine
    // and more on a loaded one, and a first step cut short left the prefix
    // half made.
    void PreparePrefix() const {
        const fs::path ready = fs::path(VORNIKA_WINE_PREFIX) / ".ready";
        if (fs::exists(ready)) return;
        std::map<std::string, std::string> env = Env();
        env.erase("DISPLAY");
        for (std::vector<std::string> tool : {std::vector<std::string>{"wineboot", "-i"}, {"wineserver", "-w"}}) {
            Process::Options o;
            o.argv = std::move(tool);
            o.env = env;
            o.unsetEnv = {"DISPLAY"};  // no desktop window on the test's X server
            o.stdoutFile = dir.File("prefix-output.txt");
            const std::optional<int> status = Process(o).Wait(300s);
            ASSERT_EQ(status, 0) << o.argv.front() << " failed on the tests' prefix: "
                                 << testsupport::ReadFile(o.stdoutFile);
        }
        std::ofstream{ready};
    }

    Process Wine(const std::vector<std::string>& args, const std::string& exe = "") {
        Process::Options o;
        o.argv = WineLauncher({"wine", exe.empty() ? dir.File("vornika.exe") : exe});
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.env = Env();
        o.workDir = dir.Path().string();
        o.stderrFile = dir.File("stderr.txt");
        return Process(o);
    }

    // Runs the shell's part of a test (tests/unit/win32_shell/probe) to its
    // end; gives what it printed.
    std::string Probe(const std::string& verb) {
        EXPECT_TRUE(fs::exists(VORNIKA_WINDOWS_PROBE)) << VORNIKA_WINDOWS_PROBE << " is missing: run scripts/build-windows.sh";
        return Run({"wine", VORNIKA_WINDOWS_PROBE, verb}, Env());
    }

    // Wine shows the Linux root as drive Z:.
    static std::string WindowsPath(std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return "Z:" + path;
    }

    // The Windows profile of the prefix's user (drive_c/users/<name>).
    static fs::path UserProfile() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(VORNIKA_WINE_PREFIX) / "drive_c" / "users", ec))
            if (e.path().filename() != "Public") return e.path();
        return {};
    }

    // Starts the first copy (hidden unless asked) and waits for its icon in the tray.
    void StartFirst(bool hidden = true) {
        first = Wine(hidden ? std::vector<std::string>{"/hide"} : std::vector<std::string>{});
        ASSERT_TRUE(WaitUntil([&] { return !DockedIcons(x).empty(); }, 60s))
            << "no icon docked in the tray";
    }

    // Once the tray host has laid the icon out (see XSession::SettledTrayIcon).
    void ClickTrayIcon() {
        const std::optional<testsupport::Rect> icon = x.SettledPlace([this] { return DockedIcons(x); });
        ASSERT_TRUE(icon) << "the tray icon did not settle";
        x.Click(icon->x + icon->width / 2, icon->y + icon->height / 2);
    }

    // Up to 30 s: the first start in a cold prefix (the first test of a run)
    // took 10 s once on a busy machine. The wait ends when the window does.
    bool MainWindowViewable(bool viewable) { return x.WaitForWindow("WndMain", viewable, 30000); }

    // The screen as the X server holds it, windows included.
    Image Screen() const {
        Image screen(x.width(), x.height());
        screen.pixels = x.Grab({0, 0, x.width(), x.height()});
        return screen;
    }

    // The screen once it keeps still (Wine paints the tray icon a moment
    // after docking it).
    Image SettledScreen() const {
        Image last = Screen();
        WaitUntil(
            [&] {
                std::this_thread::sleep_for(300ms);
                Image now = Screen();
                const bool still = now.pixels == last.pixels;
                last = std::move(now);
                return still;
            },
            10s);
        return last;
    }

    // Starts the program with its main window shown and focused, ready for
    // a hotkey, and returns the screen as the program should capture it.
    // Shown at the start rather than through the tray, whose tooltip would
    // come and go over the screen being compared.
    std::optional<Image> ScreenBeforeAHotkey() {
        StartFirst(/*hidden=*/false);
        if (!MainWindowViewable(true)) return std::nullopt;
        // Wine grabs no keys for the whole X server: focus one of its windows.
        Run({"xdotool", "search", "--name", "^WndMain$", "windowfocus", "--sync"}, {{"DISPLAY", x.display()}});
        // The program hides its own window before it takes the picture.
        Image screen = SettledScreen();
        const testsupport::Rect main = x.Geometry(*x.FindWindow("WndMain"));
        const Image desktop = testsupport::DesktopPicture(x.width(), x.height());
        for (int y = main.y; y < main.y + main.height; ++y)
            for (int x0 = main.x; x0 < main.x + main.width; ++x0) screen.at(x0, y) = desktop.at(x0, y);
        return screen;
    }

    // Waits until the screenshot is written completely and reads it.
    std::optional<Image> Screenshot() {
        std::optional<Image> shot;
        WaitUntil([&] { return (shot = codecs::DecodePngFile(dir.File("ScreenShots/!screenshot.png"))).has_value(); },
                  20s);
        return shot;
    }

    XSession x;
    testsupport::TTempDir dir{"vornika-win32-e2e"};
    Process first;

    // Put before every Wine command (an ordinary user's rights for them).
    std::vector<std::string> wineLauncher;

private:
    std::vector<std::string> WineLauncher(std::vector<std::string> argv) const {
        if (argv.empty() || argv.front().rfind("wine", 0) != 0) return argv;
        argv.insert(argv.begin(), wineLauncher.begin(), wineLauncher.end());
        return argv;
    }

    static constexpr const char* kDesktopKey = R"(HKCU\Control Panel\Desktop)";
    bool dpiSet = false;
};

}  // namespace win32e2e
