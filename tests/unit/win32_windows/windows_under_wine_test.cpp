// The Windows backend's windows, screens and screen grab as Wine shows them
// on an Xvfb screen of its own (tests/support/with-xvfb.sh). Wine draws every window
// into the X server, so what BitBlt reads from the screen DC is what X
// shows. Xvfb runs no compositor: the layered popup's alpha is checked on
// the pixels handed to UpdateLayeredWindow (unit tests) and here on the
// input it lets through.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/image.h"
#include "platform/graphics.h"
#include "platform/overlay_window.h"
#include "platform/popup_window_host.h"
#include "platform/win32/win32_gdi.h"
#include "platform/win32/win32_windows.h"

namespace {

using namespace platform;
using namespace platform::win32;

// The screen with-xvfb.sh starts.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
// The popup sits in the bottom right corner, where notices go.
constexpr int kPopupX = kScreenWidth - 310, kPopupY = kScreenHeight - 170;

// Runs the message loop until done() holds or about five seconds pass.
bool PumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Image Grab(const ScreenRect& area) {
    Image out;
    EXPECT_TRUE(CreateWin32ScreenGrabber()->Grab(area, out));
    return out;
}

// The screen shows picture at area, once Wine has drawn it.
bool ScreenShows(const ScreenRect& area, const Image& picture) {
    Image shown;
    if (!CreateWin32ScreenGrabber()->Grab(area, shown)) return false;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i)
        if (shown.pixels[i] != (picture.pixels[i] & 0xFFFFFFu)) return false;
    return true;
}

// A picture no two neighbouring pixels of which are alike.
Image Pattern(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.at(x, y) = static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                           static_cast<uint32_t>(y * 5 & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) * 3 & 0xFF);
    return img;
}

ScreenRect WindowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// A plain window of the test that paints a picture: something known on the
// screen for the grabber and a window to make foreground.
class PictureWindow {
public:
    PictureWindow(const ScreenRect& at, Image picture) : picture_(std::move(picture)) {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VornikaTestPicture";
            return RegisterClassExW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        hwnd_ = CreateWindowExW(WS_EX_TOPMOST, L"VornikaTestPicture", L"test picture", WS_POPUP | WS_VISIBLE, at.x,
                                at.y, at.width, at.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    }
    ~PictureWindow() { DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    void Attach(HWND) {}

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        PictureWindow* self = WindowOwner<PictureWindow>(hwnd, msg, lp);
        if (msg == WM_PAINT && self) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = self->picture_.width;
            info.bmiHeader.biHeight = -self->picture_.height;  // top-down
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, self->picture_.width, self->picture_.height, 0, 0, 0, self->picture_.height,
                              self->picture_.pixels.data(), &info, DIB_RGB_COLORS);
            EndPaint(hwnd, &ps);
            return 0;
        }
        if (msg == WM_ERASEBKGND) return 1;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    Image picture_;
    HWND hwnd_ = nullptr;
};

// Screens ----------------------------------------------------------------

TEST(Win32Screens, OneMonitorTheSizeOfTheXScreen) {
    const ScreenRect screen{0, 0, kScreenWidth, kScreenHeight};
    EXPECT_EQ(Win32PrimaryScreenRect(), screen);
    EXPECT_EQ(Win32VirtualScreenRect(), screen);
    const ScreenList screens = Win32Screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0], (Screen{screen, 1.0, true}));
    const WorkArea work = Win32WorkArea();
    EXPECT_GE(work.left, 0);
    EXPECT_GE(work.top, 0);
    EXPECT_LE(work.right, kScreenWidth);
    EXPECT_LE(work.bottom, kScreenHeight);
    EXPECT_GT(work.right - work.left, 1000);
    EXPECT_GT(work.bottom - work.top, 500);
}

TEST(Win32Screens, PointerGoesWhereItIsSent) {
    // Wine ties a process to the X display with its first window; the program
    // always has its windows by the time it moves or reads the pointer.
    PictureWindow window({10, 10, 20, 20}, Pattern(20, 20));
    for (const ScreenPoint p :
         {ScreenPoint{321, 234}, ScreenPoint{0, 0}, ScreenPoint{kScreenWidth - 1, kScreenHeight - 1}}) {
        Win32SetCursorPos(p.x, p.y);
        const ScreenPoint back = Win32CursorPos();
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
    }
}

