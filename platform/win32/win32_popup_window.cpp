// The popup window's OS window on Windows: a layered tool window shown with
// UpdateLayeredWindow, its input following the surface's alpha.
#include "platform/win32/win32_popup_window.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "platform/graphics.h"
#include "platform/popup_window_host.h"
#include "platform/win32/win32_gdi.h"
#include "platform/win32/win32_gdiplus.h"
#include "platform/win32/win32_windows.h"

namespace platform::win32 {

// A null surface leaves out untouched. Only the shorter of the two lengths is copied, so a short
// out is never overrun and a longer one keeps its tail.
void ToLayeredPixels(const Bitmap& surface, std::span<uint32_t> out) {
    if (surface.IsNull()) return;
    const std::vector<uint32_t>& stored = surface.impl()->pixels;  // premultiplied already
    std::copy_n(stored.begin(), std::min(stored.size(), out.size()), out.begin());
}

std::vector<uint8_t> HitMask(const Bitmap& surface) {
    // Negative sizes count as zero. Each alpha run then sets its span to 1 at row * width + x. For
    // example, a run X=2, Y=1, Width=3 on a surface 10 wide sets bytes 12 to 14.
    std::vector<uint8_t> mask(static_cast<std::size_t>(std::max(0, surface.Width())) * std::max(0, surface.Height()));
    for (const GRect& run : AlphaRuns(surface, 0, 0))
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(run.Y) * surface.Width() + run.X, run.Width, 1);
    return mask;
}

namespace {

// The single-instance code looks up the running copy's window by this same class name, so the two
// must stay equal.
constexpr wchar_t kPopupClass[] = L"class.PopupWnd";

// What the window procedure works on. Shared: a listener call may destroy
// the host, and the procedure keeps the state until it has returned.
struct PopupState : std::enable_shared_from_this<PopupState> {
    HWND hwnd = nullptr;
    IPopupHostListener* listener = nullptr;
    // The DIB section that UpdateLayeredWindow reads. It is rebuilt when the surface size changes
    // and emptied by Hide.
    DibSurface pixels;
    // Holds one byte per pixel of pixels, in the same row order, and is read by Hits.
    std::vector<uint8_t> hitMask;
    // The shape set on WM_SETCURSOR, which SetCursor of the host changes.
    HCURSOR cursor = SystemCursor(SystemCursorId::Arrow);

    void Attach(HWND window) { hwnd = window; }

    bool Hits(int x, int y) const {
        // Points outside the current surface never hit. This also guards the mask index when the
        // mask matches no surface.
        if (x < 0 || y < 0 || x >= pixels.width() || y >= pixels.height()) return false;
        return hitMask[static_cast<std::size_t>(y) * pixels.width() + x] != 0;
    }

    void SendMouse(PopupMouseAction action, POINT window, POINT screen, int wheel = 0) {
        if (listener) listener->HostMouse({action, window.x, window.y, screen.x, screen.y, wheel});
    }

