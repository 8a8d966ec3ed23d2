// The program in a headless sway session, driven as a user of that desktop
// would: keys through the compositor's bindings and the global-shortcuts
// portal, pointer drags on XWayland, the tray through a StatusNotifierWatcher,
// the Wayland clipboard, and grim's copy of the output as the reference.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/host_process.h"
#include "platform/codecs/png_codec.h"
#include "tests/support/app_under_test.h"
#include "tests/support/session_user.h"
#include "tests/support/test_pictures.h"
#include "tests/support/wayland_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::AppUnderTest;
using testsupport::FirstDifference;
using testsupport::WaitUntil;
using testsupport::WaylandSession;

namespace {

constexpr int kW = 800, kH = 600;

Image Crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.at(i, j) = src.at(x + i, y + j);
    return out;
}

ino_t Inode(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

// Keys the compositor hands to the stand-in shortcut service, which fires
// the portal's Activated for the shortcut the program bound.
std::vector<std::string> ShortcutBindings() {
    const std::string standin = testsupport::StandinProgram();
    return {"bindsym Print exec " + standin + " activate screen",
            "bindsym Alt+Print exec " + standin + " activate window",
            "bindsym Ctrl+Print exec " + standin + " activate region"};
}

class WaylandE2E : public ::testing::Test {
protected:
    void TearDown() override {
        if (app) app->Stop();
        app.reset();
        host.reset();
        session.reset();
        std::error_code ec;
        if (!pictureDir.empty()) fs::remove_all(pictureDir, ec);
    }

    void StartSession(WaylandSession::Options o) {
        pictureDir = testsupport::MakeTempDir("vornika-wl-picture");
        picture = testsupport::DesktopPicture(kW, kH);
        o.width = kW;
        o.height = kH;
        o.background = pictureDir + "/desktop.png";
        ASSERT_TRUE(codecs::WritePngFile(picture, o.background));
        session = std::make_unique<WaylandSession>(o);
        ASSERT_EQ(session->error(), "");
        // The desktop is drawn once swaybg has put the picture up.
        ASSERT_TRUE(WaitUntil([&] { return Differences(picture).empty(); }, 10s))
            << Differences(picture) << " between grim's picture and the desktop";
    }
    // With every key and service a Wayland desktop offers.
    void StartFullSession(std::vector<std::string> config = {}) {
        WaylandSession::Options o;
        o.portal = o.shortcuts = o.watcher = true;
        o.config = ShortcutBindings();
        o.config.insert(o.config.end(), config.begin(), config.end());
        StartSession(o);
    }

    void StartApp(const std::string& ini, const std::map<std::string, std::string>& extraEnv = {}) {
        std::map<std::string, std::string> env = session->Env();
        for (const auto& [k, v] : extraEnv) env[k] = v;
        app = std::make_unique<AppUnderTest>(env);
        app->WriteIni("[Form]\nShowFormStart=0\n" + ini);
        app->Start({"/hide"});
    }
    // The program's three shortcuts reached the portal's backend.
    ::testing::AssertionResult ShortcutsBound(std::size_t binds) {
        if (WaitUntil([&] { return Binds().size() >= binds; }, 10s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the shortcuts were not bound\n" << app->StderrText();
    }
    std::vector<std::string> Binds() const {
        std::vector<std::string> binds;
        for (const std::string& line : session->Log("shortcuts"))
            if (line.rfind("bind ", 0) == 0) binds.push_back(line);
        return binds;
    }

    std::string Differences(const Image& expected) const {
        const std::optional<Image> screen = session->Grim();
        return screen ? FirstDifference(*screen, expected) : "no picture from grim";
    }
    Image Screen() const { return session->Grim().value_or(Image()); }

    // The next screenshot file (a new inode), decoded.
    std::optional<Image> NextShot(ino_t before, std::chrono::milliseconds limit = 10s) const {
        const std::string shot = app->screenshotPath();
        if (!WaitUntil([&] { return Inode(shot) != before && Inode(shot) != 0; }, limit)) return std::nullopt;
        std::optional<Image> image = codecs::DecodePngFile(shot);
        if (image)
            for (uint32_t& p : image->pixels) p &= 0xFFFFFFu;
        return image;
    }

    // A visible X window of the program on XWayland, by its exact title.
    std::optional<Box> XWindow(const std::string& title) const {
        const testsupport::CommandResult found =
            session->Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        std::istringstream ids(found.out);
        std::string id;
        if (found.status != 0 || !(ids >> id)) return std::nullopt;
        std::istringstream shell(session->Run({"xdotool", "getwindowgeometry", "--shell", id}).out);
        Box b;
        for (std::string line; std::getline(shell, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") b.x = value;
            if (key == "Y") b.y = value;
            if (key == "WIDTH") b.width = value;
            if (key == "HEIGHT") b.height = value;
        }
        return b;
    }
    std::optional<Box> WaitForXWindow(const std::string& title, std::chrono::milliseconds limit = 10s) const {
        std::optional<Box> box;
        WaitUntil([&] { return (box = XWindow(title)).has_value(); }, limit);
        return box;
    }

    // The focused window's rectangle as sway reports it.
    std::optional<Box> SwayFocusedRect() const {
        const QJsonDocument tree = QJsonDocument::fromJson(
            QByteArray::fromStdString(session->Run({"swaymsg", "-t", "get_tree"}).out));
        std::function<std::optional<Box>(const QJsonObject&)> find = [&](const QJsonObject& n) -> std::optional<Box> {
            if (n.value("focused").toBool() && n.value("type").toString().endsWith("con")) {
                const QJsonObject r = n.value("rect").toObject();
                return Box{r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                           r.value("height").toInt()};
            }
            for (const char* key : {"nodes", "floating_nodes"})
                for (const QJsonValue child : n.value(key).toArray())
                    if (auto b = find(child.toObject())) return b;
            return std::nullopt;
        };
        return find(tree.object());
    }

    std::string pictureDir;
    Image picture;
    std::unique_ptr<WaylandSession> session;
    std::unique_ptr<testsupport::HostProcess> host;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(WaylandE2E, PrintSavesTheOutputAsGrimSeesIt) {
    ASSERT_NO_FATAL_FAILURE(StartFullSession());
    struct Case {
        const char* name;
        const char* grab;  // VORNIKA_SCREEN_GRAB; empty: the program's own choice
    };
    const Case cases[] = {{"screen copy, chosen by the program", ""}, {"screenshot portal", "portal"}};
    std::size_t binds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp("", {{"VORNIKA_SCREEN_GRAB", c.grab}});
        binds += 3;
        ASSERT_TRUE(ShortcutsBound(binds));
        const Image reference = Screen();
        ASSERT_EQ(FirstDifference(reference, picture), "");
        const ino_t before = Inode(app->screenshotPath());
        ASSERT_TRUE(session->Type({"-k", "Print"}));
        const std::optional<Image> shot = NextShot(before);
        ASSERT_TRUE(shot) << "Print saved no screenshot\n" << app->StderrText();
        EXPECT_EQ(FirstDifference(*shot, reference), "");
        EXPECT_EQ(app->Stop(), 0);
    }
    // Each start offered the same three shortcuts, with the keys as suggestions.
    const std::vector<std::string> all = Binds();
    for (const char* expected : {"bind region CTRL+Print ", "bind window ALT+Print ", "bind screen Print "})
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(expected, 0) == 0; }),
                  2)
            << expected;
}

TEST_F(WaylandE2E, OnePictureWindowShowsAtItsComputedPlace) {
    ASSERT_NO_FATAL_FAILURE(StartFullSession());
    StartApp("");
    ASSERT_TRUE(ShortcutsBound(3));
    ASSERT_TRUE(session->Type({"-k", "Print"}));
    const std::optional<Box> at = WaitForXWindow("WndOnePic");
    ASSERT_TRUE(at) << app->StderrText();
    // Bottom centre of the work area (here the whole output), 10 pixels up:
    // the place the form settings give on any desktop, not where the
    // compositor would have put a window of its own choosing.
    EXPECT_EQ(at->x, (kW - at->width) / 2);
    EXPECT_EQ(at->y, kH - at->height - 10);
    // The compositor shows it there: the desktop everywhere else, the window
    // inside its rectangle.
    Image screen;
    ASSERT_TRUE(WaitUntil(
        [&] {
            screen = Screen();
            int changed = 0;
            for (int y = at->y; y < at->y + at->height; ++y)
                for (int x = at->x; x < at->x + at->width; ++x) changed += screen.at(x, y) != picture.at(x, y);
            return changed > at->width * at->height * 9 / 10;
        },
        5s));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= at->x && x < at->x + at->width && y >= at->y && y < at->y + at->height;
            if (!inside && screen.at(x, y) != picture.at(x, y)) FAIL() << "the screen changed at " << x << "," << y;
        }
}

