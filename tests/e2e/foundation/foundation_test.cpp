// The program as a user meets it: started on a real X server with a tray
// host, driven from outside.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb_keysyms.h>

#include <filesystem>
#include <fstream>

#include "common/version.h"
#include "tests/support/app_under_test.h"
#include "tests/support/x_session.h"

using namespace std::chrono_literals;
using testsupport::AppUnderTest;
using testsupport::Process;
using testsupport::WaitUntil;
using testsupport::XSession;
namespace fs = std::filesystem;

const std::string kSettingsCaption = "Настройки (ver. " VORNIKA_VERSION ")";

namespace {

class FoundationTest : public testing::Test {
protected:
    FoundationTest() : x(XSession::Options{1280, 800, /*trayHost=*/true, /*compositor=*/false}), app(x) {}

    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }

    // Opens the tray menu with a right click and waits until it is on screen.
    void OpenTrayMenu() {
        ASSERT_TRUE(WaitUntil([&] { return x.PopupWindows().empty(); }, 5s)) << "a menu is still open";
        bool opened = false;
        // The icon may still be settling into the tray: enter it afresh and
        // click again if the first click came too early.
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            // The tray re-lays out its panel as icons dock: read the place afresh.
            const std::optional<testsupport::Rect> settled = x.SettledTrayIcon();
            ASSERT_TRUE(settled) << "the tray icon did not settle";
            const testsupport::Rect icon = *settled;
            x.MovePointer(icon.x - 50, icon.y + 100);
            std::this_thread::sleep_for(100ms);
            x.MovePointer(icon.x + icon.width / 2, icon.y + icon.height / 2);
            std::this_thread::sleep_for(100ms);
            x.Button(3, true);
            x.Button(3, false);
            opened = WaitUntil([&] { return !x.PopupWindows().empty(); }, 2s);
        }
        ASSERT_TRUE(opened) << "the tray menu did not open";
        // The menu takes the keyboard right after it maps.
        std::this_thread::sleep_for(100ms);
    }

    bool TrayIconDocked() {
        return WaitUntil([&] { return !x.TrayIcons().empty(); }, 5s);
    }

    // Grabs Print with no modifiers from the test's own connection; true when the server allowed it.
    bool TestClientCanGrabPrint() {
        xcb_key_symbols_t* syms = xcb_key_symbols_alloc(x.connection());
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 0xff61);
        bool allowed = true;
        for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k) {
            xcb_generic_error_t* error = xcb_request_check(
                x.connection(), xcb_grab_key_checked(x.connection(), 0, x.root(), 0, *k, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC));
            if (error) allowed = false;
            free(error);
        }
        free(codes);
        xcb_key_symbols_free(syms);
        return allowed;
    }

    XSession x;
    AppUnderTest app;
};

TEST_F(FoundationTest, TrayIconDocksAndSigtermEndsTheProgramInOrder) {
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked()) << app.StderrText();
    EXPECT_TRUE(app.running());
    EXPECT_EQ(app.Stop(), 0);
}

TEST_F(FoundationTest, SecondCopyEndsAtOnceWithStatusZeroAndTheFirstKeepsRunning) {
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    Process second = app.StartAnother();
    EXPECT_EQ(second.Wait(5s), 0);
    EXPECT_TRUE(app.running());
    // Only one icon: the second copy never got as far as the tray.
    EXPECT_EQ(x.TrayIcons().size(), 1u);
}

TEST_F(FoundationTest, ExitFromTheTrayMenuEndsWithStatusZero) {
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    OpenTrayMenu();
    // "Выход" is the last entry: Up from the top wraps to it.
    x.Tap("Up");
    x.Tap("Return");
    EXPECT_EQ(app.process().Wait(5s), 0) << app.StderrText();
}

TEST_F(FoundationTest, PrintScreenIsGrabbedWhileTheProgramRuns) {
    ASSERT_TRUE(TestClientCanGrabPrint()) << "a fresh server must let anybody grab Print";
    // Release the test's grab by reconnecting through a new session would be
    // heavy; ungrab instead.
    xcb_ungrab_key(x.connection(), XCB_GRAB_ANY, x.root(), XCB_MOD_MASK_ANY);
    x.Sync();
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    EXPECT_TRUE(WaitUntil([&] {
        const bool allowed = TestClientCanGrabPrint();
        if (allowed) xcb_ungrab_key(x.connection(), XCB_GRAB_ANY, x.root(), XCB_MOD_MASK_ANY);
        return !allowed;
    }, 5s));
    // Once the program has ended its grabs are gone.
    EXPECT_EQ(app.Stop(), 0);
    EXPECT_TRUE(TestClientCanGrabPrint());
}

