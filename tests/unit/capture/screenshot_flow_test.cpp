// The controller's screenshot flow without a display: the request's two
// stages and its refusals, captures of a stand-in screen from the hotkeys to
// the PNG file and the one-picture window, the automatic upload of a new
// screenshot, and every way the overlay's end is handled.
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/screenshot_flow.h"
#include "app/uploads.h"
#include "capture/selection_overlay.h"
#include "capture_fixture.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "popup/popup_wnd.h"
#include "tests/support/controller_fakes.h"
#include "tests/unit/upload/raw_http_server.h"

namespace {

using testsupport::ControllerUnderTest;

class ScreenshotFlow : public ::testing::Test {
protected:
    TFMain& Start(const std::string& ini, const std::vector<std::string>& args = {"/hide"}) {
        return c.Start(ini, args);
    }
    TScreenshotFlow& Flow() { return c.main->Screenshots(); }
    TAppWindows& Windows() { return c.main->Windows(); }

    ControllerUnderTest c;
};

TEST_F(ScreenshotFlow, FirstStageHidesAndArmsTheTimer) {
    Start("", {});
    ASSERT_TRUE(Windows().pwMain && Windows().pwMain->IsVisible());
    c.main->WMHotKey(c.main->SNAPSHOT_ID);
    EXPECT_TRUE(Flow().isScreenshot);
    EXPECT_TRUE(c.timer->enabled);
    EXPECT_EQ(c.timer->lastInterval, 300);
    EXPECT_EQ(Flow().PendingScrShotOptions, ssoEntireScr);
    EXPECT_TRUE(Flow().IsWndShow);
    EXPECT_FALSE(Windows().pwMain->IsVisible());
    EXPECT_EQ(Flow().Overlay, nullptr);
}

// Each refusal leaves everything as it was, windows included.
TEST_F(ScreenshotFlow, RefusedRequestsChangeNothing) {
    enum class Busy { TimerRunning, OverlayRunning, Uploading };
    for (Busy busy : {Busy::TimerRunning, Busy::OverlayRunning, Busy::Uploading}) {
        SCOPED_TRACE(static_cast<int>(busy));
        Start("");
        TScreenshotFlow& f = Flow();
        f.PendingScrShotOptions = ssoActiveWindow;
        TMainWindow* fakeMarker = reinterpret_cast<TMainWindow*>(&f);  // only compared, never used
        if (busy == Busy::TimerRunning) c.timer->enabled = true;
        if (busy == Busy::OverlayRunning) f.Overlay = fakeMarker;
        if (busy == Busy::Uploading) c.main->Uploads().isUpload = true;
        Windows().BuildWindow(Windows().pwMain, false);
        Windows().LastWndShow = Windows().pwMain.get();
        for (bool fromTimer : {false, true}) {
            f.StartScreenshot(0, fromTimer);
            EXPECT_FALSE(f.isScreenshot);
            EXPECT_EQ(f.PendingScrShotOptions, ssoActiveWindow);
            EXPECT_EQ(c.timer->starts, 0);
            EXPECT_EQ(Windows().LastWndShow, Windows().pwMain.get());
        }
        f.Overlay = nullptr;
        c.main->Uploads().isUpload = false;
    }
}

// Without a screen the overlay fails; its end still arrives from the event
// loop as 0 x 0, so no marker or flag sticks.
TEST_F(ScreenshotFlow, TimerTickStartsTheOverlayAndAFailureEndsTheRequest) {
    TFMain& m = Start("[Screenshot]\r\nUseZoom=0\r\nZoomCountX=13\r\nZoomCountY=7\r\nZoomScale=4\r\n");
    Flow().StartScreenshot(0, false);
    ASSERT_TRUE(c.timer->enabled);
    c.timer->Fire();
    EXPECT_FALSE(c.timer->enabled) << "the timer fires once per request";
    EXPECT_FALSE(m.State.Capture.UseZoom);
    EXPECT_EQ(m.State.Capture.ZoomCountX, 13);
    EXPECT_EQ(m.State.Capture.ZoomCountY, 7);
    EXPECT_EQ(m.State.Capture.ZoomScale, 4);
    // The end is never reported from inside the creation.
    EXPECT_NE(Flow().Overlay, nullptr);
    EXPECT_TRUE(Flow().isScreenshot);
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !Flow().isScreenshot; }, 2000));
    EXPECT_EQ(Flow().Overlay, nullptr);
    EXPECT_FALSE(Windows().pwOnePic) << "nothing captured, nothing built";
    // And the next request is accepted.
    Flow().StartScreenshot(ssoEntireScr, false);
    EXPECT_TRUE(Flow().isScreenshot);
}