TEST_F(WaylandE2E, RegionShortcutOpensTheOverlayAndADragGivesTheExactCrop) {
    ASSERT_NO_FATAL_FAILURE(StartFullSession());
    StartApp("");
    ASSERT_TRUE(ShortcutsBound(3));
    const Image reference = Screen();
    const ino_t before = Inode(app->screenshotPath());
    ASSERT_TRUE(session->Type({"-M", "ctrl", "-k", "Print", "-m", "ctrl"}));
    const std::optional<Box> overlay = WaitForXWindow("Quarnel");
    ASSERT_TRUE(overlay) << "the region shortcut opened no overlay\n" << app->StderrText();
    EXPECT_EQ(overlay->x, 0);
    EXPECT_EQ(overlay->y, 0);
    EXPECT_EQ(overlay->width, kW);
    EXPECT_EQ(overlay->height, kH);
    // The overlay follows the pointer once it holds it: the loupe appears.
    ASSERT_TRUE(WaitUntil(
        [&] {
            session->XInput({"mousemove", "300", "200", "mousemove", "301", "200"});
            return !Differences(reference).empty();
        },
        5s));
    ASSERT_TRUE(session->XInput({"mousemove", "123", "77", "mousedown", "1", "mousemove", "300", "200",
                                 "mousemove", "456", "321", "mouseup", "1"}));
    const std::optional<Image> shot = NextShot(before);
    ASSERT_TRUE(shot) << app->StderrText();
    EXPECT_EQ(FirstDifference(*shot, Crop(reference, 123, 77, 456 - 123 + 1, 321 - 77 + 1)), "");
}

