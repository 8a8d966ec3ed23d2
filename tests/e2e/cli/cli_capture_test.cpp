// "vornika capture" as a script or a desktop's key binding uses it: alone,
// through a running copy, cancelled with Escape, uploaded, copied, delayed.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cli_fixture.h"
#include "platform/codecs/png_codec.h"

namespace fs = std::filesystem;
using testsupport::WaitUntil;

namespace clitest {
namespace {

class CliCapture : public CliTest {
protected:
    // The screenshot file equals the picture on the root window.
    std::string ShotDifference() {
        const std::optional<Image> shot = codecs::DecodePngFile(app->screenshotPath());
        if (!shot) return "no readable PNG at " + app->screenshotPath();
        return FirstDifference(*shot, desktop, kW, kH);
    }

    bool OverlayHoldsTheKeyboard() const {
        xcb_connection_t* c = x.connection();
        auto* r = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, x.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const bool taken = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            x.Sync();
        }
        std::free(r);
        return taken;
    }
};

TEST_F(CliCapture, ScreenAloneWritesTheRootWindowAndPrintsItsPath) {
    const Outcome o = Run({"capture", "screen", "--print"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "file: " + app->screenshotPath() + "\n");
    EXPECT_EQ(ShotDifference(), "");
    // Alone means no window of the program and no copy left running.
    EXPECT_FALSE(x.FindWindow("WndOnePic").has_value());
}

TEST_F(CliCapture, WithARunningCopyTheCommandGoesThroughIt) {
    StartRunningCopy();
    const std::string jpeg = app->dir() + "/copy of screen.JPG";
    const Outcome o = Run({"capture", "screen", "--print", "--output", jpeg});
    ASSERT_EQ(o.status, 0) << o.err << app->StderrText();
    EXPECT_EQ(o.out, "file: " + app->screenshotPath() + "\noutput: " + jpeg + "\n");
    EXPECT_EQ(ShotDifference(), "");
    EXPECT_TRUE(x.WaitForWindow("WndOnePic", true)) << "the running copy shows the new screenshot";
    const std::string bytes = ReadBytes(jpeg);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << "--output writes JPEG by the name's extension";
    EXPECT_TRUE(app->running());
}

TEST_F(CliCapture, EscapeOnTheRegionOverlayExitsOneAndKeepsTheOldFile) {
    StartRunningCopy();
    ASSERT_EQ(Run({"capture", "screen"}).status, 0);
    const std::string old = ReadBytes(app->screenshotPath());
    ASSERT_FALSE(old.empty());
    x.SetRootPicture(DesktopPicture(99));

    testsupport::AppUnderTest::Command c = app->StartCommand({"capture", "region", "--print"});
    ASSERT_TRUE(WaitUntil([&] { return OverlayHoldsTheKeyboard(); }, 10s)) << "no overlay\n" << c.Err();
    x.MovePointer(100, 100);
    x.Tap("Escape");
    EXPECT_EQ(c.process.Wait(10s), 1);
    EXPECT_EQ(c.Out(), "");
    EXPECT_EQ(LineCount(c.Err()), 1) << c.Err();
    EXPECT_NE(c.Err().find("cancelled"), std::string::npos) << c.Err();
    EXPECT_EQ(ReadBytes(app->screenshotPath()), old);
    EXPECT_TRUE(app->running());
}

TEST_F(CliCapture, UploadPrintsLinksThatBringBackTheSameBytes) {
    UseHost();
    const Outcome o = Run({"capture", "window", "--upload", "--print"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string link = Printed(o.out, "link");
    ASSERT_EQ(link.rfind("http://", 0), 0u) << o.out;
    EXPECT_EQ(Fetch(link), ReadBytes(app->screenshotPath()));
    EXPECT_EQ(Printed(o.out, "bbcode"), "[URL=http://localhost:" + std::to_string(host->Port()) + "][IMG]" + link +
                                            "[/IMG][/URL]");
    const std::string page = Printed(o.out, "page");
    EXPECT_FALSE(Fetch(page).empty()) << page;
    // The preview picture, linked to the picture's page.
    const std::string preview = Printed(o.out, "preview");
    const std::string head = "[URL=" + page + "][IMG]", tail = "[/IMG][/URL]";
    ASSERT_EQ(preview.rfind(head, 0), 0u) << preview;
    ASSERT_TRUE(preview.ends_with(tail)) << preview;
    EXPECT_FALSE(Fetch(preview.substr(head.size(), preview.size() - head.size() - tail.size())).empty());
    EXPECT_FALSE(Printed(o.out, "short").empty()) << o.out;
    // The service's user identifier is kept for the next upload.
    EXPECT_NE(app->ReadIni().find("puid="), std::string::npos);
}

TEST_F(CliCapture, ThroughTheRunningCopyTheLinkLandsOnTheClipboard) {
    UseHost();
    StartRunningCopy();
    const Outcome o = Run({"capture", "screen", "--copy", "link"});
    ASSERT_EQ(o.status, 0) << o.err << app->StderrText();
    EXPECT_EQ(o.out, "");
    const std::string link = Clipboard();
    ASSERT_EQ(link.rfind("http://", 0), 0u) << link;
    EXPECT_EQ(Fetch(link), ReadBytes(app->screenshotPath()));
}

TEST_F(CliCapture, AloneTheLinkStaysOnTheClipboardAfterTheCommandEnded) {
    UseHost();
    const Outcome o = Run({"capture", "screen", "--copy", "bbcode", "--print"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string bbcode = Printed(o.out, "bbcode");
    ASSERT_FALSE(bbcode.empty()) << o.out;
    EXPECT_EQ(Clipboard(), bbcode);
    // Another owner takes the clipboard: the program that held the text goes.
    const std::string exe = fs::canonical(app->exePath()).string();
    auto holders = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator("/proc")) {
            std::error_code ec;
            if (fs::read_symlink(e.path() / "exe", ec) == exe) ++n;
        }
        return n;
    };
    EXPECT_EQ(holders(), 1);
    const std::string replace = "printf other | DISPLAY=" + x.display() + " timeout 5 xclip -i -selection clipboard";
    ASSERT_EQ(std::system(replace.c_str()), 0);
    EXPECT_TRUE(WaitUntil([&] { return holders() == 0; }, 10s));
    EXPECT_EQ(Clipboard(), "other");
}

TEST_F(CliCapture, UploadToAHostThatIsDownExitsFour) {
    UseNoHost();
    const Outcome o = Run({"capture", "screen", "--upload", "--print"});
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.out, "file: " + app->screenshotPath() + "\n") << "the capture itself was done";
    EXPECT_EQ(LineCount(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("upload failed"), std::string::npos) << o.err;
}

TEST_F(CliCapture, DelayWaitsBeforeTheCapture) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = Run({"capture", "screen", "--delay", "1"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_GE(took, 1s);
}

}  // namespace
}  // namespace clitest
