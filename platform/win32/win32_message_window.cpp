/*
 * Implements MessageWindow. All instances share one window class, registered once per process,
 * whose procedure finds the owning object through GWLP_USERDATA and passes each message to that
 * object's handler. The constructor hands this as the creation parameter and WM_NCCREATE stores
 * it, so messages from then on reach the handler even before CreateWindowExW returns.
 */
#include "platform/win32/win32_message_window.h"

#include <mutex>

namespace platform::win32 {
namespace {

constexpr wchar_t kClassName[] = L"Vornika.MessageWindow";

}  // namespace

MessageWindow::MessageWindow(Kind kind, Handler handler) : FHandler(std::move(handler)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    static std::once_flag registered;
    // If RegisterClassExW fails it is not tried again, and CreateWindowExW then leaves FHandle
    // null.
    std::call_once(registered, [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &MessageWindow::WindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);
    });
    // TopLevel windows get WS_EX_TOOLWINDOW to stay off the taskbar; MessageOnly ones get
    // HWND_MESSAGE as parent. A zero size and no WS_VISIBLE keep either kind hidden.
    FHandle = CreateWindowExW(kind == Kind::TopLevel ? WS_EX_TOOLWINDOW : 0, kClassName, L"Vornika", WS_POPUP, 0, 0,
                              0, 0, kind == Kind::MessageOnly ? HWND_MESSAGE : nullptr, nullptr, instance, this);
}

MessageWindow::~MessageWindow() {
    if (!FHandle) return;
    // Clearing the pointer first keeps messages sent during DestroyWindow, such as WM_DESTROY,
    // away from the handler of an object being destroyed.
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    DestroyWindow(FHandle);
}

LRESULT CALLBACK MessageWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null before WM_NCCREATE and after the destructor clears it; such messages fall through to
    // the default handling.
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && self->FHandler) {
        if (const std::optional<LRESULT> result = self->FHandler(message, wParam, lParam)) return *result;
    }
    // Closed only by its owner: a WM_CLOSE from outside (taskkill sends one
    // to every top-level window) must not take the tray's window away.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace platform::win32