TEST_F(FoundationTest, AGrabHeldByAnotherClientDoesNotStopTheProgram) {
    ASSERT_TRUE(TestClientCanGrabPrint());
    app.Start({"/hide"});
    // The icon docks only once start-up, hotkeys included, is through.
    ASSERT_TRUE(TrayIconDocked()) << app.StderrText();
    EXPECT_TRUE(app.running());
    // The notice about the keys shows just below the icon, whole on the screen.
    const std::optional<testsupport::Rect> icon = x.SettledTrayIcon();
    ASSERT_TRUE(icon);
    ASSERT_TRUE(WaitUntil([&] { return !x.PopupWindows().empty(); }, 5s)) << "no notice by the icon";
    const testsupport::Rect notice = x.Geometry(x.PopupWindows().front());
    EXPECT_GE(notice.y, icon->y + icon->height);
    EXPECT_LE(notice.y, icon->y + icon->height + 20);
    EXPECT_GE(notice.x, 0);
    EXPECT_LE(notice.x + notice.width, 1280);
    EXPECT_GT(notice.height, 3 * 12) << "a title over several lines of text";
    EXPECT_EQ(app.Stop(), 0);
}

TEST_F(FoundationTest, AutostartEntryIsCreatedKeptAndDeleted) {
    // First start without an INI: AutoStart defaults to on.
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(app.autostartEntry()); }, 5s));
    const std::string entry = testsupport::ReadFile(app.autostartEntry());
    EXPECT_NE(entry.find("Exec=\"" + app.exePath() + "\" /hide"), std::string::npos) << entry;
    EXPECT_FALSE(fs::exists(app.iniPath())) << "reading settings must not create the INI file";
    EXPECT_EQ(app.Stop(), 0);

    // An entry of that name is left as it is, whatever it holds.
    std::ofstream(app.autostartEntry(), std::ios::trunc) << "[Desktop Entry]\nExec=/somewhere/else\n";
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    EXPECT_EQ(app.Stop(), 0);
    EXPECT_EQ(testsupport::ReadFile(app.autostartEntry()), "[Desktop Entry]\nExec=/somewhere/else\n");

    // Turned off: removed at the next start.
    app.WriteIni("[Auto]\r\nAutoStart=0\r\n");
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(app.autostartEntry()); }, 5s));
    EXPECT_EQ(app.Stop(), 0);
}

TEST_F(FoundationTest, WithoutATrayHostTheProgramSaysSoAndKeepsItsHotkeys) {
    XSession bare(XSession::Options{1024, 768, /*trayHost=*/false, false});
    ASSERT_TRUE(bare.ok());
    AppUnderTest alone(bare);
    alone.Start({"/hide"});
    ASSERT_TRUE(WaitUntil([&] { return alone.StderrText().find("no system tray") != std::string::npos; }, 5s));
    EXPECT_TRUE(alone.running());
    // Print is still held by the program.
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(bare.connection());
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 0xff61);
    xcb_generic_error_t* error = xcb_request_check(
        bare.connection(),
        xcb_grab_key_checked(bare.connection(), 0, bare.root(), 0, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_NE(error, nullptr);
    free(error);
    free(codes);
    xcb_key_symbols_free(syms);
    EXPECT_EQ(alone.Stop(), 0);
    // Said once, not on every attempt.
    const std::string text = alone.StderrText();
    EXPECT_EQ(text.find("no system tray"), text.rfind("no system tray"));
}

TEST_F(FoundationTest, MenuCommandsOpenTheServicePages) {
    app.WriteIni("[Service]\nDomain=pictures.example:9000\n[Upload]\npuid=abc123\n");
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    auto chooseFromBottom = [&](int upPresses) {
        OpenTrayMenu();
        for (int i = 0; i < upPresses; ++i) x.Tap("Up");
        x.Tap("Return");
    };
    chooseFromBottom(2);  // "О программе"
    ASSERT_TRUE(WaitUntil([&] { return app.OpenedUrls().size() == 1; }, 5s));
    chooseFromBottom(4);  // "Загруженные изображения"
    ASSERT_TRUE(WaitUntil([&] { return app.OpenedUrls().size() == 2; }, 5s)) << testing::PrintToString(app.OpenedUrls());
    EXPECT_EQ(app.OpenedUrls(), (std::vector<std::string>{"http://pictures.example:9000/screenshot",
                                                          "http://pictures.example:9000/my/abc123"}));
    EXPECT_EQ(app.Stop(), 0);
}

}  // namespace

