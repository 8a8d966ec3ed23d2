// The popup engine on a real X server: placement, window properties, clicks,
// dragging, wheel and click-through, driven from outside with XTest (xdotool).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics.h"
#include "platform/popup_gui_app.h"
#include "popup/popup_wnd.h"
#include "tests/support/process.h"
#include "tests/support/x_session.h"

namespace {

// Runs a shell command on the test display and returns its output.
std::string Shell(const std::string& cmd) {
    std::string out;
    std::unique_ptr<FILE, decltype(&pclose)> p(popen((cmd + " 2>/dev/null").c_str(), "r"), &pclose);
    if (!p) return out;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), p.get())) out += buf.data();
    return out;
}

// The test's X server (from the shared test support), made before the GUI
// application object and so ended after it.
testsupport::XSession& Session() {
    static testsupport::XSession session(testsupport::XSession::Options{1024, 768});
    return session;
}

class XEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(Session().ok()) << "Xvfb did not start";
        setenv("DISPLAY", Session().display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        platform::EnsureGuiApplication();
        // The work area a desktop panel would publish.
        Session().SetWorkArea({20, 10, 900, 700});
    }
};

testing::Environment* const x_environment = testing::AddGlobalTestEnvironment(new XEnvironment);

struct Event {
    TObject* sender;
    uint32_t msg;
    int32_t wParam, lParam;
};

class PopupE2E : public testing::Test {
protected:
    // A 200 x 100 window "name" with a transparent 12-pixel top-left corner.
    std::unique_ptr<TPopupWnd> Make(const std::string& name, uint32_t colour) {
        auto w = std::make_unique<TPopupWnd>();
        TPopupWndItem* base = w->Add(name, TItemType::itWnd, "", 0, 0);
        platform::Bitmap bg(200, 100);
        bg.Clear(colour);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) bg.SetPixel(x, y, 0);
        base->NormImagePath = Dir() + "/" + name + ".png";
        EXPECT_TRUE(bg.SavePng(base->NormImagePath));
        w->OnEvent = [this](TObject* s, uint32_t m, int32_t wp, int32_t lp) { events.push_back({s, m, wp, lp}); };
        w->CloseAction = TCloseAction::caHide;
        return w;
    }
    static std::string Dir() {
        static const std::string dir = testsupport::MakeTempDir("vornika-popup-e2e");
        return dir;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Dir()); }

    bool WaitFor(const std::function<bool()>& cond, int ms = 5000) { return platform::ProcessEventsUntil(cond, ms); }
    bool Viewable(const std::string& name) {
        return Shell("xwininfo -name '" + name + "'").find("IsViewable") != std::string::npos;
    }
    // Absolute position of the named window as the X server has it.
    std::pair<int, int> Position(const std::string& name) {
        const std::string info = Shell("xwininfo -name '" + name + "'");
        auto num = [&](const std::string& key) {
            const auto p = info.find(key);
            return p == std::string::npos ? -99999 : std::stoi(info.substr(p + key.size()));
        };
        return {num("Absolute upper-left X:"), num("Absolute upper-left Y:")};
    }
    void ClickAt(int x, int y) {
        Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    int Count(uint32_t msg, TObject* sender = nullptr) const {
        int n = 0;
        for (const Event& e : events) n += e.msg == msg && (!sender || e.sender == sender);
        return n;
    }

    std::vector<Event> events;
};

TEST_F(PopupE2E, MapsAtTheComputedPlaceWithItsNameAndClass) {
    auto w = Make("WndE2EPlace", 0xFF4080C0);
    w->hAlign = TAlignment::taRightJustify;
    w->vAlign = TVerticalAlignment::taAlignBottom;
    w->dHorizontal = -10;
    w->dVertical = -5;
    w->Show();
    ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EPlace"); }));
    // Work area (20, 10) .. (920, 710).
    EXPECT_EQ(w->Left, 920 - 200 - 10);
    EXPECT_EQ(w->Top, 710 - 100 - 5);
    EXPECT_TRUE(WaitFor([&] { return Position("WndE2EPlace") == std::make_pair(710, 605); }))
        << Position("WndE2EPlace").first << "," << Position("WndE2EPlace").second;
    const std::string props = Shell("xprop -name WndE2EPlace WM_CLASS _NET_WM_STATE WM_NAME");
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"WndE2EPlace\", \"class.PopupWnd\""), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
    ASSERT_EQ(Count(WM_SHOWWINDOW), 1);
    EXPECT_EQ(events[0].wParam, 1);
    w->Hide();
    EXPECT_TRUE(WaitFor([&] { return !Viewable("WndE2EPlace"); }));
    // Without alignment the stored position is used.
    w->Align = false;
    w->Left = 333;
    w->Top = 222;
    w->Show();
    EXPECT_TRUE(WaitFor([&] { return Position("WndE2EPlace") == std::make_pair(333, 222); }));
}

