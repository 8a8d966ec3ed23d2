// The application windows on a real INI file, without a display: what
// BuildWindow reads from the settings, placement values, and the bookkeeping
// of the last shown window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "capture/capture_state.h"
#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/settings_catalogue.h"
#include "platform/graphics.h"
#include "platform/popup_gui_app.h"
#include "platform/popup_window_host.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace {

class ControllerWindows : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = testsupport::MakeTempDir("vornika-windows");
        ASSERT_FALSE(folder.empty());
        FDir = folder + "/";
    }
    void TearDown() override {
        Windows.reset();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    // The windows, with settings that live in an INI file with this content.
    TAppWindows& Start(const std::string& ini) {
        Windows.reset();
        std::ofstream(FDir + "vornika.ini", std::ios::binary) << ini;
        // As start-up sets them.
        State.AppDir = FDir;
        State.ResDir = FDir + "Res/";
        State.Capture.ScrShotDir = FDir + "ScreenShots/";
        Settings = std::make_unique<TSettings>(FDir + "vornika.ini");
        InitSettings(*Settings, [] {});
        Windows = std::make_unique<TAppWindows>(*Settings, State, TEventProc{});
        return *Windows;
    }

    std::string FDir;
    app::TAppState State;
    std::unique_ptr<TSettings> Settings;
    std::unique_ptr<TAppWindows> Windows;
};

TEST_F(ControllerWindows, MainWindowShowsUpdateNoticeOnlyForAnotherVersion) {
    const std::pair<std::string, bool> cases[] = {{"", false}, {kAppVersion, false}, {"99.1", true}};
    for (const auto& [ver, notice] : cases) {
        SCOPED_TRACE(ver);
        TAppWindows& m = Start("");
        State.Identity.ServAppVer = ver;
        m.BuildWindow(m.pwMain, false);
        ASSERT_TRUE(m.pwMain);
        EXPECT_EQ(m.pwMain->Items(0)->Name, "WndMain");
        EXPECT_EQ(m.pwMain->ItemByName("Text2-1") != nullptr, notice);
        EXPECT_EQ(m.pwMain->ItemByName("Text2")->Caption().starts_with("Новая версия"), notice);
        EXPECT_EQ(m.pwMain->Items(0)->NormImagePath, FDir + "Res/wnd_norm.png");
    }
}

TEST_F(ControllerWindows, OnePicWindowFollowsStoredFormatAndLinkKind) {
    struct Case {
        const char* ini;
        const char* checkedFormat;
        const char* checkedView;
    };
    const Case cases[] = {
        {"", "TextExtJpg", "TextViewUrl"},
        {"[OnePic]\r\nPicExt=png\r\nViewLink=2\r\n", "TextExtPng", "TextViewImg"},
        {"[OnePic]\r\nPicExt=PNG\r\nViewLink=3\r\n", "TextExtJpg", "TextViewPreview"},
        {"[OnePic]\r\nPicExt=png\r\nViewLink=0\r\n", "TextExtPng", "TextViewUrl"},
        {"[OnePic]\r\nViewLink=7\r\n", "TextExtJpg", "TextViewUrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TAppWindows& m = Start(c.ini);
        m.ScrShotWidth = 640;
        m.ScrShotHeight = 480;
        m.BuildWindow(m.pwOnePic, false);
        ASSERT_TRUE(m.pwOnePic);
        TPopupWnd& W = *m.pwOnePic;
        EXPECT_EQ(W.Items(0)->Name, "WndOnePic");
        for (const char* name : {"TextExtJpg", "TextExtPng"})
            EXPECT_EQ(W.ItemByName(name)->Checked, std::string(name) == c.checkedFormat) << name;
        for (const char* name : {"TextViewUrl", "TextViewImg", "TextViewPreview"})
            EXPECT_EQ(W.ItemByName(name)->Checked, std::string(name) == c.checkedView) << name;
        EXPECT_EQ(W.Items(W.ItemIndexByName("Text2") + 1)->Caption(), "640x480");
        EXPECT_EQ(W.ItemByName("Img1")->NormImagePath, FDir + "ScreenShots/!screenshot.png");
    }
}

TEST_F(ControllerWindows, ListWindowLinkKindItem) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "TextViewUrl"},
        {"[ListPics]\r\nViewLink=2\r\n", "TextViewImg"},
        {"[ListPics]\r\nViewLink=3\r\n", "TextViewPreview"},
        {"[ListPics]\r\nViewLink=0\r\n", "TextViewUrl"},
        {"[ListPics]\r\nViewLink=7\r\n", "TextViewUrl"},
    };
    for (const auto& [ini, name] : cases) {
        SCOPED_TRACE(ini);
        TAppWindows& m = Start(ini);
        m.BuildWindow(m.pwListPics, false);
        ASSERT_TRUE(m.pwListPics);
        EXPECT_EQ(m.pwListPics->Items(0)->Name, "WndListPics");
        const TPopupWndItem* view = m.pwListPics->Items(m.pwListPics->Count() - 1);
        EXPECT_EQ(view->Name, name);
        EXPECT_TRUE(view->Checked);
    }
}

