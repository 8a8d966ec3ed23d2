// The three application windows drawn by the real engine on a private X
// server with a compositor, in the looks the program switches them to:
// before, during and after an upload, and the list. Each is grabbed from the
// screen, checked where its items must show, and kept as a picture under
// <build>/test-artifacts/app_windows/ for a look by eye.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_windows.h"
#include "app/settings_catalogue.h"
#include "common/image.h"
#include "platform/codecs/png_codec.h"
#include "platform/popup_gui_app.h"
#include "popup/popup_wnd.h"
#include "settings/settings.h"
#include "tests/support/process.h"
#include "tests/support/x_session.h"

namespace {

using testsupport::Rect;
using testsupport::XSession;

XSession* Session = nullptr;

class XEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static XSession session(XSession::Options{1280, 800, /*trayHost=*/false, /*compositor=*/true});
        ASSERT_TRUE(session.ok());
        Session = &session;
        session.SetWorkArea({0, 0, 1280, 760});
        setenv("DISPLAY", session.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        platform::EnsureGuiApplication();
    }
};
testing::Environment* const x_environment = testing::AddGlobalTestEnvironment(new XEnvironment);

constexpr uint32_t kShotColour = 0xC03020;  // the fake last screenshot
constexpr uint32_t kChecked = 0x19C800;      // checked radio text
constexpr uint32_t kLink = 0x53C157;

struct Shot {
    Image img;
    uint32_t At(int x, int y) const { return img.at(x, y) & 0xFFFFFF; }
    int CountNear(const Rect& box, uint32_t rgb, int tolerance = 40) const {
        int n = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) {
                const uint32_t p = At(x, y);
                bool near = true;
                for (int s : {16, 8, 0})
                    near = near && std::abs(int((p >> s) & 0xFF) - int((rgb >> s) & 0xFF)) <= tolerance;
                n += near;
            }
        return n;
    }
};

bool Light(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 0xE0 && ((rgb >> 8) & 0xFF) > 0xE0 && (rgb & 0xFF) > 0xE0; }

enum class Which { Main, OnePic, ListPics };