// The size text is the second item named "Text2" (the first is its label).
TPopupWndItem* SizeText(TPopupWnd& w) {
    TPopupWndItem* last = nullptr;
    for (int32_t i = 0; i < w.Count(); ++i)
        if (w.Items(i)->Name == "Text2") last = w.Items(i);
    return last;
}

// A stand-in screen whose captures are written as real PNG files.
class Captures : public ::testing::Test {
protected:
    Captures() : c(CaptureDesktop()) {}
    capture::TCaptureDesktop CaptureDesktop() {
        capture::TCaptureDesktop d = screen.Make();
        d.writePng = [](const ImageView& image, const std::string& path) { return codecs::WritePngFile(image, path); };
        return d;
    }
    TScreenshotFlow& Flow() { return c.main->Screenshots(); }
    TAppWindows& Windows() { return c.main->Windows(); }
    std::string ShotFile() { return c.InFolder("ScreenShots/!screenshot.png"); }
    // The colours of a picture, without its alpha (the screen has none, a PNG is opaque).
    static std::vector<uint32_t> Rgb(const Image& pic) {
        std::vector<uint32_t> out(pic.pixels);
        for (uint32_t& p : out) p &= 0xFFFFFF;
        return out;
    }
    static Image Crop(const Image& pic, int x, int y, int w, int h) {
        Image out(w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) out.at(i, j) = pic.at(x + i, y + j);
        return out;
    }

    capturetest::Desktop screen{capturetest::NoisePicture(1200, 800, 5)};
    ControllerUnderTest c;
};

TEST_F(Captures, PrintScreenWritesTheScreenAndShowsItsWindow) {
    c.Start("", {});
    ASSERT_TRUE(Windows().pwMain->IsVisible());
    c.main->WMHotKey(c.main->SNAPSHOT_ID);
    c.timer->Fire();
    screen.RunQueue();  // the overlay's report

    const auto saved = codecs::DecodePngFile(ShotFile());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width, 1200);
    EXPECT_EQ(saved->height, 800);
    EXPECT_EQ(Rgb(*saved), Rgb(screen.screen));

    ASSERT_TRUE(Windows().pwOnePic);
    EXPECT_TRUE(Windows().pwOnePic->IsVisible()) << "a window was visible before";
    EXPECT_EQ(Windows().LastWndShow, Windows().pwOnePic.get());
    EXPECT_EQ(SizeText(*Windows().pwOnePic)->Caption(), "1200x800");
    EXPECT_EQ(Windows().pwOnePic->ItemByName("Img1")->NormImagePath, ShotFile());
    EXPECT_FALSE(Flow().isScreenshot);
    EXPECT_EQ(Flow().Overlay, nullptr);
}