struct PlacementCase {
    const char* ini;
    bool align;
    TVerticalAlignment v;
    TAlignment h;
    int32_t left, top, dv, dh;
};

TEST_F(ControllerWindows, PlacementReadFromFormSection) {
    const PlacementCase cases[] = {
        {"", true, TVerticalAlignment::taAlignBottom, TAlignment::taCenter, 0, 0, -10, 0},
        {"[Form]\r\nVerticalAlign=0\r\nHorizontalAlign=0\r\nVerticalDelta=5\r\nHorizontalDelta=7\r\n", true,
         TVerticalAlignment::taAlignTop, TAlignment::taLeftJustify, 0, 0, 5, 7},
        {"[Form]\r\nVerticalAlign=1\r\nHorizontalAlign=2\r\n", true, TVerticalAlignment::taVerticalCenter,
         TAlignment::taRightJustify, 0, 0, -10, 0},
        {"[Form]\r\nVerticalAlign=5\r\nHorizontalAlign=5\r\n", true, TVerticalAlignment::taAlignBottom,
         TAlignment::taCenter, 0, 0, -10, 0},
        {"[Form]\r\nAlign=0\r\nWndPosX=333\r\nWndPosY=444\r\n", false, TVerticalAlignment::taAlignBottom,
         TAlignment::taCenter, 333, 444, -10, 0},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.ini);
        TAppWindows& m = Start(c.ini);
        TPopupWnd W;
        m.ApplyPlacement(W);
        EXPECT_EQ(W.Align, c.align);
        EXPECT_EQ(W.vAlign, c.v);
        EXPECT_EQ(W.hAlign, c.h);
        EXPECT_EQ(W.Left, c.left);
        EXPECT_EQ(W.Top, c.top);
        EXPECT_EQ(W.dVertical, c.dv);
        EXPECT_EQ(W.dHorizontal, c.dh);
    }
}

TEST_F(ControllerWindows, RebuildingTheLastShownWindowForgetsIt) {
    TAppWindows& m = Start("");
    m.BuildWindow(m.pwOnePic, false);
    m.BuildWindow(m.pwMain, false);
    m.LastWndShow = m.pwOnePic.get();
    m.BuildWindow(m.pwMain, false);  // another window: kept
    EXPECT_EQ(m.LastWndShow, m.pwOnePic.get());
    // A mark on the old window tells it from the rebuilt one (the address may be reused).
    m.pwOnePic->Add("OldWindowMark", TItemType::itText, "", 0, 0);
    m.BuildWindow(m.pwOnePic, false);
    EXPECT_EQ(m.LastWndShow, nullptr);
    ASSERT_TRUE(m.pwOnePic);
    EXPECT_EQ(m.pwOnePic->ItemByName("OldWindowMark"), nullptr);
    EXPECT_EQ(m.pwOnePic->Items(0)->Name, "WndOnePic");
}