    // The pointer position of a client-area mouse message, in the window and on
    // the screen.
    void SendClientMouse(PopupMouseAction action, LPARAM lp) {
        const POINT window{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        POINT screen = window;
        ClientToScreen(hwnd, &screen);
        SendMouse(action, window, screen);
    }

    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
            case WM_NCHITTEST: {
                RECT r{};
                GetWindowRect(hwnd, &r);
                // The message's coordinates are on the screen, so the window's top left is
                // subtracted. For a window at (100,50), a pointer at (110,60) tests pixel (10,10).
                // HTTRANSPARENT passes the click to whatever lies under a transparent pixel.
                return Hits(GET_X_LPARAM(lp) - r.left, GET_Y_LPARAM(lp) - r.top) ? HTCLIENT : HTTRANSPARENT;
            }
            case WM_SETCURSOR:
                // Over anything but the client area, the default cursor handling applies.
                if (LOWORD(lp) != HTCLIENT) break;
                SetCursor(cursor);
                return TRUE;
            case WM_MOUSEMOVE: SendClientMouse(PopupMouseAction::Move, lp); return 0;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                // Held while the button is down: a drag reports positions
                // outside the window, negative ones too.
                SetCapture(hwnd);
                SendClientMouse(msg == WM_LBUTTONDOWN ? PopupMouseAction::Press : PopupMouseAction::DoubleClick, lp);
                return 0;
            case WM_LBUTTONUP:
                if (GetCapture() == hwnd) ReleaseCapture();
                SendClientMouse(PopupMouseAction::Release, lp);
                return 0;
            case WM_MOUSEWHEEL: {
                // A wheel message carries screen coordinates, unlike the button messages, so here
                // the window position is derived from them. A zero delta is ignored.
                const int delta = GET_WHEEL_DELTA_WPARAM(wp);
                if (delta == 0) return 0;
                const POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                POINT window = screen;
                ScreenToClient(hwnd, &window);
                SendMouse(PopupMouseAction::Wheel, window, screen, delta);
                return 0;
            }
            case WM_CLOSE:
                // Alt+F4 and the like hide the popup; only its host destroys it.
                ShowWindow(hwnd, SW_HIDE);
                return 0;
            default: break;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
};

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Without a state for the window, the default procedure handles the message.
    PopupState* state = WindowOwner<PopupState>(hwnd, msg, lp);
    if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
    // Holds the state while Handle runs, so a listener call that destroys the host cannot free it
    // mid-message. shared_from_this works because the host makes the state with make_shared.
    const std::shared_ptr<PopupState> keep = state->shared_from_this();
    return keep->Handle(msg, wp, lp);
}

bool RegisterPopupClass() {
    // Registered once per process. A class that already exists counts as success. CS_DBLCLKS is
    // what makes Windows send WM_LBUTTONDBLCLK.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = PopupProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = SystemCursor(SystemCursorId::Arrow);
        wc.lpszClassName = kPopupClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

class Win32PopupWindowHost final : public IPopupWindowHost {
public:
    Win32PopupWindowHost(const std::string& title, int32_t width, int32_t height, IPopupHostListener* listener)
        : state_(std::make_shared<PopupState>()) {
        // The listener is set before the window exists, so messages sent during creation already
        // reach it.
        state_->listener = listener;
        // Without a class there is no window: Hwnd() stays null and every method below does
        // nothing.
        if (!RegisterPopupClass()) return;
        // The state's pointer goes as the creation parameter. Zero or negative sizes become 1.
        CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, WideFromUtf8(title).c_str(),
                        WS_POPUP, 0, 0, std::max(1, width), std::max(1, height), nullptr, nullptr,
                        GetModuleHandleW(nullptr), state_.get());
    }

    ~Win32PopupWindowHost() override { Destroy(); }

    void SetSurface(const Bitmap& surface) override {
        HWND hwnd = Hwnd();
        if (!hwnd || surface.IsNull()) return;
        PopupState& s = *state_;
        // The DIB is rebuilt only when the size changes, and it is reused for frames of the same
        // size.
        if (s.pixels.width() != surface.Width() || s.pixels.height() != surface.Height())
            s.pixels = DibSurface(surface.Width(), surface.Height());
        if (!s.pixels.valid()) return;
        ToLayeredPixels(surface, {s.pixels.bits(), static_cast<std::size_t>(surface.Width()) * surface.Height()});
        // The mask is rebuilt with every frame, so the input area follows the picture's alpha.
        s.hitMask = HitMask(surface);
        // Finishes any batched GDI work before UpdateLayeredWindow reads the section.
        GdiFlush();
        SIZE size{surface.Width(), surface.Height()};
        POINT origin{0, 0};
        // Constant alpha 255 with AC_SRC_ALPHA lets each pixel's own premultiplied alpha decide
        // its blending.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ScreenDc screen = GetScreenDc();
        UpdateLayeredWindow(hwnd, screen.get(), nullptr, &size, s.pixels.dc(), &origin, 0, &blend, ULW_ALPHA);
    }

    void Move(int32_t x, int32_t y) override {
        // Changes only the position: size, stacking and activation stay as they are.
        if (HWND hwnd = Hwnd()) SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void ShowRaised() override {
        HWND hwnd = Hwnd();
        if (!hwnd) return;
        ShowWindow(hwnd, SW_SHOW);
        // Puts the window at the top of the topmost band again after showing it.
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(hwnd);
    }

    void Hide() override {
        if (HWND hwnd = Hwnd()) ShowWindow(hwnd, SW_HIDE);
        // The next SetSurface before a show makes them again.
        state_->pixels = DibSurface();
        state_->hitMask = {};
    }

    bool IsVisible() const override {
        HWND hwnd = Hwnd();
        return hwnd && IsWindowVisible(hwnd);
    }

    PopupGeometry Geometry() const override {
        RECT r{};
        HWND hwnd = Hwnd();
        // A missing window or a failed query gives an empty geometry.
        if (!hwnd || !GetWindowRect(hwnd, &r)) return {};
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    void SetCursor(PopupCursor cursor) override {
        if (!state_) return;
        state_->cursor = SystemCursor(cursor == PopupCursor::Hand ? SystemCursorId::Hand : SystemCursorId::Arrow);
        POINT p{};
        HWND hwnd = Hwnd();
        // The shape changes at once when the pointer is over the window.
        if (hwnd && ::GetCursorPos(&p) && WindowFromPoint(p) == hwnd) ::SetCursor(state_->cursor);
    }

    void Destroy() override {
        if (!state_) return;
        // Kept here until the window is gone; a window procedure further up
        // the stack keeps it until it returns.
        const std::shared_ptr<PopupState> state = std::move(state_);
        // Cleared before DestroyWindow, so messages sent during destruction reach no listener.
        state->listener = nullptr;
        if (state->hwnd) DestroyWindow(state->hwnd);
    }

    HWND Hwnd() const { return state_ ? state_->hwnd : nullptr; }
    IPopupHostListener* Listener() const { return state_ ? state_->listener : nullptr; }

private:
    std::shared_ptr<PopupState> state_;
};

}  // namespace

std::unique_ptr<IPopupWindowHost> CreateWin32PopupWindowHost(const std::string& title, int32_t width, int32_t height,
                                                             IPopupHostListener* listener) {
    return std::make_unique<Win32PopupWindowHost>(title, width, height, listener);
}

HWND Win32PopupWindowHandle(const IPopupWindowHost& host) {
    // Hosts of another kind give null, as they do in Win32PopupListener.
    const auto* win32 = dynamic_cast<const Win32PopupWindowHost*>(&host);
    return win32 ? win32->Hwnd() : nullptr;
}

IPopupHostListener* Win32PopupListener(const IPopupWindowHost& host) {
    const auto* win32 = dynamic_cast<const Win32PopupWindowHost*>(&host);
    return win32 ? win32->Listener() : nullptr;
}

}  // namespace platform::win32
