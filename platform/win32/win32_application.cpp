// The application object over the thread's message loop. A request to end
// comes as a WM_CLOSE to the hidden application window (what taskkill sends
// without /F) or a console's Ctrl+C or close; each reaches
// OnTerminateRequest on the UI thread. The end of the session
// (WM_ENDSESSION) reaches OnSessionEnd while the system waits for it.
#include <malloc.h>
#include <windows.h>

#include <atomic>
#include <memory>

#include "platform/application.h"
#include "platform/ui_thread.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_shell.h"

namespace platform {
namespace {

constexpr UINT kTerminate = WM_APP + 2;

// The console's handler runs on a thread of its own and takes no context:
// it can only reach the application through its window.
std::atomic<HWND> gTerminateTarget{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const HWND target = gTerminateTarget.load();
    if (!target) return FALSE;
    PostMessageW(target, kTerminate, 0, 0);
    // After a close, log-off or shut-down event the process ends as this
    // handler returns: give the program a moment to shut down in order.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(3000);
    return TRUE;
}

}  // namespace

struct Application::Impl {
    std::unique_ptr<win32::MessageWindow> window;
};

Application::Application(int&, char**, Kind) : d(std::make_unique<Impl>()) {
    win32::AttachUiThread();
    d->window = std::make_unique<win32::MessageWindow>(
        win32::MessageWindow::Kind::TopLevel, [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            const auto terminate = [this] {
                if (OnTerminateRequest)
                    OnTerminateRequest();
                else
                    Quit(0);
            };
            switch (message) {
                case WM_QUERYENDSESSION: return TRUE;
                case WM_ENDSESSION:
                    if (!wParam) return 0;  // the end was called off
                    if (OnSessionEnd)
                        OnSessionEnd();
                    else
                        terminate();
                    return 0;
                case WM_CLOSE:
                case kTerminate: terminate(); return 0;
                default: return std::nullopt;
            }
        });
    gTerminateTarget = d->window->Handle();
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

Application::~Application() {
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    gTerminateTarget = nullptr;
}

void ReturnFreeMemory() { _heapmin(); }

int Application::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 1;
}

void Application::Quit(int code) {
    if (win32::IsUiThread())
        PostQuitMessage(code);
    else
        PostToUiThread([code] { PostQuitMessage(code); });
}

}  // namespace platform