// Ctrl+Print on a fresh start: the loupe has its default cells and scale,
// and the rectangle dragged on the overlay is what the file holds.
TEST_F(Captures, RegionIsDraggedWithTheDefaultLoupe) {
    c.Start("");
    c.main->WMHotKey(c.main->CTRL_SNAPSHOT_ID);
    c.timer->Fire();
    TMainWindow* overlay = Flow().Overlay;
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(screen.window.opened);
    EXPECT_TRUE(overlay->Loupe().visible);
    EXPECT_EQ(overlay->Loupe().countX, 51);
    EXPECT_EQ(overlay->Loupe().countY, 31);
    EXPECT_EQ(overlay->Loupe().scale, 9);

    overlay->MouseMove(100, 50);
    overlay->ButtonDown(100, 50);
    overlay->MouseMove(419, 289);
    overlay->ButtonUp(419, 289);
    screen.RunQueue();

    const auto saved = codecs::DecodePngFile(ShotFile());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(Rgb(*saved), Rgb(Crop(screen.screen, 100, 50, 320, 240)));
    ASSERT_TRUE(Windows().pwOnePic);
    EXPECT_EQ(SizeText(*Windows().pwOnePic)->Caption(), "320x240");
    // No window was visible and the setting does not forbid it: shown.
    EXPECT_TRUE(Windows().pwOnePic->IsVisible());
}

TEST_F(Captures, EscapeKeepsTheEarlierScreenshotAndItsWindow) {
    c.Start("", {});
    c.main->WMHotKey(c.main->SNAPSHOT_ID);
    c.timer->Fire();
    screen.RunQueue();
    ASSERT_TRUE(Windows().pwOnePic);
    const std::string before = testsupport::ReadBytes(ShotFile());
    SizeText(*Windows().pwOnePic)->SetCaption("earlier window");

    c.main->WMHotKey(c.main->CTRL_SNAPSHOT_ID);
    c.timer->Fire();
    ASSERT_NE(Flow().Overlay, nullptr);
    Flow().Overlay->KeyDown(platform::OverlayKey::Escape);
    screen.RunQueue();
    EXPECT_EQ(testsupport::ReadBytes(ShotFile()), before);
    EXPECT_EQ(SizeText(*Windows().pwOnePic)->Caption(), "earlier window");
    EXPECT_TRUE(Windows().pwOnePic->IsVisible()) << "the window visible before comes back";
    EXPECT_FALSE(Flow().isScreenshot);
}

// With "AutoUploadScreenShot" the new screenshot goes to the service at once,
// as a JPEG by default; on a fresh start its link lands on the clipboard.
TEST_F(Captures, NewScreenshotIsUploadedAndItsLinkCopied) {
    uploadtest::RawHttpServer service([](const uploadtest::RecordedRequest& r) {
        if (r.Method == "GET") return uploadtest::Reply{200, "puid=u1\nusn=up1\nappver=1.0"};
        return uploadtest::Reply{200, "http://h/i/1.jpg\nhttp://h/p/1\nhttp://h/t/1.jpg\nhttp://h/s/1"};
    });
    c.Start("[Auto]\r\nAutoUploadScreenShot=1\r\n[Service]\r\nDomain=localhost:" + std::to_string(service.Port()) +
            "\r\n");
    c.desktop.clipboard = "before";
    c.main->WMHotKey(c.main->ALT_SNAPSHOT_ID);
    screen.active = platform::ScreenRect{200, 100, 64, 48};
    c.timer->Fire();
    screen.RunQueue();
    EXPECT_TRUE(c.main->Uploads().isUpload);
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !c.main->Uploads().isUpload; }, 20000));

    std::vector<uploadtest::RecordedRequest> posts;
    for (const auto& r : service.Requests())
        if (r.Method == "POST") posts.push_back(r);
    ASSERT_EQ(posts.size(), 1u);
    const std::string head = "filename=\"1.jpeg\"\r\nContent-Type: image/jpeg\r\n\r\n";
    const std::size_t at = posts[0].Body.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::string& body = posts[0].Body;
    const auto sent = codecs::DecodeJpeg(std::span(reinterpret_cast<const uint8_t*>(body.data()) + at + head.size(),
                                                   body.size() - at - head.size()));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->width, 64);
    EXPECT_EQ(sent->height, 48);

    EXPECT_EQ(c.main->State.OnePicUrl, "http://h/i/1.jpg");
    EXPECT_EQ(c.desktop.clipboard, "http://h/i/1.jpg");
    EXPECT_NE(c.Ini().find("puid=u1"), std::string::npos);
}