namespace {

// Drags the window by its background from one point to another, through XTest.
void DragWindow(XSession& x, xcb_window_t w, int dx, int dy) {
    const testsupport::Rect r = x.Geometry(w);
    const int sx = r.x + 150, sy = r.y + 8;  // the top strip: window background only
    x.MovePointer(sx, sy);
    x.Button(1, true);
    for (int i = 1; i <= 4; ++i) {
        x.MovePointer(sx + dx * i / 4, sy + dy * i / 4);
        std::this_thread::sleep_for(30ms);
    }
    x.Button(1, false);
}

const char* const kHandWrittenIni =
    "; Vornika settings, edited by hand\r\n"
    "[Unknown]\r\n"
    "foo = bar ; not ours\r\n"
    "\r\n"
    "[Form]\r\n"
    "Align=0\r\n"
    "WndPosX=100\r\n"
    "WndPosY=200\r\n"
    "; trailing comment\r\n";

TEST_F(FoundationTest, MovingAWindowRewritesOnlyItsPositionInAHandWrittenIni) {
    app.WriteIni(kHandWrittenIni);
    app.Start();
    ASSERT_TRUE(x.WaitForWindow("WndMain", true)) << app.StderrText();
    const xcb_window_t w = *x.FindWindow("WndMain");
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(w).x == 100 && x.Geometry(w).y == 200; }, 5s));
    DragWindow(x, w, 30, 40);
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(w).x == 130 && x.Geometry(w).y == 240; }, 5s));
    EXPECT_EQ(app.Stop(), 0);
    std::string expected = kHandWrittenIni;
    expected.replace(expected.find("WndPosX=100"), 11, "WndPosX=130");
    expected.replace(expected.find("WndPosY=200"), 11, "WndPosY=240");
    EXPECT_EQ(app.ReadIni(), expected);
}