TEST_F(ControllerWindows, NoWindowsMeansNothingVisibleAndNothingToShow) {
    TAppWindows& m = Start("");
    EXPECT_FALSE(m.AnyWindowVisible());
    m.HideAllWindows();
    m.ShowPopup(nullptr);
    EXPECT_EQ(m.LastWndShow, nullptr);
    m.BuildWindow(m.pwListPics, false);
    EXPECT_FALSE(m.AnyWindowVisible());  // built, never shown
}

}  // namespace

namespace {


// A click handler may rebuild the very window it came from (a new capture
// while the one-picture window is up): the old window must be gone for good
// and the new one usable, with nothing touching freed memory.
TEST_F(ControllerWindows, WindowRebuiltFromInsideItsOwnClickHandler) {
    platform::EnsureGuiApplication();
    TAppWindows& m = Start("");
    m.BuildWindow(m.pwOnePic, false);
    m.ShowPopup(m.pwOnePic.get());
    ASSERT_EQ(m.LastWndShow, m.pwOnePic.get());
    int clicks = 0;
    m.pwOnePic->OnEvent = [&](TObject* Sender, uint32_t Msg, int32_t, int32_t) {
        auto* item = dynamic_cast<TPopupWndItem*>(Sender);
        if (Msg == WM_LBUTTONUP && item && item->Name == "Btn1") {
            ++clicks;
            m.BuildWindow(m.pwOnePic, true);
        }
    };
    m.pwOnePic->Add("OldWindowMark", TItemType::itText, "", 0, 0);
    TPopupWnd* old = m.pwOnePic.get();
    old->PopupWndProc({platform::PopupMouseAction::Press, 24 + 56, 87 + 16, 0, 0, 0});
    old->PopupWndProc({platform::PopupMouseAction::Release, 24 + 56, 87 + 16, 0, 0, 0});
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(m.pwOnePic);
    EXPECT_EQ(m.pwOnePic->ItemByName("OldWindowMark"), nullptr);
    EXPECT_TRUE(m.pwOnePic->IsVisible());
    EXPECT_EQ(m.LastWndShow, m.pwOnePic.get());
}

}  // namespace

namespace {

std::vector<uint32_t> SurfacePixels(const TPopupWnd& w) {
    std::vector<uint32_t> out;
    if (const platform::Bitmap* s = w.Surface())
        for (int y = 0; y < s->Height(); ++y)
            for (int x = 0; x < s->Width(); ++x) out.push_back(s->GetPixel(x, y));
    return out;
}

// Once the last window is hidden, the fonts and free heap pages go back to
// the system from the event loop. A window shown after that draws its text
// exactly as before, and the posted release is harmless when the windows'
// owner is gone by the time it runs.
TEST_F(ControllerWindows, AfterTheLastWindowHidesTextIsDrawnAgainTheSame) {
    platform::EnsureGuiApplication();
    TAppWindows& m = Start("");
    m.BuildWindow(m.pwMain, true);
    ASSERT_TRUE(m.pwMain->IsVisible());
    const std::vector<uint32_t> first = SurfacePixels(*m.pwMain);
    ASSERT_FALSE(first.empty());

    m.pwMain->Hide();
    m.WindowHidden(*m.pwMain);  // as the program's event handler reports it
    platform::ProcessEventsFor(30);
    m.ShowPopup(m.pwMain.get());
    EXPECT_EQ(SurfacePixels(*m.pwMain), first);

    m.pwMain->Hide();
    m.WindowHidden(*m.pwMain);
    Windows.reset();
    platform::ProcessEventsFor(30);  // runs the release posted above
}

}  // namespace