TEST_F(WaylandE2E, AltPrintTakesTheWindowSwayHasFocused) {
    ASSERT_NO_FATAL_FAILURE(
        StartFullSession({"for_window [class=\"Xmessage\"] floating enable, move position 140 90"}));
    StartApp("");
    ASSERT_TRUE(ShortcutsBound(3));
    testsupport::Process window = session->Spawn({"xmessage", "-bg", "#20C040", "-fg", "black",
                                                  "A window of another program"});
    // Placed, decorated and settled: the same rectangle twice in a row.
    std::optional<Box> focused, previous;
    ASSERT_TRUE(WaitUntil(
        [&] {
            previous = focused;
            focused = SwayFocusedRect();
            if (focused && focused->x == 140 && focused == previous) return true;
            std::this_thread::sleep_for(200ms);
            return false;
        },
        10s))
        << "xmessage did not float at 140,90";
    const Image reference = Screen();
    ASSERT_NE(FirstDifference(reference, picture), "");
    const ino_t before = Inode(app->screenshotPath());
    ASSERT_TRUE(session->Type({"-M", "alt", "-k", "Print", "-m", "alt"}));
    const std::optional<Image> shot = NextShot(before);
    ASSERT_TRUE(shot) << app->StderrText();
    ASSERT_EQ(SwayFocusedRect(), focused) << "the window moved meanwhile";
    EXPECT_EQ(FirstDifference(*shot, Crop(reference, focused->x, focused->y, focused->width, focused->height)), "");
}