struct LookCase {
    const char* name;
    const char* ini;
    Which window;
    std::vector<const char*> shown;  // items the program would have switched on
    std::function<void(const Shot&)> check;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

// A window as the program builds and shows it, grabbed from the screen once
// its drawing has settled.
struct Shown {
    Rect at;      // where the window stands (from its Left and Top) and its size
    double scale;  // screen pixels per design pixel it was built for
    Shot shot;
};

class LookFixture {
protected:
    LookFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornika-look-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        FDir = pattern + "/";
        std::filesystem::create_directories(FDir + "ScreenShots");
        EXPECT_TRUE(codecs::WritePngFile(Image(320, 200, 0xFF000000 | kShotColour), FDir + "ScreenShots/!screenshot.png"));
    }
    ~LookFixture() {
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    // Builds the case's window with its INI, switches on the items the
    // program would have shown, shows it and grabs it; the picture is kept
    // under <build>/test-artifacts/app_windows/<artifact>.png.
    std::optional<Shown> ShowAndGrab(const LookCase& c, const std::string& artifact) {
        std::ofstream(FDir + "vornika.ini", std::ios::binary) << c.ini;
        // As start-up sets them.
        app::TAppState state;
        state.AppDir = FDir;
        state.ResDir = FDir + "Res/";
        state.Capture.ScrShotDir = FDir + "ScreenShots/";
        TSettings settings(FDir + "vornika.ini");
        InitSettings(settings, [] {});
        TAppWindows m(settings, state, TEventProc{});
        m.ScrShotWidth = 320;
        m.ScrShotHeight = 200;
        std::unique_ptr<TPopupWnd>& field =
            c.window == Which::Main ? m.pwMain : c.window == Which::OnePic ? m.pwOnePic : m.pwListPics;
        m.BuildWindow(field, false);
        if (!field) return std::nullopt;
        for (const char* name : c.shown) {
            if (!field->ItemByName(name)) {
                ADD_FAILURE() << "no item " << name;
                return std::nullopt;
            }
            field->ItemByName(name)->SetVisible(true);
        }
        if (TPopupWndItem* bar = field->ItemByName("ProgressBar1")) bar->ProgressPos = 50;
        m.ShowPopup(field.get());
        if (!platform::ProcessEventsUntil([&] { return field->IsVisible(); }, 5000)) return std::nullopt;
        Shown out{{field->Left, field->Top, field->Width(), field->Height()}, field->ScaleFactor(),
                  Shot{Image(field->Width(), field->Height())}};
        // A point on the light face, below the middle of the top edge.
        const std::size_t face = std::size_t(std::lround(40 * out.scale)) * out.at.width + out.at.width / 2;
        std::vector<uint32_t> last;
        platform::ProcessEventsUntil(
            [&] {
                std::vector<uint32_t> now = Session->Grab(out.at);
                // Settled: the light face is on screen and two grabs agree.
                const bool same = now.size() > face && now == last && Light(now[face]);
                last = std::move(now);
                return same;
            },
            3000);
        if (last.size() != out.shot.img.pixels.size()) return std::nullopt;
        out.shot.img.pixels = last;
        const char* build = std::getenv("VORNIKA_BUILD_DIR");
        const std::string dir = std::string(build ? build : ".") + "/test-artifacts/app_windows";
        std::filesystem::create_directories(dir);
        codecs::WritePngFile(out.shot.img, dir + "/" + artifact + ".png");
        m.HideAllWindows();
        EXPECT_FALSE(m.AnyWindowVisible());
        return out;
    }

    std::string FDir;
};

class AppWindowsLook : public LookFixture, public testing::TestWithParam<LookCase> {};

TEST_P(AppWindowsLook, WindowShowsItsItems) {
    const LookCase& c = GetParam();
    const std::optional<Shown> shown = ShowAndGrab(c, std::string("look_") + c.name);
    ASSERT_TRUE(shown);
    // Defaults: centred, 10 pixels above the bottom of the work area.
    EXPECT_EQ(shown->at, (Rect{(1280 - 300) / 2, 760 - 120 - 10, 300, 120}));
    c.check(shown->shot);
}

// Where each look must show what (window-relative boxes).
const LookCase kLooks[] = {
    {"main", "", Which::Main, {},
     [](const Shot& s) {
         EXPECT_GT(s.CountNear({37, 17, 57, 57}, 0x2F7BEA, 60), 800);  // the logo mark
         EXPECT_GT(s.CountNear({120, 20, 150, 60}, 0x000000, 60), 60);  // the drop hint
     }},
    {"onepic_png_upper_case", "[OnePic]\r\nPicExt=PNG\r\n", Which::OnePic, {},
     [](const Shot& s) {
         EXPECT_GT(s.CountNear({27, 16, 63, 63}, kShotColour, 12), 2500);  // the screenshot, stretched
         EXPECT_GT(s.CountNear({170, 27, 22, 15}, kChecked), 5);            // "jpg" chosen
         EXPECT_EQ(s.CountNear({145, 27, 22, 15}, kChecked), 0);
         EXPECT_EQ(s.CountNear({9, 14, 12, 66}, 0x4C75A3, 20), 0);  // no share buttons yet
     }},
    {"onepic_png", "[OnePic]\r\nPicExt=png\r\n", Which::OnePic, {},
     [](const Shot& s) {
         EXPECT_GT(s.CountNear({145, 27, 22, 15}, kChecked), 5);
         EXPECT_EQ(s.CountNear({170, 27, 22, 15}, kChecked), 0);
     }},
    {"onepic_uploading", "", Which::OnePic, {"Text5", "ProgressBar1"},
     [](const Shot& s) {
         EXPECT_GT(s.CountNear({157, 69, 40, 6}, 0xFA9300, 10), 150);  // half-filled bar
         EXPECT_EQ(s.CountNear({215, 69, 38, 6}, 0xFA9300, 10), 0);
     }},
    {"onepic_uploaded_viewlink_7", "[OnePic]\r\nViewLink=7\r\n", Which::OnePic,
     {"TextView", "TextViewUrl", "TextViewImg", "TextViewPreview", "Text4", "Text4-1", "Text4-2", "Btn_s_b",
      "Btn_s_t", "Btn_s_o", "Btn_s_f"},
     [](const Shot& s) {
         EXPECT_GT(s.CountNear({125, 42, 45, 15}, kChecked), 5);  // "Ссылка" chosen, as for 1
         EXPECT_EQ(s.CountNear({175, 42, 55, 15}, kChecked), 0);
         EXPECT_GT(s.CountNear({145, 65, 50, 16}, kLink, 30), 15);  // "открыть"
         EXPECT_GT(s.CountNear({9, 14, 12, 12}, 0x4C75A3, 20), 40);  // share marks in a column
         EXPECT_GT(s.CountNear({9, 50, 12, 12}, 0xEE8208, 20), 40);
     }},
    {"list_viewlink_3", "[ListPics]\r\nViewLink=3\r\n", Which::ListPics,
     {"BtnBrowser", "BtnClipboard", "TextView", "TextViewPreview"},
     [](const Shot& s) {
         EXPECT_GT(s.CountNear({140, 7, 60, 15}, kChecked), 5);      // "Превью"
         EXPECT_GT(s.CountNear({35, 7, 14, 14}, 0xE5484D, 30), 15);  // erase
         EXPECT_GT(s.CountNear({60, 7, 12, 12}, 0x2F7BEA, 40), 15);  // browser
         EXPECT_GT(s.CountNear({10, 22, 1, 50}, 0xC8C8C8, 12), 40);  // list box frame
     }},
};

INSTANTIATE_TEST_SUITE_P(Looks, AppWindowsLook, testing::ValuesIn(kLooks),
                         [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// The desktop's density (Xft.dpi) decides the windows' scale: at 96, the
// ordinary density, every look is pixel for pixel the one drawn without any
// density published; at 192 each is twice the size, and taking every other
// pixel gives back a window whose items stand where the ordinary one's do.
class AppWindowsDensity : public LookFixture, public testing::Test {
protected:
    ~AppWindowsDensity() override { Session->SetResources(""); }
};

TEST_F(AppWindowsDensity, AtNinetySixEveryLookIsTheOrdinaryOne) {
    for (const LookCase& c : kLooks) {
        SCOPED_TRACE(c.name);
        Session->SetResources("");
        const std::optional<Shown> plain = ShowAndGrab(c, std::string("look_") + c.name);
        Session->SetResources("Xft.antialias:\t1\nXft.dpi:\t96\n");
        const std::optional<Shown> at96 = ShowAndGrab(c, std::string("look_dpi96_") + c.name);
        ASSERT_TRUE(plain && at96);
        EXPECT_EQ(at96->scale, 1.0);
        EXPECT_EQ(at96->at, plain->at);
        EXPECT_TRUE(at96->shot.img.pixels == plain->shot.img.pixels);
    }
}

TEST_F(AppWindowsDensity, AtOneHundredNinetyTwoEveryLookIsDoubled) {
    Session->SetResources("Xft.dpi:\t192\n");
    for (const LookCase& c : kLooks) {
        SCOPED_TRACE(c.name);
        const std::optional<Shown> shown = ShowAndGrab(c, std::string("look_dpi192_") + c.name);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->scale, 2.0);
        // Centred, the delta of -10 doubled, in the 1280 x 760 work area.
        EXPECT_EQ(shown->at, (Rect{(1280 - 600) / 2, 760 - 240 - 20, 600, 240}));
        // Every other pixel of the doubled window passes the ordinary look's checks.
        Shot half{Image(300, 120)};
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 300; ++x) half.img.at(x, y) = shown->shot.img.at(2 * x, 2 * y);
        c.check(half);
    }
}

}  // namespace