// A capture whose file cannot be written (a full disk) is said as a refused
// INI write is; a saved one says nothing.
TEST_F(ScreenshotFlow, CaptureThatCannotBeSavedIsReported) {
    for (const bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "write fails" : "written");
        TFMain& m = Start("");
        c.desktop.messages.clear();
        capturetest::Desktop screen(Image(64, 48, 0x123456));
        screen.writeFails = writeFails;
        Flow().isScreenshot = true;
        Flow().Overlay = TMainWindow::Create(m.EventProc(), ssoEntireScr, m.State.Capture, screen.Make());
        ASSERT_NE(Flow().Overlay, nullptr);
        screen.RunQueue();
        EXPECT_FALSE(Flow().isScreenshot);
        EXPECT_EQ(c.desktop.messages,
                  writeFails ? std::vector<std::string>{"Unable to write to " + c.InFolder("ScreenShots/!screenshot.png")}
                             : std::vector<std::string>{});
        EXPECT_EQ(Windows().pwOnePic != nullptr, !writeFails);
    }
}

struct EndCase {
    const char* name;
    int w, h;
    bool wndWasShown;   // IsWndShow
    bool notShowAfter;  // [Auto] NotShowFormAfterScreenshot
    bool rebuilt;
    bool lastIsOnePic;
};

class OverlayEnd : public ScreenshotFlow, public ::testing::WithParamInterface<EndCase> {};

TEST_P(OverlayEnd, HandlesEveryResult) {
    const EndCase& e = GetParam();
    Start(std::string("[Auto]\r\nNotShowFormAfterScreenshot=") + (e.notShowAfter ? "1" : "0") + "\r\n");
    TAppWindows& w = Windows();
    w.ScrShotWidth = 640;
    w.ScrShotHeight = 480;
    w.BuildWindow(w.pwOnePic, false);
    // A rebuilt window carries the new size in its size text; the address
    // alone cannot tell, as the new window may take the old one's memory.
    SizeText(*w.pwOnePic)->SetCaption("old window");
    w.BuildWindow(w.pwMain, false);
    w.LastWndShow = w.pwMain.get();
    Flow().IsWndShow = e.wndWasShown;
    Flow().isScreenshot = true;
    Flow().Overlay = reinterpret_cast<TMainWindow*>(&w);  // the marker only
    Flow().OverlayFinished(e.w, e.h);
    EXPECT_FALSE(Flow().isScreenshot);
    EXPECT_EQ(Flow().Overlay, nullptr);
    ASSERT_TRUE(w.pwOnePic);
    const std::string sizeText = SizeText(*w.pwOnePic)->Caption();
    EXPECT_EQ(sizeText, e.rebuilt ? std::to_string(e.w) + "x" + std::to_string(e.h) : "old window");
    EXPECT_EQ(w.ScrShotWidth, e.rebuilt ? e.w : 640);
    EXPECT_EQ(w.ScrShotHeight, e.rebuilt ? e.h : 480);
    EXPECT_EQ(w.LastWndShow == w.pwOnePic.get(), e.lastIsOnePic);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayEnd,
    ::testing::Values(
        // Nothing shown before and the window is not wanted: built hidden, remembered for the tray click.
        EndCase{"captured_hidden", 1920, 1080, false, true, true, true},
        // A cancelled or failed capture never rebuilds the window, in any setting.
        EndCase{"cancelled_hidden", 0, 0, false, true, false, false},
        EndCase{"cancelled_width_only", 300, 0, false, true, false, false},
        EndCase{"cancelled_after_visible_window", 0, 0, true, true, false, false},
        EndCase{"cancelled_show_after", 0, 0, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
