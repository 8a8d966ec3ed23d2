// The region overlay on Windows: a topmost borderless window painted from a
// DIB section holding the picture with the patches drawn over it.
#include <windowsx.h>

#include <algorithm>
#include <optional>

#include "platform/overlay_window.h"
#include "platform/win32/win32_gdi.h"
#include "platform/win32/win32_windows.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kOverlayClass[] = L"Class_Quarnel_MainWindows";

void CopyInto(const DibSurface& to, const ImageView& from, int x, int y) {
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(to.width(), x + from.width), bottom = std::min(to.height(), y + from.height);
    for (int row = top; row < bottom; ++row)
        std::copy_n(from.row(row - y) + (left - x), std::max(0, right - left),
                    to.bits() + static_cast<std::size_t>(row) * to.width() + left);
}

class Win32OverlayWindow final : public IOverlayWindow {
public:
    ~Win32OverlayWindow() override {
        Close();
        if (hwnd_) DestroyWindow(hwnd_);
    }

    void Attach(HWND hwnd) { hwnd_ = hwnd; }

    bool Open(const ScreenRect& area, const IScreenPicture& picture) override {
        const ImageView pixels = picture.Pixels();
        if (hwnd_ || closed_ || area.empty() || pixels.width != area.width || pixels.height != area.height ||
            !RegisterOverlayClass())
            return false;
        frame_ = DibSurface(area.width, area.height);
        if (!frame_.valid()) return false;
        CopyInto(frame_, pixels, 0, 0);
        GdiFlush();
        CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kOverlayClass, L"Quarnel", WS_POPUP, area.x, area.y,
                        area.width, area.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (!hwnd_) return false;
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);  // appears with the picture on it
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
        SetCapture(hwnd_);
        // Confined to the window: positions always lie on the picture.
        RECT clip{area.x, area.y, area.x + area.width, area.y + area.height};
        ClipCursor(&clip);
        return true;
    }

    void Update(const std::vector<FramePatch>& patches) override {
        if (closed_ || !hwnd_) return;
        for (const FramePatch& p : patches) CopyInto(frame_, p.pixels, p.rect.x, p.rect.y);
        GdiFlush();
        // Drawn at once: a drag must not wait for the message loop to go idle.
        if (HDC dc = GetDC(hwnd_)) {
            for (const FramePatch& p : patches)
                BitBlt(dc, p.rect.x, p.rect.y, p.rect.width, p.rect.height, frame_.dc(), p.rect.x, p.rect.y, SRCCOPY);
            ReleaseDC(hwnd_, dc);
        }
    }

    void MovePointerBy(int dx, int dy) override {
        POINT p{};
        if (closed_ || !::GetCursorPos(&p)) return;
        ::SetCursorPos(p.x + dx, p.y + dy);
    }

    void Close() override {
        if (closed_) return;
        closed_ = true;
        ClipCursor(nullptr);
        if (!hwnd_) return;
        if (GetCapture() == hwnd_) ReleaseCapture();
        ShowWindow(hwnd_, SW_HIDE);
    }

private:
    static bool RegisterOverlayClass() {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = SystemCursor(SystemCursorId::Cross);
            wc.lpszClassName = kOverlayClass;
            return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        return registered;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        Win32OverlayWindow* self = WindowOwner<Win32OverlayWindow>(hwnd, msg, lp);
        return self ? self->Handle(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
    }

    // Every callback is the last thing a branch does: the owner may close
    // the overlay from it.
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) {
        const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        switch (msg) {
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                // The frame holds the picture and every patch shown, so an
                // exposed part is painted whole here and never reported.
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(hwnd_, &ps);
                const RECT& r = ps.rcPaint;
                BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, frame_.dc(), r.left, r.top, SRCCOPY);
                EndPaint(hwnd_, &ps);
                return 0;
            }
            // The system keeps only the newest move in the queue and hands
            // it out before the button and key messages that followed it.
            case WM_MOUSEMOVE:
                if (!closed_ && OnMouseMove) OnMouseMove(x, y);
                return 0;
            case WM_LBUTTONDOWN:
                if (!closed_ && OnButtonDown) OnButtonDown(x, y);
                return 0;
            case WM_LBUTTONUP:
                if (!closed_ && OnButtonUp) OnButtonUp(x, y);
                return 0;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                const std::optional<OverlayKey> key = KeyOf(wp);
                if (!key) break;
                if (!closed_ && OnKey) OnKey(*key);
                return 0;
            }
            case WM_CLOSE: return 0;  // the owner closes the overlay
            default: break;
        }
        return DefWindowProcW(hwnd_, msg, wp, lp);
    }

    static std::optional<OverlayKey> KeyOf(WPARAM vk) {
        switch (vk) {
            case VK_ESCAPE: return OverlayKey::Escape;
            case VK_LEFT: return OverlayKey::Left;
            case VK_UP: return OverlayKey::Up;
            case VK_RIGHT: return OverlayKey::Right;
            case VK_DOWN: return OverlayKey::Down;
            default: return std::nullopt;
        }
    }

    HWND hwnd_ = nullptr;
    DibSurface frame_;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<IOverlayWindow> CreateWin32OverlayWindow() { return std::make_unique<Win32OverlayWindow>(); }

}  // namespace platform::win32