TEST_F(WaylandE2E, UploadedLinkReachesTheWaylandClipboardAndStaysAfterTheWindowCloses) {
    ASSERT_NO_FATAL_FAILURE(StartFullSession());
    const std::string data = testsupport::MakeTempDir("vornika-wl-host");
    host = std::make_unique<testsupport::HostProcess>(data);
    ASSERT_NE(host->Port(), 0) << host->Problem();
    StartApp("[Service]\nDomain=localhost:" + std::to_string(host->Port()) +
             "\n[Auto]\nAutoUploadScreenShot=1\nAutoLinkToClipboard=1\n");
    ASSERT_TRUE(ShortcutsBound(3));
    ASSERT_TRUE(session->Type({"-k", "Print"}));

    std::set<std::string> ids;
    ASSERT_TRUE(WaitUntil(
        [&] {
            ids.clear();
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(data + "/index", ec))
                if (e.path().extension() == ".txt") ids.insert(e.path().stem().string());
            return ids.size() == 1;
        },
        20s))
        << app->StderrText();
    std::string link;
    ASSERT_TRUE(WaitUntil(
        [&] {
            link = session->Clipboard();
            return !link.empty();
        },
        10s))
        << "nothing on the Wayland clipboard";
    EXPECT_EQ(link.rfind("http://", 0), 0u) << link;
    EXPECT_NE(link.find(*ids.begin()), std::string::npos) << link;

    // The window's close button; the link stays on the clipboard.
    const std::optional<Box> window = WaitForXWindow("WndOnePic");
    ASSERT_TRUE(window);
    ASSERT_TRUE(session->XInput({"mousemove", std::to_string(window->x + 282), std::to_string(window->y + 12),
                                 "click", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return !XWindow("WndOnePic"); }, 5s)) << "the close button did not close it";
    EXPECT_EQ(session->Clipboard(), link);
    std::error_code ec;
    fs::remove_all(data, ec);
}

TEST_F(WaylandE2E, TrayItemRegistersWithTheWatcherAndItsExitEndsTheProgram) {
    WaylandSession::Options o;
    o.watcher = true;
    ASSERT_NO_FATAL_FAILURE(StartSession(o));
    StartApp("");
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> log = session->Log("watcher");
            return !log.empty() && log.front().rfind("item ", 0) == 0;
        },
        10s))
        << "no item registered\n" << app->StderrText();
    const testsupport::CommandResult click = session->Run({testsupport::StandinProgram(), "click-menu", "Выход"});
    ASSERT_EQ(click.status, 0);
    EXPECT_EQ(app->process().Wait(5s), std::optional<int>(0));
    EXPECT_EQ(app->StderrText().find("StatusNotifierItem watcher"), std::string::npos) << app->StderrText();
}

TEST_F(WaylandE2E, WithoutShortcutPortalOrTrayItSaysSoOnceAndTheKeyRecipeWorks) {
    ASSERT_NO_FATAL_FAILURE(StartSession({}));
    struct Start {
        const char* name;
        bool box;  // the message box with the recipe shows
    };
    const Start starts[] = {{"first start", true}, {"second start", false}};
    int run = 0;
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        ++run;
        if (run == 1) {
            StartApp("");
        } else {
            app->Start({"/hide"});
        }
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string err = app->StderrText();
                return Count(err, "no global-shortcuts portal") == run && Count(err, "no StatusNotifierItem") == run;
            },
            10s))
            << app->StderrText();
        EXPECT_NE(app->StderrText().find(" capture region\""), std::string::npos);
        // The box comes with the portal's answer, which the stderr line shows has come.
        EXPECT_EQ(WaitForXWindow("Vornika", 2s).has_value(), s.box);
        EXPECT_EQ(app->Stop(), 0);
    }
    const std::string marker = testsupport::ReadFile(app->dir() + "/../home/.local/state/vornika/wayland-notice");
    EXPECT_NE(marker.find("capture screen"), std::string::npos) << marker;
    EXPECT_NE(marker.find("StatusNotifierItem"), std::string::npos) << marker;

    // The recipe works: Print bound in sway to the command, which hands the
    // capture to the running copy.
    app->Start({"/hide"});
    ASSERT_TRUE(WaitUntil([&] { return Count(app->StderrText(), "no global-shortcuts portal") == 3; }, 10s));
    const testsupport::CommandResult bound =
        session->Run({"swaymsg", "bindsym Print exec " + app->exePath() + " capture screen"});
    ASSERT_EQ(bound.status, 0) << bound.out;
    const Image reference = Screen();
    const ino_t before = Inode(app->screenshotPath());
    ASSERT_TRUE(session->Type({"-k", "Print"}));
    const std::optional<Image> shot = NextShot(before);
    ASSERT_TRUE(shot) << "the bound command saved no screenshot\n" << app->StderrText();
    EXPECT_EQ(FirstDifference(*shot, reference), "");
    // Through the running copy: it shows the capture in its one-picture window.
    EXPECT_TRUE(WaitForXWindow("WndOnePic").has_value());
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::RunAsSessionUser(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