TEST_F(PopupE2E, ClicksCloseButtonAndDragArriveFromTheServer) {
    auto w = Make("WndE2EClick", 0xFF336633);
    w->Align = false;
    w->Left = 100;
    w->Top = 100;
    TPopupWndItem* btn = w->Add("Btn1", TItemType::itBtn, "", 40, 40);
    platform::Bitmap pic(30, 20);
    pic.Clear(0xFFFF8800);
    btn->NormImagePath = Dir() + "/btn.png";
    ASSERT_TRUE(pic.SavePng(btn->NormImagePath));
    TPopupWndItem* close = w->Add("CloseBtn", TItemType::itCloseBtn, "", 180, 5);
    close->NormImagePath = btn->NormImagePath;
    close->Width = 15;
    close->Height = 15;
    w->Show();
    ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EClick"); }));
    ClickAt(100 + 50, 100 + 50);
    ASSERT_TRUE(WaitFor([&] { return Count(WM_LBUTTONUP, btn) == 1; }));

    // Drag by the background: every move reports, Left/Top follow.
    Shell("xdotool mousemove 250 180 mousedown 1 mousemove 270 190 mousemove 290 200");
    ASSERT_TRUE(WaitFor([&] { return w->Left == 140 && w->Top == 120; })) << w->Left << "," << w->Top;
    Shell("xdotool mouseup 1");
    ASSERT_TRUE(WaitFor([&] { return Count(WM_LBUTTONUP, w->Items(0)) == 1; }));
    EXPECT_GE(Count(WM_MOUSEMOVE, w.get()), 1);
    EXPECT_TRUE(WaitFor([&] { return Position("WndE2EClick") == std::make_pair(140, 120); }));

    // The close button hides and reports, without a click.
    const int clicksBefore = Count(WM_LBUTTONUP);
    ClickAt(140 + 185, 120 + 10);
    ASSERT_TRUE(WaitFor([&] { return !w->IsVisible(); }));
    EXPECT_EQ(Count(WM_LBUTTONUP), clicksBefore);
    EXPECT_EQ(events.back().msg, WM_SHOWWINDOW);
    EXPECT_EQ(events.back().wParam, 0);
    EXPECT_TRUE(WaitFor([&] { return !Viewable("WndE2EClick"); }));
}

TEST_F(PopupE2E, ADoubleClickReportsOneClickThenTheDoubleClick) {
    auto w = Make("WndE2EDouble", 0xFF446688);
    w->Align = false;
    w->Left = 400;
    w->Top = 150;
    w->Show();
    ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EDouble"); }));
    Shell("xdotool mousemove 500 200 click --repeat 2 --delay 60 1");
    ASSERT_TRUE(WaitFor([&] { return Count(WM_LBUTTONDBLCLK, w->Items(0)) == 1; }));
    platform::ProcessEventsFor(100);
    // The second press is the double click itself, as on Windows: no second
    // press, so its release clicks nothing.
    EXPECT_EQ(Count(WM_LBUTTONUP, w->Items(0)), 1);
    EXPECT_EQ(Count(WM_LBUTTONDBLCLK, w->Items(0)), 1);
    const auto first = [&](uint32_t msg) {
        return std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.msg == msg; }) - events.begin();
    };
    EXPECT_LT(first(WM_LBUTTONUP), first(WM_LBUTTONDBLCLK));
}

TEST_F(PopupE2E, AWindowShownAgainAfterHidingShowsItsPicture) {
    auto w = Make("WndE2EAgain", 0xFF20A060);
    w->Align = false;
    w->Left = 600;
    w->Top = 560;
    const testsupport::Rect inside{650, 600, 8, 8};
    auto shows = [&](uint32_t rgb) {
        const std::vector<uint32_t> pixels = Session().Grab(inside);
        if (pixels.empty()) return false;
        for (uint32_t px : pixels)
            if ((px & 0xFFFFFF) != rgb) return false;
        return true;
    };
    for (int round = 0; round < 2; ++round) {
        w->Show();
        ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EAgain") && shows(0x20A060); })) << "round " << round;
        w->Hide();
        ASSERT_TRUE(WaitFor([&] { return !Viewable("WndE2EAgain"); }));
    }
}