TEST_F(FoundationTest, ARefusedWriteIsReportedAndTheProgramKeepsRunning) {
    app.WriteIni(kHandWrittenIni);
    ASSERT_EQ(chmod(app.iniPath().c_str(), 0444), 0);
    app.Start();
    ASSERT_TRUE(x.WaitForWindow("WndMain", true)) << app.StderrText();
    const xcb_window_t w = *x.FindWindow("WndMain");
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(w).x == 100; }, 5s));
    DragWindow(x, w, 30, 40);
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(w).x == 130; }, 5s));
    // A plain tray click hides the window, which stores its place: refused.
    ASSERT_TRUE(TrayIconDocked());
    const std::optional<testsupport::Rect> settled = x.SettledTrayIcon();
    ASSERT_TRUE(settled) << "the tray icon did not settle";
    const testsupport::Rect icon = *settled;
    x.Click(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(x.WaitForWindow("Vornika", true)) << "no message about the refused write";
    EXPECT_TRUE(app.running());
    EXPECT_EQ(app.ReadIni(), kHandWrittenIni);
    // Keys go to the window under the pointer when no window manager runs.
    const testsupport::Rect box = x.Geometry(*x.FindWindow("Vornika"));
    x.MovePointer(box.x + box.width / 2, box.y + box.height / 2);
    x.Tap("Return");
    EXPECT_TRUE(x.WaitForWindow("Vornika", false));
    // The value lives on in memory: the window comes back where it was left.
    x.Click(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(x.WaitForWindow("WndMain", true));
    EXPECT_TRUE(WaitUntil([&] { return x.Geometry(*x.FindWindow("WndMain")).x == 130; }, 5s));
    EXPECT_EQ(app.Stop(), 0);
    EXPECT_EQ(app.ReadIni(), kHandWrittenIni);
}

TEST_F(FoundationTest, PlainTrayClicksToggleTheMainWindowAndHideShowsNothingAtStart) {
    app.Start({"/HIDE"});
    // The icon is shown last at start-up: a main window would exist by now.
    ASSERT_TRUE(TrayIconDocked());
    EXPECT_FALSE(x.FindWindow("WndMain").has_value()) << "/hide in any case shows no window";
    const std::optional<testsupport::Rect> settled = x.SettledTrayIcon();
    ASSERT_TRUE(settled) << "the tray icon did not settle";
    const testsupport::Rect icon = *settled;
    x.Click(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(x.WaitForWindow("WndMain", true));
    x.Click(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(x.WaitForWindow("WndMain", false));
    x.Click(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(x.WaitForWindow("WndMain", true));
    // A second copy asks this one for its last window: it is already shown, nothing changes.
    Process second = app.StartAnother();
    EXPECT_EQ(second.Wait(5s), 0);
    EXPECT_EQ(app.Stop(), 0);
}

TEST_F(FoundationTest, ASecondCopyBringsBackTheLastWindow) {
    app.Start();
    ASSERT_TRUE(x.WaitForWindow("WndMain", true));
    ASSERT_TRUE(TrayIconDocked());
    const std::optional<testsupport::Rect> settled = x.SettledTrayIcon();
    ASSERT_TRUE(settled) << "the tray icon did not settle";
    const testsupport::Rect icon = *settled;
    x.Click(icon.x + icon.width / 2, icon.y + icon.height / 2);
    ASSERT_TRUE(x.WaitForWindow("WndMain", false));
    Process second = app.StartAnother();
    EXPECT_EQ(second.Wait(5s), 0);
    EXPECT_TRUE(x.WaitForWindow("WndMain", true));
    EXPECT_EQ(app.Stop(), 0);
}

}  // namespace

namespace {

TEST_F(FoundationTest, SettingsFromTheTrayMenuHidesTheWindowAndEscapeBringsItBackUnchanged) {
    app.WriteIni(kHandWrittenIni);
    app.Start();
    ASSERT_TRUE(x.WaitForWindow("WndMain", true)) << app.StderrText();
    ASSERT_TRUE(TrayIconDocked());
    OpenTrayMenu();
    x.Tap("Up");
    x.Tap("Up");
    x.Tap("Up");  // "Настройки"
    x.Tap("Return");
    ASSERT_TRUE(x.WaitForWindow(kSettingsCaption, true)) << app.StderrText();
    EXPECT_TRUE(x.WaitForWindow("WndMain", false)) << "the visible window steps aside for the dialog";
    const testsupport::Rect dialog = x.Geometry(*x.FindWindow(kSettingsCaption));
    EXPECT_EQ(dialog.width, 560);
    x.MovePointer(dialog.x + dialog.width / 2, dialog.y + dialog.height / 2);
    x.Tap("Escape");
    ASSERT_TRUE(x.WaitForWindow(kSettingsCaption, false));
    EXPECT_TRUE(x.WaitForWindow("WndMain", true)) << "the window comes back after the dialog";
    EXPECT_EQ(app.ReadIni(), kHandWrittenIni);
    EXPECT_EQ(app.Stop(), 0);
}

}  // namespace

namespace {

// Places inside the 560 x 320 dialog, as its generated layout puts them.
constexpr int kTreeAutomationPage[2] = {60, 33};
constexpr int kAutoStartCheckBox[2] = {147, 32};
constexpr int kOkButton[2] = {407, 300};

TEST_F(FoundationTest, TurningAutostartOffAndOnInTheDialogRemovesAndRecreatesTheEntry) {
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(app.autostartEntry()); }, 5s));

    auto toggleAutostartAndConfirm = [&](bool choosePage) {
        OpenTrayMenu();
        x.Tap("Up");
        x.Tap("Up");
        x.Tap("Up");  // "Настройки"
        x.Tap("Return");
        ASSERT_TRUE(x.WaitForWindow(kSettingsCaption, true));
        const testsupport::Rect d = x.Geometry(*x.FindWindow(kSettingsCaption));
        if (choosePage) {
            x.Click(d.x + kTreeAutomationPage[0], d.y + kTreeAutomationPage[1]);
            std::this_thread::sleep_for(200ms);
        }
        x.Click(d.x + kAutoStartCheckBox[0], d.y + kAutoStartCheckBox[1]);
        std::this_thread::sleep_for(100ms);
        x.Click(d.x + kOkButton[0], d.y + kOkButton[1]);
        ASSERT_TRUE(x.WaitForWindow(kSettingsCaption, false));
    };

    toggleAutostartAndConfirm(true);
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(app.autostartEntry()); }, 5s)) << "OK with the box cleared removes the entry";
    EXPECT_NE(app.ReadIni().find("AutoStart=0"), std::string::npos) << app.ReadIni();

    // The dialog opens on the page used last.
    toggleAutostartAndConfirm(false);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(app.autostartEntry()); }, 5s)) << "OK with the box checked writes it again";
    EXPECT_NE(app.ReadIni().find("AutoStart=1"), std::string::npos);
    EXPECT_EQ(app.Stop(), 0);
}

}  // namespace

