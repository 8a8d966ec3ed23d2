// The controller's screenshot flow without a display: the request's two
// stages, its refusals, and every way the overlay's end is handled. Without
// an X server the overlay cannot copy the screen, which is the failure path
// the controller must survive; its successful end is driven by calling
// OverlayFinished as the dispatcher does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/main_form.h"
#include "app/settings_catalogue.h"
#include "capture/capture_state.h"
#include "capture/selection_overlay.h"
#include "capture_fixture.h"
#include "platform/one_shot_timer.h"
#include "platform/popup_gui_app.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "tests/support/recording_desktop.h"

namespace {

// Stands in for the 300 ms timer: it records what the controller asks of it.
class RecordingTimer : public platform::IOneShotTimer {
public:
    void Start(int intervalMs) override {
        enabled = true;
        lastInterval = intervalMs;
        ++starts;
    }
    void Stop() override { enabled = false; }
    bool Enabled() const override { return enabled; }
    bool enabled = false;
    int lastInterval = 0, starts = 0;
};

class ScreenshotFlow : public ::testing::Test {
protected:
    void SetUp() override {
        platform::EnsureGuiApplication();
        std::string pattern = (std::filesystem::temp_directory_path() / "vornika-flow-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FDir = pattern + "/";
    }
    void TearDown() override {
        Main.reset();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    TFMain& Start(const std::string& ini) {
        std::ofstream(FDir + "vornika.ini", std::ios::binary) << ini;
        Main = std::make_unique<TFMain>(Desktop);
        // As start-up sets them.
        Main->State.AppDir = FDir;
        Main->State.ResDir = FDir + "Res/";
        Main->State.Capture.ScrShotDir = FDir + "ScreenShots/";
        Main->Settings = std::make_unique<TSettings>(FDir + "vornika.ini");
        InitSettings(*Main->Settings, [] {});
        auto timer = std::make_unique<RecordingTimer>();
        Timer = timer.get();
        Main->TimerScrShot = std::move(timer);
        return *Main;
    }
    std::string FDir;
    testsupport::RecordingDesktop Desktop;
    std::unique_ptr<TFMain> Main;
    RecordingTimer* Timer = nullptr;
};

TEST_F(ScreenshotFlow, FirstStageHidesAndArmsTheTimer) {
    TFMain& m = Start("");
    m.StartScreenshot(ssoEntireScr, false);
    EXPECT_TRUE(m.isScreenshot);
    EXPECT_TRUE(Timer->enabled);
    EXPECT_EQ(Timer->lastInterval, 300);
    EXPECT_EQ(m.PendingScrShotOptions, ssoEntireScr);
    EXPECT_FALSE(m.IsWndShow);
    EXPECT_EQ(m.Overlay, nullptr);
}

// Each refusal leaves everything as it was, windows included.
TEST_F(ScreenshotFlow, RefusedRequestsChangeNothing) {
    enum class Busy { TimerRunning, OverlayRunning, Uploading };
    for (Busy busy : {Busy::TimerRunning, Busy::OverlayRunning, Busy::Uploading}) {
        SCOPED_TRACE(static_cast<int>(busy));
        TFMain& m = Start("");
        m.PendingScrShotOptions = ssoActiveWindow;
        TMainWindow* fakeMarker = reinterpret_cast<TMainWindow*>(&m);  // only compared, never used
        if (busy == Busy::TimerRunning) Timer->enabled = true;
        if (busy == Busy::OverlayRunning) m.Overlay = fakeMarker;
        if (busy == Busy::Uploading) m.isUpload = true;
        m.BuildWindow(m.pwMain, false);
        m.LastWndShow = m.pwMain.get();
        for (bool fromTimer : {false, true}) {
            m.StartScreenshot(0, fromTimer);
            EXPECT_FALSE(m.isScreenshot);
            EXPECT_EQ(m.PendingScrShotOptions, ssoActiveWindow);
            EXPECT_EQ(Timer->starts, 0);
            EXPECT_EQ(m.LastWndShow, m.pwMain.get());
        }
        m.Overlay = nullptr;
    }
}

// The timer tick reads the loupe settings and the folder into the capture's
// values, then starts the overlay. Here it cannot copy the screen: its end
// arrives from the event loop as 0 x 0, so no marker or flag sticks.
TEST_F(ScreenshotFlow, TimerTickStartsTheOverlayAndAFailureEndsTheRequest) {
    TFMain& m = Start("[Screenshot]\r\nUseZoom=0\r\nZoomCountX=13\r\nZoomCountY=7\r\nZoomScale=4\r\n");
    m.StartScreenshot(0, false);
    ASSERT_TRUE(Timer->enabled);
    m.TimerScrShotTimer();
    EXPECT_FALSE(Timer->enabled) << "the timer fires once per request";
    EXPECT_FALSE(m.State.Capture.UseZoom);
    EXPECT_EQ(m.State.Capture.ZoomCountX, 13);
    EXPECT_EQ(m.State.Capture.ZoomCountY, 7);
    EXPECT_EQ(m.State.Capture.ZoomScale, 4);
    // The end is never reported from inside the creation.
    EXPECT_NE(m.Overlay, nullptr);
    EXPECT_TRUE(m.isScreenshot);
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.isScreenshot; }, 2000));
    EXPECT_EQ(m.Overlay, nullptr);
    EXPECT_FALSE(m.pwOnePic) << "nothing captured, nothing built";
    // And the next request is accepted.
    m.StartScreenshot(ssoEntireScr, false);
    EXPECT_TRUE(m.isScreenshot);
}