TEST(Win32Screens, ActiveWindowFrameIsTheForegroundWindow) {
    PictureWindow window({300, 200, 120, 80}, Pattern(120, 80));
    SetForegroundWindow(window.hwnd());
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window.hwnd(); }));
    const std::optional<ScreenRect> frame = Win32ActiveWindowFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (ScreenRect{300, 200, 120, 80}));
}

// Screen grab ------------------------------------------------------------

TEST(Win32ScreenGrab, CopiesTheScreenPixelsExactly) {
    const ScreenRect at{200, 150, 64, 48};
    const Image picture = Pattern(at.width, at.height);
    PictureWindow window(at, picture);
    ASSERT_TRUE(PumpUntil([&] { return ScreenShows(at, picture); })) << "the window's pixels never showed";
    // A part of it, from another grabber made ready for another size.
    auto grabber = CreateWin32ScreenGrabber();
    grabber->Prepare({0, 0, 5, 5});
    Image part;
    ASSERT_TRUE(grabber->Grab({210, 160, 7, 3}, part));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(part.at(x, y), picture.at(10 + x, 10 + y)) << x << "," << y;
    EXPECT_FALSE(grabber->UsesSharedMemory());
    Image unchanged(1, 1, 0x42u);
    EXPECT_FALSE(grabber->Grab({0, 0, 0, 5}, unchanged));
}

TEST(Win32ScreenGrab, PartsOutsideTheScreenComeBackBlack) {
    const ScreenRect at{0, 300, 16, 8};
    const Image picture = Pattern(at.width, at.height);
    PictureWindow window(at, picture);
    ASSERT_TRUE(PumpUntil([&] { return ScreenShows(at, picture); }));
    const Image straddling = Grab({-4, 300, 12, 8});
    ASSERT_EQ(straddling.width, 12);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(straddling.at(x, y), x < 4 ? 0u : picture.at(x - 4, y)) << x << "," << y;
}

// Popup window -----------------------------------------------------------

class RecordingListener : public IPopupHostListener {
public:
    void HostMouse(const PopupMouseEvent& e) override {
        events.push_back(e);
        if (onMouse) onMouse();
    }
    void HostDropText(const std::string&) override {}
    void HostDropFiles(const std::vector<std::string>&) override {}
    std::vector<PopupMouseEvent> events;
    std::function<void()> onMouse;
};

constexpr uint32_t kOpaque = 0xFF2060A0u;

// Left half opaque, right half alpha 30 (below the hit threshold of 50),
// the bottom row of the left half alpha 51 (just above it).
Bitmap PopupSurface() {
    Bitmap b(300, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x) b.SetPixel(x, y, x < 150 ? (y == 119 ? 0x33000000u : kOpaque) : 0x1EFFFFFFu);
    return b;
}

class Win32Popup : public testing::Test {
protected:
    void SetUp() override {
        host = CreateWin32PopupWindowHost("Vornika wine popup", 300, 120, &listener);
        host->SetSurface(PopupSurface());
        host->Move(kPopupX, kPopupY);
        host->ShowRaised();
        hwnd = Win32PopupWindowHandle(*host);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return host->IsVisible(); }));
    }

    RecordingListener listener;
    std::unique_ptr<IPopupWindowHost> host;
    HWND hwnd = nullptr;
};

TEST_F(Win32Popup, AppearsAtItsPlaceWithClassTitleAndStyles) {
    EXPECT_EQ(FindWindowW(L"class.PopupWnd", L"Vornika wine popup"), hwnd);
    EXPECT_EQ(WindowRect(hwnd), (ScreenRect{kPopupX, kPopupY, 300, 120}));
    const PopupGeometry g = host->Geometry();
    EXPECT_EQ((ScreenRect{g.x, g.y, g.width, g.height}), (ScreenRect{kPopupX, kPopupY, 300, 120}));
    const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_EQ(Win32PopupListener(*host), &listener);
    // The opaque half is on the screen as handed over.
    const ScreenRect opaque{kPopupX, kPopupY, 150, 119};
    EXPECT_TRUE(PumpUntil([&] { return ScreenShows(opaque, Image(150, 119, kOpaque)); }));

    host->Move(40, 50);
    EXPECT_EQ(WindowRect(hwnd), (ScreenRect{40, 50, 300, 120}));
    host->Hide();
    EXPECT_FALSE(host->IsVisible());
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(Win32Popup, PointerHitsOnlyWhereAlphaIsAbove50) {
    struct Case {
        int x, y;  // in the window
        LRESULT expected;
    };
    const Case cases[] = {
        {10, 10, HTCLIENT},      {149, 60, HTCLIENT}, {150, 60, HTTRANSPARENT},
        {299, 0, HTTRANSPARENT}, {20, 119, HTCLIENT}, {0, 0, HTCLIENT},
    };
    for (const Case& c : cases) {
        const LRESULT hit = SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(kPopupX + c.x, kPopupY + c.y));
        EXPECT_EQ(hit, c.expected) << c.x << "," << c.y;
    }
    // A surface of another picture reshapes the input.
    Bitmap clear(300, 120);
    host->SetSurface(clear);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(kPopupX + 10, kPopupY + 10)), HTTRANSPARENT);
}

LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

TEST_F(Win32Popup, MouseMessagesReachTheListenerWithWindowAndScreenPoints) {
    struct Case {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        PopupMouseEvent expected;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 6), {PopupMouseAction::Press, 5, 6, kPopupX + 5, kPopupY + 6, 0}},
        // Dragged out above and left of the window: negative both ways.
        {WM_MOUSEMOVE, MK_LBUTTON, Point(-4, -3), {PopupMouseAction::Move, -4, -3, kPopupX - 4, kPopupY - 3, 0}},
        {WM_LBUTTONUP, 0, Point(7, 8), {PopupMouseAction::Release, 7, 8, kPopupX + 7, kPopupY + 8, 0}},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, Point(9, 9), {PopupMouseAction::DoubleClick, 9, 9, kPopupX + 9, kPopupY + 9, 0}},
        // Wheel messages carry screen points.
        {WM_MOUSEWHEEL,
         MAKEWPARAM(0, 120),
         Point(kPopupX + 90, kPopupY + 40),
         {PopupMouseAction::Wheel, 90, 40, kPopupX + 90, kPopupY + 40, 120}},
        {WM_MOUSEWHEEL,
         MAKEWPARAM(0, static_cast<WORD>(-240)),
         Point(kPopupX - 10, kPopupY - 10),
         {PopupMouseAction::Wheel, -10, -10, kPopupX - 10, kPopupY - 10, -240}},
    };
    for (const Case& c : cases) {
        listener.events.clear();
        SendMessageW(hwnd, c.msg, c.wp, c.lp);
        ASSERT_EQ(listener.events.size(), 1u) << c.msg;
        const PopupMouseEvent& e = listener.events[0];
        EXPECT_EQ(e.action, c.expected.action) << c.msg;
        EXPECT_EQ(e.x, c.expected.x) << c.msg;
        EXPECT_EQ(e.y, c.expected.y) << c.msg;
        EXPECT_EQ(e.screenX, c.expected.screenX) << c.msg;
        EXPECT_EQ(e.screenY, c.expected.screenY) << c.msg;
        EXPECT_EQ(e.wheelDelta, c.expected.wheelDelta) << c.msg;
    }
    // A press holds the pointer for the drag; the release lets it go.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(1, 1));
    EXPECT_EQ(GetCapture(), hwnd);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, Point(1, 1));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Win32Popup, DestroyedFromItsOwnEventAndQuietAfterwards) {
    listener.onMouse = [&] { host->Destroy(); };
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(FindWindowW(L"class.PopupWnd", L"Vornika wine popup"), nullptr);
    EXPECT_EQ(Win32PopupWindowHandle(*host), nullptr);
    // An empty shell: every call does nothing.
    host->SetSurface(PopupSurface());
    host->Move(1, 1);
    host->ShowRaised();
    EXPECT_FALSE(host->IsVisible());
    EXPECT_EQ(host->Geometry().width, 0);
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(Win32Popup, CloseRequestOnlyHidesIt) {
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(host->IsVisible());
    host->ShowRaised();
    EXPECT_TRUE(host->IsVisible());
}

// Region overlay ---------------------------------------------------------

struct OverlayEvents {
    std::vector<std::string> log;
    void Attach(IOverlayWindow& w) {
        w.OnMouseMove = [this](int x, int y) { log.push_back("move " + std::to_string(x) + "," + std::to_string(y)); };
        w.OnButtonDown = [this](int x, int y) { log.push_back("down " + std::to_string(x) + "," + std::to_string(y)); };
        w.OnButtonUp = [this](int x, int y) { log.push_back("up " + std::to_string(x) + "," + std::to_string(y)); };
        w.OnKey = [this](OverlayKey k) { log.push_back("key " + std::to_string(static_cast<int>(k))); };
    }
};

TEST(Win32Overlay, ShowsThePictureAndThePatchesOverIt) {
    const ScreenRect area{100, 120, 200, 150};
    const ImagePicture picture(Pattern(area.width, area.height));
    auto overlay = CreateWin32OverlayWindow();
    ASSERT_TRUE(overlay->Open(area, picture));
    HWND hwnd = FindWindowW(L"Class_Quarnel_MainWindows", L"Quarnel");
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(WindowRect(hwnd), area);
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP);
    Image expected = Pattern(area.width, area.height);
    ASSERT_TRUE(PumpUntil([&] { return ScreenShows(area, expected); })) << "the picture never showed";

    // A patch, partly over the window's right edge (clipped), then an
    // expose: the window paints the patched frame again.
    Image red(20, 10, 0xFF0000u);
    overlay->Update({{{10, 20, 20, 10}, red}, {{190, 0, 20, 10}, red}});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            expected.at(10 + x, 20 + y) = 0xFF0000u;
            if (190 + x < area.width) expected.at(190 + x, y) = 0xFF0000u;
        }
    EXPECT_TRUE(PumpUntil([&] { return ScreenShows(area, expected); }));
    InvalidateRect(hwnd, nullptr, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return ScreenShows(area, expected); }));
    overlay->Close();
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST(Win32Overlay, ReportsButtonsKeysAndPointerStepsUntilClosed) {
    const ScreenRect area{0, 0, 400, 300};
    const ImagePicture picture(Pattern(area.width, area.height));
    auto overlay = CreateWin32OverlayWindow();
    OverlayEvents events;
    events.Attach(*overlay);
    ASSERT_TRUE(overlay->Open(area, picture));
    HWND hwnd = FindWindowW(L"Class_Quarnel_MainWindows", L"Quarnel");
    ASSERT_NE(hwnd, nullptr);
    // Keyboard and pointer are the overlay's.
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
    EXPECT_EQ(GetCapture(), hwnd);
    // Held inside the window, the pointer has moved onto it: that move is not
    // ours to check.
    events.log.clear();

    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(31, 41));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 60));
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1));  // not ours
    for (WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_LEFT}, WPARAM{VK_UP}, WPARAM{VK_RIGHT}, WPARAM{VK_DOWN},
                       WPARAM{'A'}, WPARAM{VK_RETURN}})
        SendMessageW(hwnd, WM_KEYDOWN, key, 0);
    const std::vector<std::string> expected = {"move 30,40", "down 31,41", "up 50,60", "key 0",
                                               "key 1",      "key 2",      "key 3",    "key 4"};
    EXPECT_EQ(events.log, expected);

    // A pointer step moves the real pointer; the move comes back as an event.
    Win32SetCursorPos(200, 150);
    ASSERT_TRUE(PumpUntil([] { return Win32CursorPos().x == 200; }));
    events.log.clear();
    overlay->MovePointerBy(3, -2);
    EXPECT_EQ(Win32CursorPos().x, 203);
    EXPECT_EQ(Win32CursorPos().y, 148);
    EXPECT_TRUE(PumpUntil([&] { return !events.log.empty() && events.log.back() == "move 203,148"; }));

    overlay->Close();
    events.log.clear();
    SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PumpUntil([] { return true; });
    EXPECT_TRUE(events.log.empty());
    EXPECT_NE(GetCapture(), hwnd);
    // The pointer is free again: it leaves the area it was held in.
    Win32SetCursorPos(900, 700);
    EXPECT_EQ(Win32CursorPos().x, 900);
}

TEST(Win32Overlay, RefusesAPictureOfAnotherSize) {
    auto overlay = CreateWin32OverlayWindow();
    const ImagePicture small(Image(10, 10));
    EXPECT_FALSE(overlay->Open({0, 0, 20, 20}, small));
    EXPECT_FALSE(overlay->Open({0, 0, 0, 0}, ImagePicture(Image())));
    EXPECT_EQ(FindWindowW(L"Class_Quarnel_MainWindows", L"Quarnel"), nullptr);
}

}  // namespace