namespace {

TEST_F(FoundationTest, SigtermWhileTheRegionOverlayIsUpEndsInOrder) {
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());
    x.Tap("Print", {"Control_L"});
    // The overlay: a full-screen override-redirect window of the program.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (xcb_window_t w : x.PopupWindows())
                if (x.Geometry(w).width == x.width() && x.Geometry(w).height == x.height()) return true;
            return false;
        },
        5s));
    EXPECT_EQ(app.Stop(), 0) << app.StderrText();
    // Its grabs went with it: another client can take the pointer again.
    auto reply = xcb_grab_pointer_reply(
        x.connection(),
        xcb_grab_pointer(x.connection(), 0, x.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->status, XCB_GRAB_STATUS_SUCCESS);
    free(reply);
}

}  // namespace

namespace {

// The lock keys' modifier bits come from the server's mapping: here NumLock
// sits on Mod3 and ScrollLock on Mod5 instead of the usual Mod2 / none.
TEST_F(FoundationTest, PrintWorksWithAnyLockOnWhereverTheMappingPutsTheLocks) {
    Process remap(Process::Options{{"xmodmap", "-e", "clear mod2", "-e", "clear mod3", "-e", "clear mod5", "-e",
                                    "add mod3 = Num_Lock", "-e", "add mod5 = Scroll_Lock"},
                                   {{"DISPLAY", x.display()}}, "", "", ""});
    ASSERT_EQ(remap.Wait(5s), 0) << "xmodmap failed";
    app.WriteIni("[Form]\nShowFormStart=0\n");
    app.Start({"/hide"});
    ASSERT_TRUE(TrayIconDocked());

    int captures = 0;
    for (const char* lock : {"Num_Lock", "Caps_Lock", "Scroll_Lock"}) {
        SCOPED_TRACE(lock);
        x.Tap(lock);  // on
        fs::remove(app.screenshotPath());
        const std::optional<xcb_window_t> window = x.FindWindow("WndOnePic");
        x.Tap("Print");
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(app.screenshotPath()); }, 5s)) << "Print with " << lock;
        x.Tap(lock);  // off again
        captures += fs::exists(app.screenshotPath());
        // The request ends with the one-picture window built anew and shown;
        // only then is the next capture taken.
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::optional<xcb_window_t> now = x.FindWindow("WndOnePic");
                return now && now != window && x.IsViewable(*now);
            },
            5s));
    }
    EXPECT_EQ(captures, 3);
    EXPECT_EQ(app.Stop(), 0);
}

}  // namespace

namespace {

// Under a window manager the popup windows stay frameless, follow the work
// area it publishes (here less the tray's strut at the top) and can be dragged.
TEST(FoundationWithWindowManager, MainWindowIsPlacedOnTheWorkAreaAndDraggable) {
    XSession x(XSession::Options{1280, 800, /*trayHost=*/false, /*compositor=*/false, /*windowManager=*/true});
    ASSERT_TRUE(x.ok());
    x.SetWorkArea({0, 24, 1280, 776});
    AppUnderTest app(x);
    app.Start();
    ASSERT_TRUE(x.WaitForWindow("WndMain", true)) << app.StderrText();
    const xcb_window_t w = *x.FindWindow("WndMain");
    // Centred, 10 pixels above the work area's bottom: the catalogue's defaults.
    EXPECT_TRUE(WaitUntil([&] { return x.Geometry(w) == testsupport::Rect{490, 670, 300, 120}; }, 5s))
        << x.Geometry(w).x << "," << x.Geometry(w).y;
    DragWindow(x, w, -100, -190);
    EXPECT_TRUE(WaitUntil([&] { return x.Geometry(w).x == 390 && x.Geometry(w).y == 480; }, 5s))
        << x.Geometry(w).x << "," << x.Geometry(w).y;
    EXPECT_EQ(app.Stop(), 0);
}

}  // namespace