TEST_F(PopupE2E, WheelScrollsAList) {
    auto w = Make("WndE2EList", 0xFFEEEEEE);
    w->Align = false;
    w->Left = 300;
    w->Top = 300;
    TPopupWndItem* lb = w->Add("ListBox1", TItemType::itListBox, "", 10, 10);
    lb->Width = 180;
    lb->Indent = -2;
    std::string rows;
    for (int i = 0; i < 12; ++i) rows += "row [num]\r\n";
    lb->SetCaption(rows);
    TPopupWndItem* sc = w->Add("Scroll1", TItemType::itScroll, "", 0, 0);
    sc->SclParentItem = lb;
    w->Show();
    ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EList"); }));
    ASSERT_TRUE(sc->Visible());
    Shell("xdotool mousemove 340 330 click 5 click 5");
    ASSERT_TRUE(WaitFor([&] { return sc->ScrollPos == 6; })) << sc->ScrollPos;
    EXPECT_GT(lb->ScrollPos, 0);
    Shell("xdotool click 4");
    EXPECT_TRUE(WaitFor([&] { return sc->ScrollPos == 3; })) << sc->ScrollPos;
}

TEST_F(PopupE2E, TransparentCornerLetsTheClickThrough) {
    auto below = Make("WndE2EBelow", 0xFF0000AA);
    below->Align = false;
    below->Left = 500;
    below->Top = 50;
    below->Show();
    ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EBelow"); }));
    auto above = Make("WndE2EAbove", 0xFF00AA00);
    above->Align = false;
    above->Left = 550;
    above->Top = 80;
    above->Show();
    ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EAbove"); }));
    // Inside the upper window's transparent corner, over the lower window.
    ClickAt(553, 83);
    ASSERT_TRUE(WaitFor([&] { return Count(WM_LBUTTONUP, below->Items(0)) == 1; }));
    EXPECT_EQ(Count(WM_LBUTTONUP, above->Items(0)), 0);
    // Just outside the corner the upper window takes it.
    ClickAt(565, 95);
    EXPECT_TRUE(WaitFor([&] { return Count(WM_LBUTTONUP, above->Items(0)) == 1; }));
}

TEST_F(PopupE2E, WithACompositorTheCornerStaysSoftAndStillLetsClicksThrough) {
    testsupport::Process::Options o;
    o.argv = {"xcompmgr"};
    o.env = {{"DISPLAY", Session().display()}};
    testsupport::Process compositor(o);
    // Compositing is on once the compositor owns the screen's selection.
    const xcb_atom_t cm = Session().Atom("_NET_WM_CM_S0");
    ASSERT_TRUE(WaitFor([&] {
        auto* reply = xcb_get_selection_owner_reply(Session().connection(),
                                                    xcb_get_selection_owner(Session().connection(), cm), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        free(reply);
        return owned;
    })) << "xcompmgr did not start";
    {
        auto below = Make("WndE2ECompBelow", 0xFF0000AA);
        below->Align = false;
        below->Left = 500;
        below->Top = 400;
        below->Show();
        auto above = Make("WndE2ECompAbove", 0x8000AA00);  // translucent all over
        above->Align = false;
        above->Left = 550;
        above->Top = 430;
        above->Show();
        ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2ECompBelow") && Viewable("WndE2ECompAbove"); }));
        // 32-bit visual for per-pixel alpha.
        EXPECT_NE(Shell("xwininfo -name WndE2ECompAbove").find("Depth: 32"), std::string::npos);
        ClickAt(553, 433);
        EXPECT_TRUE(WaitFor([&] { return Count(WM_LBUTTONUP, below->Items(0)) == 1; }));
        ClickAt(565, 445);  // alpha 128 > 50: taken
        EXPECT_TRUE(WaitFor([&] { return Count(WM_LBUTTONUP, above->Items(0)) == 1; }));
    }
}

TEST_F(PopupE2E, DestroyingAWindowFromItsOwnClickIsSafe) {
    auto w = Make("WndE2EGone", 0xFF884400);
    w->Align = false;
    w->Left = 50;
    w->Top = 500;
    w->OnEvent = [&](TObject*, uint32_t m, int32_t, int32_t) {
        if (m == WM_LBUTTONUP) w.reset();
    };
    w->Show();
    ASSERT_TRUE(WaitFor([&] { return Viewable("WndE2EGone"); }));
    ClickAt(100, 550);
    ASSERT_TRUE(WaitFor([&] { return w == nullptr; }));
    EXPECT_TRUE(WaitFor([&] { return !Viewable("WndE2EGone"); }));
    platform::ProcessEventsFor(50);  // the deferred deletion runs here
}

}  // namespace
