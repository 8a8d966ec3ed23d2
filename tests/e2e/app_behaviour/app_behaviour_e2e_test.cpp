// The program on a private X server, driven from outside: the one-picture
// window's upload to the real reference host, its links and share pages,
// the failed upload, two picture files dropped and uploaded as a list, and
// saving the screenshot through the save dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/image.h"
#include "tests/support/host_process.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "tests/support/app_under_test.h"
#include "tests/support/x_session.h"
#include "tests/support/xdnd_source.h"

using namespace std::chrono_literals;
using testsupport::AppUnderTest;
using testsupport::Rect;
using testsupport::WaitUntil;
using testsupport::XSession;
namespace fs = std::filesystem;

namespace {

// Window-relative spots of the items clicked here.
struct Spot {
    int x, y;
};
constexpr Spot kBtn1{80, 103};          // "Сохранить" / "Загрузить\r\nфайлы"
constexpr Spot kBtn2{220, 103};         // "Загрузить на\r\nфотохостинг"
constexpr Spot kOpenLink{155, 71};      // "открыть"
constexpr Spot kCopyLink{220, 71};      // "копировать"
constexpr Spot kFormatPng{156, 34};     // "TextExtPng"
constexpr Spot kShareVk{15, 20};        // "Btn_s_b"
constexpr Spot kShareTwitter{15, 38};   // "Btn_s_t"
constexpr Spot kListBrowser{66, 13};    // "BtnBrowser"

constexpr uint32_t kDesktop = 0x336699;

std::string RunOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

int CountNear(const std::vector<uint32_t>& px, uint32_t rgb, int tolerance) {
    int n = 0;
    for (uint32_t p : px) {
        const int dr = int((p >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
        const int dg = int((p >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
        const int db = int(p & 0xFF) - int(rgb & 0xFF);
        if (std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance) ++n;
    }
    return n;
}

// Identifiers of the pictures the host stored (its index files).
std::set<std::string> StoredIds(const std::string& dataDir) {
    std::set<std::string> ids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dataDir + "/index", ec))
        if (e.path().extension() == ".txt") ids.insert(e.path().stem().string());
    return ids;
}

bool ContainsAnyOf(const std::string& text, const std::set<std::string>& ids) {
    for (const std::string& id : ids)
        if (text.find(id) != std::string::npos) return true;
    return false;
}

class AppBehaviour : public testing::Test {
protected:
    AppBehaviour() : x(XSession::Options{1920, 1080, /*trayHost=*/true, /*compositor=*/false}) {}

    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        x.SetRootPicture(std::vector<uint32_t>(size_t(x.width()) * x.height(), kDesktop));
        x.SetWorkArea({0, 0, 1920, 1040});
        dataDir = testsupport::MakeTempDir("vornika-host-data");
    }
    void TearDown() override {
        if (app) app->process().Kill();
        host.reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    // The program against a running host (or a port nobody listens on).
    void StartProgram(const std::string& extraIni, bool withHost, std::vector<std::string> args = {"/hide"}) {
        int port = 0;
        if (withHost) {
            host = std::make_unique<testsupport::HostProcess>(dataDir);
            ASSERT_NE(host->Port(), 0) << host->Problem();
            port = host->Port();
        } else {
            closedPort = std::make_unique<testsupport::ReservedPort>();  // nobody answers there
            port = closedPort->Port();
            ASSERT_NE(port, 0);
        }
        app = std::make_unique<AppUnderTest>(x);
        app->WriteIni("[Service]\r\nDomain=localhost:" + std::to_string(port) + "\r\n" + extraIni);
        app->Start(args);
    }

    std::optional<Rect> Shown(const std::string& title, int timeoutMs = 8000) {
        if (!x.WaitForWindow(title, true, timeoutMs)) return std::nullopt;
        return x.Geometry(*x.FindWindow(title));
    }

    Rect CaptureScreen() {
        std::optional<Rect> at;
        const bool shown = WaitUntil(
            [&] {
                x.Tap("Print");
                at = Shown("WndOnePic", 1500);
                return at.has_value();
            },
            12s);
        EXPECT_TRUE(shown) << app->StderrText();
        return at.value_or(Rect{});
    }

    void ClickAt(const Rect& w, Spot s) {
        x.Click(w.x + s.x, w.y + s.y);
        x.Sync();
    }

    std::string Clipboard() const {
        return RunOutput("DISPLAY=" + x.display() + " timeout 5 xclip -o -selection clipboard 2>/dev/null");
    }
    // The opened address that starts with prefix; empty when none does. The
    // browser is started anew for each address, so they are recorded in
    // whichever order the starts finish.
    std::string OpenedStartingWith(const std::string& prefix) const {
        for (const std::string& u : app->OpenedUrls())
            if (u.rfind(prefix, 0) == 0) return u;
        return {};
    }
    bool HasOpened(const std::string& prefix) const { return !OpenedStartingWith(prefix).empty(); }

    XSession x;
    std::string dataDir;
    std::unique_ptr<testsupport::HostProcess> host;
    std::unique_ptr<testsupport::ReservedPort> closedPort;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(AppBehaviour, ScreenshotUploadGivesLinksToCopyOpenAndShare) {
    StartProgram("", true);
    const Rect w = CaptureScreen();
    ASSERT_GT(w.width, 0);
    ClickAt(w, kBtn2);
    ASSERT_TRUE(WaitUntil([&] { return StoredIds(dataDir).size() == 1; }, 15s)) << app->StderrText();
    const std::set<std::string> ids = StoredIds(dataDir);
    // The user identifier the host handed out is kept in the INI file.
    ASSERT_TRUE(WaitUntil([&] { return app->ReadIni().find("puid=") != std::string::npos; }, 5s));

    std::string link;
    ASSERT_TRUE(WaitUntil(
        [&] {
            ClickAt(w, kCopyLink);
            link = Clipboard();
            return !link.empty();
        },
        8s))
        << "the link commands never appeared";
    EXPECT_EQ(link.rfind("http://", 0), 0u) << link;
    EXPECT_TRUE(ContainsAnyOf(link, ids)) << link;
    EXPECT_EQ(link.find('\n'), std::string::npos);

    ClickAt(w, kOpenLink);
    ClickAt(w, kShareVk);
    ClickAt(w, kShareTwitter);
    ASSERT_TRUE(WaitUntil([&] { return app->OpenedUrls().size() >= 3; }, 5s));
    const std::string page = OpenedStartingWith("http://localhost:" + std::to_string(host->Port()));
    EXPECT_TRUE(ContainsAnyOf(page, ids)) << page;
    const std::string vk = OpenedStartingWith("http://vk.com/share.php?url=http%3A%2F%2F");
    EXPECT_TRUE(ContainsAnyOf(vk, ids)) << vk;
    EXPECT_TRUE(HasOpened("https://twitter.com/intent/tweet?text=Vornika%20-%20%D0%B1"));
    EXPECT_EQ(app->Stop(), 0);
}

TEST_F(AppBehaviour, UploadWithTheHostDownShowsTheError) {
    StartProgram("[Auto]\r\nAutoLinkToClipboard=1\r\n", false);
    const Rect w = CaptureScreen();
    ASSERT_GT(w.width, 0);
    const std::string iniBefore = app->ReadIni();
    ClickAt(w, kBtn2);
    // "Ошибка загрузки" in orange where the progress bar was; the bar (its
    // right edge reaches past the text) is gone.
    const Rect text{w.x + 155, w.y + 64, 85, 16}, barEdge{w.x + 253, w.y + 68, 2, 8};
    const bool failedLook = WaitUntil(
        [&] { return CountNear(x.Grab(text), 0xFF8900, 50) > 40 && CountNear(x.Grab(barEdge), 0xFA9300, 50) == 0; },
        15s);
    EXPECT_TRUE(failedLook) << app->StderrText();
    EXPECT_EQ(app->ReadIni(), iniBefore);
    // No link to copy: the clipboard stays empty, the link commands are not
    // there. The program handles clicks in order: once the format choice
    // after it shows, the copy click has been handled too.
    ClickAt(w, kCopyLink);
    ClickAt(w, kFormatPng);
    const Rect png{w.x + 145, w.y + 27, 22, 15};
    EXPECT_TRUE(WaitUntil([&] { return CountNear(x.Grab(png), 0x19C800, 20) > 5; }, 5s)) << "PNG was not chosen";
    EXPECT_EQ(Clipboard(), "");
    EXPECT_EQ(app->Stop(), 0);
}

TEST_F(AppBehaviour, DroppedFilesUploadAsAListAndTheirLinksAreCopied) {
    StartProgram("[Auto]\r\nAutoLinkToClipboard=1\r\n", true, {});
    const auto main = Shown("WndMain");
    ASSERT_TRUE(main) << app->StderrText();

    const std::string pics = testsupport::MakeTempDir("vornika-drop");
    Image red(64, 48, 0xCC2222), green(50, 40, 0x22CC22);
    ASSERT_TRUE(codecs::WritePngFile(red, pics + "/red picture.png"));
    ASSERT_TRUE(codecs::WritePngFile(green, pics + "/green.png"));

    testsupport::XdndSource source(x.connection());
    ASSERT_TRUE(source.ok());
    testsupport::DragOptions drag;
    drag.rootX = main->x + 200;
    drag.rootY = main->y + 40;
    drag.offers = {{"text/uri-list", "file://" + pics + "/red%20picture.png\r\nfile://" + pics + "/green.png\r\n"}};
    const testsupport::DragResult r = source.Drag(drag);
    ASSERT_TRUE(r.finished && r.finishAccepted) << r.error;

    const auto list = Shown("WndListPics");
    ASSERT_TRUE(list) << app->StderrText();
    ClickAt(*list, kBtn2);
    ASSERT_TRUE(WaitUntil([&] { return StoredIds(dataDir).size() == 2; }, 20s)) << app->StderrText();
    const std::set<std::string> ids = StoredIds(dataDir);

    // At the end of the run both links are on the clipboard, one per line.
    std::string links;
    ASSERT_TRUE(WaitUntil(
        [&] {
            links = Clipboard();
            return links.find('\n') != std::string::npos;
        },
        8s));
    for (const std::string& id : ids) EXPECT_NE(links.find(id), std::string::npos) << links;

    // Both rows are done rows: their green "открыть" links are drawn.
    const std::vector<uint32_t> rows = x.Grab({list->x + 80, list->y + 22, 110, 40});
    EXPECT_GT(CountNear(rows, 0x53C157, 40), 60);

    ClickAt(*list, kListBrowser);
    ASSERT_TRUE(WaitUntil([&] { return app->OpenedUrls().size() >= 2; }, 5s));
    for (const std::string& u : app->OpenedUrls()) EXPECT_TRUE(ContainsAnyOf(u, ids)) << u;
    EXPECT_EQ(app->Stop(), 0);
    fs::remove_all(pics);
}

// The save dialog typed into like a user does: the chosen type decides the
// extension, and the next save proposes the name used before.
TEST_F(AppBehaviour, SaveDialogWritesTheScreenshotAsJpeg) {
    StartProgram("", false);
    const Rect w = CaptureScreen();
    ASSERT_GT(w.width, 0);
    const std::string out = testsupport::MakeTempDir("vornika-saved");
    const std::string typed = out + "/shot.png";  // the JPEG type is preselected: saved as shot.jpg
    const std::string saved = out + "/shot.jpg";

    auto saveThroughDialog = [&](const std::string& text) {
        ClickAt(w, kBtn1);
        EXPECT_TRUE(WaitUntil([&] { return !x.FindWindow("WndOnePic") || !x.IsViewable(*x.FindWindow("WndOnePic")); },
                              5s));
        // The dialog comes up and takes the keyboard; it shows no sign of
        // being ready for typing, so it is given a moment.
        std::this_thread::sleep_for(800ms);
        const std::string display = "DISPLAY=" + x.display() + " ";
        const std::string focus = RunOutput(display + "xdotool search --onlyvisible --class vornika 2>/dev/null");
        for (const std::string& id : {focus.substr(0, focus.find('\n'))})
            if (!id.empty()) RunOutput(display + "xdotool windowfocus " + id + " 2>/dev/null");
        if (!text.empty()) {
            RunOutput(display + "xdotool key ctrl+a");
            RunOutput(display + "xdotool type --delay 5 '" + text + "'");
        }
        RunOutput(display + "xdotool key Return");
    };

    saveThroughDialog(typed);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved); }, 8s)) << app->StderrText();
    EXPECT_FALSE(fs::exists(typed));
    const std::string bytes = testsupport::ReadFile(saved);
    const auto img = codecs::DecodeJpeg(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1920);
    EXPECT_EQ(img->height, 1080);
    // The window comes back after the dialog.
    EXPECT_TRUE(Shown("WndOnePic", 5000));

    fs::remove(saved);
    saveThroughDialog("");  // Return on the proposed name
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(saved); }, 8s)) << "the dialog did not propose the last name";
    EXPECT_EQ(app->Stop(), 0);
    fs::remove_all(out);
}

}  // namespace