// A capture whose file cannot be written (a full disk) is said as a refused
// INI write is; a saved one says nothing.
TEST_F(ScreenshotFlow, CaptureThatCannotBeSavedIsReported) {
    for (const bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "write fails" : "written");
        TFMain& m = Start("");
        Desktop.messages.clear();
        capturetest::Desktop screen(Image(64, 48, 0x123456));
        screen.writeFails = writeFails;
        m.isScreenshot = true;
        m.Overlay = TMainWindow::Create(m.EventProc(), ssoEntireScr, m.State.Capture, screen.Make());
        ASSERT_NE(m.Overlay, nullptr);
        screen.RunQueue();
        EXPECT_FALSE(m.isScreenshot);
        EXPECT_EQ(Desktop.messages, writeFails ? std::vector<std::string>{"Unable to write to " + FDir +
                                                                          "ScreenShots/!screenshot.png"}
                                               : std::vector<std::string>{});
        EXPECT_EQ(m.pwOnePic != nullptr, !writeFails);
    }
}

struct EndCase {
    const char* name;
    int w, h;
    bool wndWasShown;  // IsWndShow
    bool notShowAfter;  // [Auto] NotShowFormAfterScreenshot
    bool rebuilt;
    bool lastIsOnePic;
};

// The size text is the second item named "Text2" (the first is its label).
TPopupWndItem* SizeText(TPopupWnd& w) {
    TPopupWndItem* last = nullptr;
    for (int32_t i = 0; i < w.Count(); ++i)
        if (w.Items(i)->Name == "Text2") last = w.Items(i);
    return last;
}

class OverlayEnd : public ScreenshotFlow, public ::testing::WithParamInterface<EndCase> {};

TEST_P(OverlayEnd, HandlesEveryResult) {
    const EndCase& c = GetParam();
    TFMain& m = Start(std::string("[Auto]\r\nNotShowFormAfterScreenshot=") + (c.notShowAfter ? "1" : "0") + "\r\n");
    m.ScrShotWidth = 640;
    m.ScrShotHeight = 480;
    m.BuildWindow(m.pwOnePic, false);
    // A rebuilt window carries the new size in its size text; the address
    // alone cannot tell, as the new window may take the old one's memory.
    SizeText(*m.pwOnePic)->SetCaption("old window");
    m.BuildWindow(m.pwMain, false);
    m.LastWndShow = m.pwMain.get();
    m.IsWndShow = c.wndWasShown;
    m.isScreenshot = true;
    m.Overlay = reinterpret_cast<TMainWindow*>(&m);  // the marker only
    m.OverlayFinished(c.w, c.h);
    EXPECT_FALSE(m.isScreenshot);
    EXPECT_EQ(m.Overlay, nullptr);
    ASSERT_TRUE(m.pwOnePic);
    const std::string sizeText = SizeText(*m.pwOnePic)->Caption();
    EXPECT_EQ(sizeText, c.rebuilt ? std::to_string(c.w) + "x" + std::to_string(c.h) : "old window");
    EXPECT_EQ(m.ScrShotWidth, c.rebuilt ? c.w : 640);
    EXPECT_EQ(m.ScrShotHeight, c.rebuilt ? c.h : 480);
    EXPECT_EQ(m.LastWndShow == m.pwOnePic.get(), c.lastIsOnePic);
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
